// Light sets for the generator tests: none, one directional light, a point and a spot light, and
// a directional light with three split shadow maps.
#pragma once

#include <memory>
#include <vector>

#include "engine/images/image.h"
#include "engine/scene/light.h"

namespace XK::Test {

class TestLightSets {
 public:
  enum Which { None, Directional, PointAndSpot, ShadowedSplit, Count };

  TestLightSets() {
    m_sets[Directional].header[0] = 1;
    m_sets[Directional].header[1 + XK_LIGHT_DIRECTIONAL] = 1;
    m_sets[Directional].lights = {Add(XK_LIGHT_DIRECTIONAL)};
    LightSet& ps = m_sets[PointAndSpot];
    ps.header[0] = 2;
    ps.header[1 + XK_LIGHT_POINT] = 1;
    ps.header[1 + XK_LIGHT_SPOT] = 1;
    ps.lights = {Add(XK_LIGHT_POINT), Add(XK_LIGHT_SPOT)};
    LightSet& split = m_sets[ShadowedSplit];
    split.header[0] = 1;
    split.header[1 + XK_LIGHT_DIRECTIONAL] = 1;
    split.header[6 + 4 * XK_LIGHT_DIRECTIONAL] = XK_LIGHTKEY_SHADOW | XK_LIGHTKEY_SPLIT | 3;
    Light* sun = Add(XK_LIGHT_DIRECTIONAL);
    // Three complete maps (image records without device textures).
    for (int m = 0; m < 3; ++m) sun->shadowMaps.push_back(reinterpret_cast<xkImage*>(&m_maps[m]));
    sun->lightMatrices.assign(3, xkM44{});
    sun->textureMatrices.assign(3, xkM44{});
    sun->shadowFlags = XK_SHADOW_CASTS | XK_SHADOW_SPLIT;
    sun->splitDistances = {10.0f, 40.0f, 160.0f};
    split.lights = {sun};
  }
  const LightSet* Get(int which) const { return which == None ? nullptr : &m_sets[which]; }

 private:
  Light* Add(int kind) {
    m_lights.push_back(std::make_unique<Light>());
    m_lights.back()->kind = kind;
    return m_lights.back().get();
  }
  std::vector<std::unique_ptr<Light>> m_lights;
  ::xkImage m_maps[3] = {};
  LightSet m_sets[Count];
};

}  // namespace XK::Test
