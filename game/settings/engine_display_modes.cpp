// The display settings' view of the running engine's display layer.
#include "game/settings/game_config_file.h"

#include "engine/render/display.h"

namespace {

// Answers the settings code's questions about desktop size and adapter modes by asking the
// engine's display layer and repacking the results as DisplayModeRecord; it keeps no state, so
// each call asks afresh.
class EngineDisplayModes final : public IDisplayModeSource {
public:
  DisplayModeRecord GetDesktopMode(int adapter) override
  {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bits = 0;
    XK::xk_Display_GetDesktopMode(adapter, &width, &height, &bits);
    uint32_t refresh = 0;
    // The desktop query yields no refresh rate, so it comes from the full screen modes of the same
    // size. The last match wins: 1920x1080 listed at 60, then 144, gives 144; no match leaves 0.
    for (const DisplayModeRecord& mode : EnumerateModes(adapter, false))
      if (int32_t(mode.width) == width && int32_t(mode.height) == height)
        refresh = mode.refresh;
    return {uint32_t(width), uint32_t(height), refresh, 0};
  }

  void GetScreenMetrics(uint32_t* width, uint32_t* height) override
  {
    // Covers adapter 0 only, and also runs the mode enumeration behind GetDesktopMode.
    const DisplayModeRecord desktop = GetDesktopMode(0);
    *width = desktop.width;
    *height = desktop.height;
  }

  std::vector<DisplayModeRecord> EnumerateModes(int adapter, bool windowed) override
  {
    XK::xkAdapterModes modes;
    XK::xk_Display_EnumerateModes(&modes, adapter, windowed);
    std::vector<DisplayModeRecord> out;
    out.reserve(modes.modes.size());
    for (const XK::GpuDisplayMode& mode : modes.modes)
      out.push_back({mode.width, mode.height, mode.refreshRate, uint32_t(mode.format)});
    return out;
  }
};

} // namespace

IDisplayModeSource* xk_GameConfig_EngineDisplayModes()
{
  // Built on the first call and shared by all callers, who must not delete it.
  static EngineDisplayModes source;
  return &source;
}
