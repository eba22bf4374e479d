#pragma once
// A stand-in for the renderer's scene services that records what the scene asks of it and can
// hand out fake shadow maps.

#include "engine/scene/render_services.h"

#include <utility>
#include <vector>

namespace XK::Test {

class RecordingRenderer : public ISceneRenderer {
public:
  RecordingRenderer() { xk_Scene_SetRenderer(this); }
  ~RecordingRenderer() override { xk_Scene_SetRenderer(nullptr); }

  void ResetFrameLights() override {
    ++resets;
    frameLights.clear();
  }
  void AddLight(const xkM34&, Lump* lump) override { frameLights.push_back(lump); }
  void* GetLightBlendState(uint32_t, bool) override { return this; }
  void PrepareFlare(FlareRecord*) override {}
  xkImage* CreateShadowMap(Light*, uint32_t width, uint32_t height) override {
    mapSizes.emplace_back(width, height);
    ++liveMaps;
    return failMaps ? nullptr : reinterpret_cast<xkImage*>(this);
  }
  void ReleaseShadowMap(xkImage*) override { --liveMaps; }
  void WaitForLightJobs(Light*) override {}
  void UpdateShadows(Light*) override { ++shadowUpdates; }

  int resets = 0;
  int shadowUpdates = 0;
  int liveMaps = 0;
  bool failMaps = false;
  std::vector<Lump*> frameLights;
  std::vector<std::pair<uint32_t, uint32_t>> mapSizes;
};

} // namespace XK::Test
