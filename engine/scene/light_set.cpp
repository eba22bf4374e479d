// Light sets: sort keys, deterministic order and the 28-byte descriptor header.

#include "engine/scene/light.h"

#include <algorithm>
#include <cstring>

namespace XK {
namespace {

// Bits 0-2 of a descriptor byte hold the map count; more would spill into bit 3.
constexpr int kMaxDescribedMaps = 7;
// A light with this many maps or more takes no place in a set.
constexpr size_t kMaxSetMaps = 16;

// The kind starts at bit 10 and the lower bits add up to at most 30, so lights group by kind
// first. Kind 2 with split maps, casting shadows and both copied flag bits clear gives 2048 + 16 +
// 2 = 2066.
uint32_t SortKey(const Light* light) {
  const bool split = Light::HasSplitShadowMaps(light);
  return uint32_t(light->kind) << 10 | uint32_t(split) << 4 | ((light->shadowFlags >> 1) & 1) << 3 |
         ((light->shadowFlags >> 2) & 1) << 2 | uint32_t(Light::CastsShadows(light)) << 1;
}

// The map count and split bit appear only for a light that casts shadows and has maps: four split
// maps give 0x80 | 0x10 | 4 = 0x94. The 0x08 and 0x40 bits do not depend on that.
uint8_t Descriptor(const Light* light) {
  const bool complete = Light::CastsShadows(light) && Light::HasShadowMaps(light);
  uint8_t byte = 0;
  if (complete) {
    byte |= 0x80 | uint8_t(std::min<size_t>(light->shadowMaps.size(), kMaxDescribedMaps));
    if (Light::HasSplitShadowMaps(light)) {
      byte |= 0x10;
    }
  }
  if (light->shadowFlags & XK_SHADOW_RUNTIME) {
    byte |= 0x08;
  }
  if (light->shadowFlags & XK_SHADOW_PROJECTED_TEXTURE) {
    byte |= 0x40;
  }
  return byte;
}

} // namespace

void xk_LightSet_Build(LightSet* set) {
  for (Light* light : set->lights) {
    light->sortKey = SortKey(light);
  }
  // std::sort is not stable, so the serial decides between equal keys; the comparison needs the
  // keys stored by the loop above.
  std::sort(set->lights.begin(), set->lights.end(), [](const Light* a, const Light* b) {
    return a->sortKey != b->sortKey ? a->sortKey < b->sortKey : a->serial < b->serial;
  });
  uint8_t* header = set->header;
  std::memset(header, 0, XK_LIGHT_KEY_SIZE);
  for (const Light* light : set->lights) {
    if (header[0] >= XK_LIGHT_SET_MAX) {
      break;
    }
    const int kind = light->kind;
    if (kind == XK_LIGHT_FLARE || kind < XK_LIGHT_POINT || kind > XK_LIGHT_AMBIENT ||
        light->shadowMaps.size() >= kMaxSetMaps) {
      continue;
    }
    // Byte 0 is the total, the bytes from 1 count per kind, and from byte 6 each kind has four
    // descriptors. The second light of kind 1 lands at 6 + 4 + 1 = 11. XK_LIGHT_SET_MAX must not
    // exceed four, or a group would run into the next.
    uint8_t& kindCount = header[1 + kind];
    header[6 + 4 * kind + kindCount] = Descriptor(light);
    ++kindCount;
    ++header[0];
  }
}

int xk_CountLightShadowMaps(const std::vector<Light*>& lights) {
  int count = 0;
  const size_t n = std::min<size_t>(lights.size(), XK_LIGHT_SET_MAX);
  for (size_t i = 0; i < n; ++i) {
    const Light* light = lights[i];
    if (Light::CastsShadows(light) && Light::HasShadowMaps(light)) {
      // Split maps count one by one, other maps as one together; four split maps plus a projected
      // texture make 5.
      count += Light::HasSplitShadowMaps(light) ? int(light->shadowMaps.size()) : 1;
    }
    if (light->shadowFlags & XK_SHADOW_PROJECTED_TEXTURE) {
      ++count;
    }
  }
  return count;
}

} // namespace XK
