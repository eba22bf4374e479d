#include "game/settings/game_config_file.h"

#include "engine/render/display.h"
#include "engine/render/glow_setup.h"
#include "engine/scene/shadow_quality.h"
#include "engine/script/lua_host.h"
#include "engine/script/lua_stack.h"
#include "game/settings/picture_quality.h"
#include "testsupport/planted_file.h"
#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>
#include <lua5.1/lua.hpp>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

class FakeModes : public IDisplayModeSource {
public:
  DisplayModeRecord GetDesktopMode(int) override { return {desktopWidth, desktopHeight, desktopRefresh, 0}; }
  void GetScreenMetrics(uint32_t* width, uint32_t* height) override
  {
    *width = desktopWidth;
    *height = desktopHeight;
  }
  std::vector<DisplayModeRecord> EnumerateModes(int, bool) override { return modes; }

  uint32_t desktopWidth = 1920;
  uint32_t desktopHeight = 1080;
  uint32_t desktopRefresh = 60;
  std::vector<DisplayModeRecord> modes;
};

std::vector<DisplayModeRecord> At60(std::initializer_list<std::pair<uint32_t, uint32_t>> sizes)
{
  std::vector<DisplayModeRecord> out;
  for (auto [w, h] : sizes)
    out.push_back({w, h, 60, 0});
  return out;
}

struct Fixture {
  XK::Test::TempDir dir;
  FakeModes modes;
  CGameConfigFile config{&modes};
  std::string Path() const { return (dir.Path() / CGameConfigFile::kFileName).string(); }
  void Load(std::string_view text)
  {
    dir.Write(CGameConfigFile::kFileName, text);
    config.SetDefaults();
    config.Read(Path());
  }
};

TEST(GameConfigFile, NoFileSizesTheScreenFromTheDesktopAspect)
{
  struct Case {
    uint32_t w, h;
    int width, height;
  } const cases[] = {{1920, 1080, 1280, 720}, {1680, 1050, 1280, 720}, {1280, 1024, 1024, 768}, {1024, 768, 1024, 768}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    Fixture f;
    f.modes.desktopWidth = c.w;
    f.modes.desktopHeight = c.h;
    f.config.SetDefaults();
    f.config.Read(f.Path());
    EXPECT_EQ(f.config.GetWidth(), c.width);
    EXPECT_EQ(f.config.GetHeight(), c.height);
    EXPECT_TRUE(f.dir.Read(CGameConfigFile::kFileName).empty()) << "nothing is written before a mode is chosen";
  }
}

TEST(GameConfigFile, DefaultsAreWrittenAsTheGoldenText)
{
  Fixture f;
  f.modes.modes = At60({{800, 600}});
  f.Load("[width]\n800\n");
  EXPECT_EQ(f.dir.Read(CGameConfigFile::kFileName),
            "\n[width]\n800\n\n[height]\n600\n\n[refresh]\n60\n\n[aa_mode]\n0\n\n[depth]\n32\n\n[fullscreen]\n1\n"
            "\n[reflections]\n0\n\n[language]\n0\n\n[quality]\n0\n\n[SFX]\n1\n\n[NumShadow]\n3\n\n[ShadowQual]\n1\n");
  EXPECT_FALSE(std::filesystem::exists(f.Path() + ".tmp"));
}

TEST(GameConfigFile, ReadsEveryKeyAndWritesItBack)
{
  Fixture f;
  f.Load("[width]\n1024\n[height]\n768\n[refresh]\n75\n[aa_mode]\n2\n[depth]\n16\n[fullscreen]\nfalse\n"
         "[reflections]\nTRUE\n[language]\n9\n[quality]\n3\n[SFX]\n0\n[NumShadow]\n5\n[ShadowQual]\n2\n");
  EXPECT_TRUE(f.config.IsWindowed());
  const std::string text = f.dir.Read(CGameConfigFile::kFileName);
  for (const char* expected : {"[width]\n1024\n", "[height]\n768\n", "[refresh]\n75\n", "[aa_mode]\n2\n", "[depth]\n32\n",
                               "[fullscreen]\n0\n", "[reflections]\n1\n", "[language]\n0\n", "[quality]\n3\n", "[SFX]\n0\n",
                               "[NumShadow]\n5\n", "[ShadowQual]\n2\n"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected;
}

TEST(GameConfigFile, FullScreenFlagForms)
{
  struct Case {
    const char* value;
    bool windowed;
  } const cases[] = {{"TRUE", false}, {"1", false}, {"0", true}, {"False", true}, {"junk", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    Fixture f;
    f.modes.modes = At60({{1280, 720}});
    f.Load(std::string("[width]\n1280\n[height]\n720\n[refresh]\n60\n[fullscreen]\n") + c.value + "\n");
    EXPECT_EQ(f.config.IsWindowed(), c.windowed);
  }
}

TEST(GameConfigFile, FullScreenModeChoice)
{
  struct Case {
    const char* name;
    const char* file;
    std::vector<DisplayModeRecord> modes;
    int width, height;
    uint32_t refresh;
  } const cases[] = {
      {"exact mode kept", "[width]\n1920\n[height]\n1080\n[refresh]\n60\n", At60({{1920, 1080}, {1280, 720}}), 1920, 1080, 60},
      {"lowest rate at the size", "[width]\n1920\n[height]\n1080\n[refresh]\n75\n",
       {{1920, 1080, 60, 0}, {1920, 1080, 50, 0}, {1280, 720, 60, 0}}, 1920, 1080, 50},
      {"first fallback size", "[width]\n1000\n[height]\n700\n", {{800, 600, 60, 0}, {1024, 768, 72, 0}}, 1024, 768, 72},
      {"refresh 0 read as 60", "[width]\n1280\n[height]\n720\n[refresh]\n60\n", {{1280, 720, 0, 0}}, 1280, 720, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.modes.modes = c.modes;
    f.Load(c.file);
    EXPECT_FALSE(f.config.IsWindowed());
    EXPECT_EQ(f.config.GetWidth(), c.width);
    EXPECT_EQ(f.config.GetHeight(), c.height);
    EXPECT_EQ(f.config.GetRefresh(), c.refresh);
  }
}

// Full screen at a size the display does not list, where none of the fallback sizes is listed
// either: the desktop's own mode when the display lists it (a virtual display lists its own size
// alone, often at rate 0), else a window the size of the desktop. On a first start too ("-fullscreen"
// without a file).
TEST(GameConfigFile, FullScreenWithoutAListedFallbackSizeRunsTheDesktopsModeOrAWindow)
{
  struct Case {
    const char* name;
    const char* file;  // null: a first start
    std::vector<DisplayModeRecord> modes;
    bool windowed;
    uint32_t refresh;
  } const cases[] = {
      {"its own mode alone", "[width]\n1280\n[height]\n720\n[fullscreen]\n1\n", {{1920, 1080, 60, 0}}, false, 60},
      {"a first start", nullptr, {{1920, 1080, 60, 0}}, false, 60},
      {"its own mode at rate 0", "[width]\n1280\n[height]\n720\n[fullscreen]\n1\n", {{1920, 1080, 0, 0}}, false, 60},
      {"not its own mode", "[width]\n1280\n[height]\n720\n[fullscreen]\n1\n", {{1152, 864, 60, 0}}, true, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.modes.desktopRefresh = 0;
    f.modes.modes = c.modes;
    f.config.SetDefaults();
    if (c.file)
      f.dir.Write(CGameConfigFile::kFileName, c.file);
    f.config.Read(f.Path());
    f.config.SetWindowed(false);
    f.config.ChooseDisplayMode();
    EXPECT_EQ(f.config.IsWindowed(), c.windowed);
    EXPECT_EQ(f.config.GetWidth(), 1920);
    EXPECT_EQ(f.config.GetHeight(), 1080);
    EXPECT_EQ(f.config.GetRefresh(), c.refresh);
    EXPECT_NE(f.dir.Read(CGameConfigFile::kFileName).find(c.windowed ? "[fullscreen]\n0\n" : "[fullscreen]\n1\n"), std::string::npos);
  }
}

TEST(GameConfigFile, WindowedTinySizeGrows)
{
  Fixture f;
  f.Load("[width]\n50\n[height]\n50\n[fullscreen]\n0\n");
  EXPECT_EQ(f.config.GetWidth(), 1024);
  EXPECT_EQ(f.config.GetHeight(), 768);
}

TEST(GameConfigFile, ModeListOffersOnly60HzSensibleSizesWithinTheDesktop)
{
  Fixture f;
  f.modes.desktopWidth = 1920;
  f.modes.desktopHeight = 1080;
  f.modes.modes = {{1920, 1080, 60, 0}, {1280, 720, 59, 0}, {1280, 720, 75, 0}, {640, 480, 60, 0},  {1280, 1024, 60, 0},
                   {2560, 1080, 60, 0}, {2560, 1440, 60, 0}, {1024, 768, 60, 0}, {1280, 720, 60, 0}, {1600, 900, 0, 0}};
  f.config.BuildModeList(1280, 720);
  std::vector<std::pair<uint32_t, uint32_t>> offered;
  for (const DisplayModeRecord& m : f.config.GetOfferedModes())
    offered.emplace_back(m.width, m.height);
  const std::vector<std::pair<uint32_t, uint32_t>> expected = {{1024, 768}, {1280, 720}, {1600, 900}, {1920, 1080}};
  EXPECT_EQ(offered, expected);
  EXPECT_EQ(f.config.GetCurrentModeIndex(), 1);
  EXPECT_EQ(f.config.GetPendingModeIndex(), 1);
}

// Calls a row of the script object "config" as a script would.
std::vector<std::string> RunScript(CGameConfigFile& config, const char* source)
{
  XK::CLua host;
  lua_State* L = host.GetState().GetLuaState();
  lua_settop(L, 0);
  CGameConfigFile::Register(L);
  CGameConfigFile::PushObject(host.GetStack(), &config);
  host.GetStack().PopToGlobal("config");
  config.PublishModeList(L);
  std::vector<std::string> out;
  if (luaL_dostring(L, source) != 0) {
    out.push_back(std::string("error: ") + lua_tostring(L, -1));
  } else {
    for (int i = 1; i <= lua_gettop(L); ++i)
      out.push_back(lua_isboolean(L, i) ? (lua_toboolean(L, i) ? "true" : "false") : lua_tostring(L, i));
  }
  lua_settop(L, 0);
  return out;
}

TEST(GameConfigFile, ScriptObjectCommitsAndReverts)
{
  Fixture f;
  f.modes.modes = At60({{1024, 768}, {1280, 720}, {1920, 1080}});
  f.Load("[width]\n1280\n[height]\n720\n[refresh]\n60\n[fullscreen]\n0\n");
  EXPECT_EQ(RunScript(f.config, "return #resolution, resolution[1], resolution[3], config:GetResolution(), "
                                "config:getNumberofPossibleResolutions()"),
            (std::vector<std::string>{"3", "1024x768", "1920x1080", "2", "3"}));
  // 0 and values above the count change nothing.
  EXPECT_EQ(RunScript(f.config, "config:SetResolution(0) config:SetResolution(4) return config:GetResolution(), "
                                "config:AreThereResolutionChangesPending()"),
            (std::vector<std::string>{"2", "false"}));
  // Commit 1920x1080 full screen ("SetFullScreenMode" carries the windowed flag itself).
  EXPECT_EQ(RunScript(f.config, "config:SetResolution(3) config:SetFullScreenMode(false) "
                                "local pending = config:AreThereResolutionChangesPending() config:SavePCConfigFile() "
                                "return pending, config:GetFullScreenMode()"),
            (std::vector<std::string>{"true", "false"}));
  EXPECT_TRUE(f.config.TakeApplyRequest());
  EXPECT_FALSE(f.config.TakeApplyRequest());
  EXPECT_EQ(f.config.GetWidth(), 1920);
  EXPECT_FALSE(f.config.IsWindowed());
  // Until it is kept, the file holds the mode it had: a run ended while the question shows
  // starts again in a mode the player has seen work.
  for (const char* kept : {"[width]\n1280\n", "[height]\n720\n", "[fullscreen]\n0\n"})
    EXPECT_NE(f.dir.Read(CGameConfigFile::kFileName).find(kept), std::string::npos) << kept;
  // Go back: the fallback is the mode read at start, and the window is to be made again in it.
  RunScript(f.config, "config:RevertToFallback()");
  EXPECT_TRUE(f.config.IsReverted());
  EXPECT_TRUE(f.config.TakeApplyRequest());
  EXPECT_TRUE(f.config.IsWindowed());
  EXPECT_EQ(f.config.GetWidth(), 1280);
  EXPECT_NE(f.dir.Read(CGameConfigFile::kFileName).find("[width]\n1280\n"), std::string::npos);
  // Keep a new choice: it becomes the fallback, and reaches the file (the answer says no failure).
  EXPECT_EQ(RunScript(f.config, "config:SetResolution(1) config:SavePCConfigFile() return config:DiscardTheoldFallbacks()"),
            std::vector<std::string>{""});
  EXPECT_NE(f.dir.Read(CGameConfigFile::kFileName).find("[width]\n1024\n"), std::string::npos);
  RunScript(f.config, "config:SetResolution(3) config:DiscardChanges()");
  EXPECT_FALSE(f.config.IsReverted());
  RunScript(f.config, "config:RevertToFallback()");
  EXPECT_EQ(f.config.GetWidth(), 1024);
  EXPECT_EQ(f.config.GetPendingModeIndex(), 0);
}

// A first start's window ("-window", no file yet) is no mode the display lists: a larger mode
// tried and not kept, by "Go back" or by the question left unanswered, returns to that window,
// and the file keeps it.
TEST(GameConfigFile, AFirstStartsWindowIsWhereAModeNotKeptGoesBack)
{
  Fixture f;
  f.modes.modes = At60({{1920, 1080}});
  f.config.SetDefaults();
  f.config.Read(f.Path());
  f.config.SetWindowed(true);
  f.config.ChooseDisplayMode();
  ASSERT_EQ(RunScript(f.config, "return resolution[config:GetResolution()], #resolution"),
            (std::vector<std::string>{"1280x720", "2"}));
  RunScript(f.config, "config:SetResolution(2) config:SavePCConfigFile()");
  ASSERT_TRUE(f.config.TakeApplyRequest());
  f.config.ChooseDisplayMode();  // the new mode applied
  EXPECT_EQ(f.config.GetWidth(), 1920);
  RunScript(f.config, "config:RevertToFallback() config:PromptRezChange()");
  ASSERT_TRUE(f.config.TakeApplyRequest());
  f.config.ChooseDisplayMode();
  EXPECT_TRUE(f.config.IsWindowed());
  EXPECT_EQ(f.config.GetWidth(), 1280);
  EXPECT_EQ(f.config.GetHeight(), 720);
  EXPECT_EQ(RunScript(f.config, "return resolution[config:GetResolution()]"), std::vector<std::string>{"1280x720"});
  const std::string text = f.dir.Read(CGameConfigFile::kFileName);
  for (const char* kept : {"[width]\n1280\n", "[height]\n720\n", "[fullscreen]\n0\n"})
    EXPECT_NE(text.find(kept), std::string::npos) << text;
}

// A kept mode the file cannot take is the player's to know: the answer to the question gives the
// system's reason, and the file is left as it was.
TEST(GameConfigFile, AKeptModeTheFileCannotTakeIsTold)
{
  Fixture f;
  f.modes.modes = At60({{1024, 768}, {1280, 720}, {1920, 1080}});
  f.Load("[width]\n1280\n[height]\n720\n[refresh]\n60\n[fullscreen]\n0\n");
  RunScript(f.config, "config:SetResolution(3) config:SavePCConfigFile()");
  // The folder cannot be replaced by the file.
  std::filesystem::remove(f.Path());
  f.dir.Write(std::string(CGameConfigFile::kFileName) + "/kept", "x");
  EXPECT_EQ(RunScript(f.config, "return config:DiscardTheoldFallbacks()"),
            std::vector<std::string>{std::make_error_code(std::errc::is_a_directory).message()});
  EXPECT_TRUE(std::filesystem::is_directory(f.Path()));
}

// What stands under a name the writer of the file once used for its temporary (a FIFO that would
// hold the write, a link to another file) is neither opened nor followed.
TEST(GameConfigFile, WhatStandsUnderATemporarysNameIsLeftAlone)
{
  for (const XK::Test::Planted kind : {XK::Test::Planted::Fifo, XK::Test::Planted::Link}) {
    SCOPED_TRACE(XK::Test::PlantedName(kind));
    Fixture f;
    f.modes.modes = At60({{1024, 768}, {1280, 720}});
    const std::filesystem::path victim = f.dir.Write("victim.txt", "precious");
    const XK::Test::PlantedFile planted(f.Path() + ".tmp", kind, victim);
    f.Load("[width]\n1280\n[height]\n720\n[refresh]\n60\n[fullscreen]\n0\n");
    RunScript(f.config, "config:SetResolution(1) config:SavePCConfigFile() config:DiscardTheoldFallbacks()");
    EXPECT_TRUE(XK::Test::IsPlainFile(f.Path()));
    EXPECT_NE(f.dir.Read(CGameConfigFile::kFileName).find("[width]\n1024\n"), std::string::npos);
    EXPECT_EQ(f.dir.Read("victim.txt"), "precious");
    EXPECT_FALSE(planted.WrittenInto());
  }
}

// A window no device can make (or that the desktop cannot show) would stop every start, since
// the file keeps it: the size meets its ceiling and the file is written with what runs. A
// refresh rate no display runs at is written back as none.
TEST(GameConfigFile, HostileWindowSizesAndRatesMeetTheirCeiling)
{
  struct Case {
    const char* file;
    uint32_t desktopWidth, desktopHeight;
    int width, height;
    uint32_t refresh;
  } const cases[] = {
      {"[width]\n30000\n[height]\n30000\n", 1920, 1080, 1920, 1080, 0},
      {"[width]\n100000\n[height]\n600\n", 1920, 1080, 1920, 600, 0},
      {"[width]\n800\n[height]\n100000\n", 1920, 1080, 800, 1080, 0},
      {"[width]\n30000\n[height]\n30000\n", 0, 0, CGameConfigFile::kMaxWindowSide, CGameConfigFile::kMaxWindowSide, 0},
      {"[width]\n1280\n[height]\n720\n[refresh]\n4294967295\n", 1920, 1080, 1280, 720, 0},
      {"[width]\n1280\n[height]\n720\n[refresh]\n75\n", 1920, 1080, 1280, 720, 75},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Fixture f;
    f.modes.desktopWidth = c.desktopWidth;
    f.modes.desktopHeight = c.desktopHeight;
    f.Load(std::string(c.file) + "[fullscreen]\n0\n");
    EXPECT_EQ(f.config.GetWidth(), c.width);
    EXPECT_EQ(f.config.GetHeight(), c.height);
    EXPECT_EQ(f.config.GetRefresh(), c.refresh);
    const std::string text = f.dir.Read(CGameConfigFile::kFileName);
    EXPECT_NE(text.find("[width]\n" + std::to_string(c.width) + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[refresh]\n" + std::to_string(c.refresh) + "\n"), std::string::npos) << text;
  }
}

// A "-window" or "-fullscreen" switch changes this run only: the file keeps the player's mode,
// and the options show the mode that runs, even one the offered list lacks.
TEST(GameConfigFile, ASwitchRunsItsModeOnceAndTheOptionsShowIt)
{
  Fixture f;
  f.modes.modes = At60({{1024, 768}, {1280, 720}, {1920, 1080}});
  f.Load("[width]\n1000\n[height]\n700\n[fullscreen]\n0\n");
  EXPECT_EQ(RunScript(f.config, "return resolution[config:GetResolution()], config:GetFullScreenMode()"),
            (std::vector<std::string>{"1000x700", "true"}));

  f.config.SetWindowed(false);  // "-fullscreen"
  f.config.ChooseDisplayMode();
  EXPECT_FALSE(f.config.IsWindowed());
  EXPECT_EQ(f.config.GetWidth(), 1280);
  EXPECT_EQ(RunScript(f.config, "return resolution[config:GetResolution()], config:GetFullScreenMode(), "
                                "config:AreThereResolutionChangesPending()"),
            (std::vector<std::string>{"1280x720", "false", "false"}));
  std::string text = f.dir.Read(CGameConfigFile::kFileName);
  EXPECT_NE(text.find("[width]\n1000\n\n[height]\n700\n"), std::string::npos) << text;
  EXPECT_NE(text.find("[fullscreen]\n0\n"), std::string::npos) << text;

  // The next run without a switch opens the window of before.
  Fixture next;
  next.modes.modes = f.modes.modes;
  next.Load(text);
  EXPECT_TRUE(next.config.IsWindowed());
  EXPECT_EQ(next.config.GetWidth(), 1000);

  // A change the player commits in the options and keeps is the player's mode from then on.
  RunScript(f.config, "config:SetResolution(4) config:SavePCConfigFile() config:DiscardTheoldFallbacks()");
  text = f.dir.Read(CGameConfigFile::kFileName);
  EXPECT_NE(text.find("[width]\n1920\n"), std::string::npos) << text;
  EXPECT_NE(text.find("[fullscreen]\n1\n"), std::string::npos) << text;
}

// A virtual display lists its own size alone: a window made that large still offers the window a
// first start opens (1280 x 720 on a wide desktop, 1024 x 768 on another), and a window committed
// there offers the larger mode again at the next start.
TEST(GameConfigFile, AWindowAsLargeAsTheOnlyListedModeCanGoBackToTheFirstStartWindow)
{
  struct Case {
    uint32_t desktopWidth, desktopHeight;
    std::vector<std::string> offered;  // a 1920 x 1080 window asked for, clamped to the desktop
    std::vector<std::string> next;     // after the first entry was committed
  } const cases[] = {
      {1920, 1080, {"1280x720", "1920x1080"}, {"1280x720", "1920x1080"}},
      // A 5:4 size is no mode to offer: only the running window showed it.
      {1280, 1024, {"1024x768", "1280x1024"}, {"1024x768"}},
  };
  const auto offered = [](const CGameConfigFile& config) {
    std::vector<std::string> sizes;
    for (const DisplayModeRecord& m : config.GetOfferedModes())
      sizes.push_back(std::to_string(m.width) + "x" + std::to_string(m.height));
    return sizes;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.desktopWidth) + "x" + std::to_string(c.desktopHeight));
    Fixture f;
    f.modes.desktopWidth = c.desktopWidth;
    f.modes.desktopHeight = c.desktopHeight;
    f.modes.modes = At60({{c.desktopWidth, c.desktopHeight}});
    f.Load("[width]\n1920\n[height]\n1080\n[fullscreen]\n0\n");
    EXPECT_EQ(offered(f.config), c.offered);
    EXPECT_EQ(f.config.GetCurrentModeIndex(), 1);
    RunScript(f.config, "config:SetResolution(1) config:SavePCConfigFile() config:DiscardTheoldFallbacks()");
    EXPECT_EQ(std::to_string(f.config.GetWidth()) + "x" + std::to_string(f.config.GetHeight()), c.offered[0]);
    Fixture next;
    next.modes = f.modes;
    next.Load(f.dir.Read(CGameConfigFile::kFileName));
    EXPECT_EQ(offered(next.config), c.next);
    EXPECT_EQ(next.config.GetCurrentModeIndex(), 0);
  }
}

TEST(GameConfigFile, DesktopChangeIsReportedOnceWhileWindowed)
{
  Fixture f;
  f.modes.modes = At60({{1280, 720}});
  f.Load("[width]\n1280\n[height]\n720\n[fullscreen]\n0\n");
  EXPECT_FALSE(f.config.CheckDesktopChanged());
  f.modes.desktopWidth = 1024;
  f.modes.desktopHeight = 600;
  EXPECT_TRUE(f.config.CheckDesktopChanged());
  EXPECT_FALSE(f.config.CheckDesktopChanged());
  f.config.ChooseDisplayMode();
  EXPECT_EQ(f.config.GetWidth(), 1024);
  EXPECT_EQ(f.config.GetHeight(), 600);
}

TEST(GameConfigFile, AntialiasingModeBecomesTheDisplaysConfiguredSampleCount)
{
  const struct {
    const char* text;
    uint32_t samples;
  } cases[] = {{"4", 4}, {"2", 2}, {"0", 0}, {"1", 0}, {"-4", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Fixture f;
    f.modes.modes = At60({{1280, 720}});
    f.Load(std::string("[fullscreen]\n0\n[aa_mode]\n") + c.text + "\n");
    f.config.ChooseDisplayMode();
    EXPECT_EQ(XK::xk_Display_ConfiguredAntialias().type, c.samples);
    EXPECT_EQ(XK::xk_Display_ConfiguredAntialias().quality, 0u);
  }
  XK::xk_Display_SetConfiguredAntialias({0, 0});
}

TEST(GameConfigFile, QualityLevelsLeaveOutTheGlowThenTheShadows)
{
  const struct {
    int quality, numShadow, shadowQual;
    bool glow;
    int lights, halvings;
  } cases[] = {
      {0, 3, 1, true, 3, 0},  {0, 2, 0, true, 2, 1},  {1, 3, 1, false, 1, 1}, {1, 0, 1, false, 0, 1},
      {1, 3, 0, false, 1, 2}, {2, 3, 1, false, 0, 1}, {7, 3, 1, false, 0, 1},  {-3, 3, 1, true, 3, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.quality) + " " + std::to_string(c.numShadow) + " " + std::to_string(c.shadowQual));
    Fixture f;
    f.modes.modes = At60({{1280, 720}});
    f.Load("[fullscreen]\n0\n[quality]\n" + std::to_string(c.quality) + "\n[NumShadow]\n" + std::to_string(c.numShadow) +
           "\n[ShadowQual]\n" + std::to_string(c.shadowQual) + "\n");
    EXPECT_EQ(XK::xk_Glow_Wanted(), c.glow);
    EXPECT_EQ(XK::xk_Shadow_Quality().lights, c.lights);
    EXPECT_EQ(XK::xk_Shadow_Quality().sizeHalvings, c.halvings);
    EXPECT_NE(f.dir.Read(CGameConfigFile::kFileName).find("[quality]\n" + std::to_string(c.quality) + "\n"), std::string::npos)
        << "the file's value is kept as it was";
  }
  xk_PictureQuality_Apply({});
}

TEST(GameConfigFile, ASoftwareRendererStartsFastUnlessTheFileChoseAQuality)
{
  const char* const kSoftware = "llvmpipe (LLVM 15.0.7, 256 bits)";
  const struct {
    const char* file;
    const char* renderer;
    int quality;
  } cases[] = {
      {"[fullscreen]\n0\n", kSoftware, kPictureFast},
      {"[fullscreen]\n0\n", "AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.7, DRM 3.49)", kPictureFull},
      {"[fullscreen]\n0\n", nullptr, kPictureFull},
      {"[fullscreen]\n0\n[quality]\n0\n", kSoftware, kPictureFull},
      {"[fullscreen]\n0\n[quality]\n1\n", kSoftware, kPictureReduced},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + (c.renderer ? c.renderer : "(none)"));
    Fixture f;
    f.modes.modes = At60({{1280, 720}});
    f.Load(c.file);
    f.config.ChooseQualityForRenderer(c.renderer);
    EXPECT_EQ(f.config.GetQuality(), c.quality);
    EXPECT_EQ(XK::xk_Glow_Wanted(), c.quality == kPictureFull);
    EXPECT_NE(f.dir.Read(CGameConfigFile::kFileName).find("[quality]\n" + std::to_string(c.quality) + "\n"), std::string::npos);
    // Chosen once: the next start reads the choice from the file.
    f.config.ChooseQualityForRenderer("some graphics card");
    EXPECT_EQ(f.config.GetQuality(), c.quality);
  }
  // Without a file the renderer chooses too.
  Fixture f;
  f.modes.modes = At60({{1280, 720}});
  f.config.SetDefaults();
  f.config.Read(f.Path());
  f.config.ChooseQualityForRenderer(kSoftware);
  EXPECT_EQ(f.config.GetQuality(), kPictureFast);
  xk_PictureQuality_Apply({});
}

TEST(GameConfigFile, UnwritableFolderLeavesNoFileAndReportsIt)
{
  Fixture f;
  f.modes.modes = At60({{1280, 720}});
  f.config.SetDefaults();
  f.config.Read((f.dir.Path() / "missing" / CGameConfigFile::kFileName).string());
  EXPECT_EQ(f.config.Write(), -1);
}

} // namespace
