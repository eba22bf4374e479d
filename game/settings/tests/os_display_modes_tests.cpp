// The display settings read the OS layer's monitors: the modes in order, the desktop mode, and
// what the settings choose from them.
#include "game/settings/game_config_file.h"

#include "platform/os/null/null_os.h"

#include <gtest/gtest.h>

namespace {

TEST(OsDisplayModes, SettingsSeeTheMonitorsModesAndChooseAmongThem)
{
  XK::NullOs os;
  os.SetDisplayModes({{800, 600, 60}, {1280, 720, 60}, {1280, 720, 75}, {1600, 900, -1}}, {1600, 900, 60});
  auto source = xk_GameConfig_OsDisplayModes(&os);
  const std::vector<DisplayModeRecord> expected = {
      {800, 600, 60, 0}, {1280, 720, 60, 0}, {1280, 720, 75, 0}, {1600, 900, 0, 0}};
  EXPECT_EQ(source->EnumerateModes(0, true), expected);
  EXPECT_TRUE(source->EnumerateModes(3, false).empty());
  // A monitor that cannot be asked gives the first monitor's desktop.
  EXPECT_EQ(source->GetDesktopMode(3), (DisplayModeRecord{1600, 900, 60, 0}));
  uint32_t width = 0, height = 0;
  source->GetScreenMetrics(&width, &height);
  EXPECT_EQ(width, 1600u);
  EXPECT_EQ(height, 900u);

  // The default 800 x 600 is listed: kept.
  CGameConfigFile config(source.get());
  config.SetDefaults();
  config.SetWindowed(false);
  config.ChooseDisplayMode();
  EXPECT_EQ(config.GetWidth(), 800);
  EXPECT_EQ(config.GetHeight(), 600);

  // Without it, the first listed fallback size the monitor has.
  os.SetDisplayModes({{1280, 720, 60}, {1280, 720, 75}, {1600, 900, 60}}, {1600, 900, 60});
  config.SetDefaults();
  config.SetWindowed(false);
  config.ChooseDisplayMode();
  EXPECT_EQ(config.GetWidth(), 1280);
  EXPECT_EQ(config.GetHeight(), 720);
}

} // namespace
