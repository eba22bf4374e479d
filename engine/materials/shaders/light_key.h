#pragma once
// The light key of a light set (XK::LightSet, engine/scene/light.h): byte 0 non-zero when the
// set is active, bytes 1-5 the light count of each kind, bytes 6-25 one flag byte per light
// (kind k, light j at 6 + 4k + j), then two spare bytes; and a walk over the lights it counts.

#include <cstdint>

#include "engine/materials/shaders/shader_draw_state.h"
#include "engine/scene/light.h"

namespace XK {

static_assert(kShaderLightKeySize == XK_LIGHT_KEY_SIZE);

// The flag byte of the j-th light of kind k (0-4, j 0-3) in a light key.
inline uint8_t xk_LightKey_Flags(const uint8_t* header, int kind, int j) { return header[6 + 4 * kind + j]; }
// The number of lights of a kind, and of the set, as the light key counts them.
inline int xk_LightKey_Count(const uint8_t* header, int kind) { return header[1 + kind]; }

// One light of a set in key order, with its kind, its index within its kind and its flags.
struct KeyLight {
  int kind;
  int indexInKind;
  uint8_t flags;
  const Light* light;  // null when the set holds fewer lights than its key counts
};
// Walks the key's lights: kind 0 first, then kind 1, and so on (the set's own order).
template <class Fn>
void xk_LightKey_ForEach(const LightSet& set, Fn&& fn) {
  size_t n = 0;
  for (int kind = 0; kind < 5; ++kind)
    for (int j = 0; j < xk_LightKey_Count(set.header, kind) && j < 4; ++j, ++n)
      fn(KeyLight{kind, j, xk_LightKey_Flags(set.header, kind, j), n < set.lights.size() ? set.lights[n] : nullptr});
}

}  // namespace XK
