#include "tools/content_lint/asset_lint.h"

#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

namespace fs = std::filesystem;

std::string Joined(const std::vector<CLintProblem>& problems)
{
  std::string text;
  for (const CLintProblem& problem : problems)
    text += problem.rule + ": " + problem.detail + "\n";
  return text;
}

// The built content with one file of each kind taken away: the copy is a tree of links to the
// staging folder's files, so it costs nothing to make. The engine starts once in a process (its
// memory manager does not come back after shut-down), so the shipped content is checked by its
// own run of the tool ("content_lint.shipped_assets").
TEST(AssetLint, EachMissingAssetIsNamed)
{
  const XK::Test::TempDir built;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(XK_CONTENT_STAGE)) {
    const fs::path copy = built.Path() / fs::relative(entry.path(), XK_CONTENT_STAGE);
    if (entry.is_directory())
      fs::create_directories(copy);
    else
      fs::create_symlink(entry.path(), copy);
  }
  const fs::path data = built.Path() / "DATA_CORE" / "DATA_ALL_PLATFORMS";
  struct Removed {
    const char* file;
    const char* named;
  };
  const Removed removed[] = {
      {"Effects/territory_frozen.CNT", "scene \\Effects\\territory_frozen"},
      {"models/city/Europe/city.CNT", "scene \\Models\\city\\Europe\\city"},
      {"MOVIES/default/ANIMATIC_chapter01.avi", "movie MOVIES\\default\\ANIMATIC_chapter01.avi"},
      {"Textures/LOADING_1.tdx", "texture LOADING_1"},
      {"Textures/MENU_BACKDROP.tdx", "texture MENU_BACKDROP"},
      {"SOUNDS/DEFAULT/Ingame_Effects/Common/Zoom_In1_1.OGG", "sound DATA_CORE\\DATA_ALL_PLATFORMS\\SOUNDS\\DEFAULT\\Ingame_Effects\\Common\\Zoom_In1_1"},
      // The battle dice: a faction's dead die, a recorded roll, a throw sound (no faction has
      // throw sounds of its own) and a faction's die sound.
      {"models/dice/classic_azure/dead/dice.CNT", "scene \\Models\\dice\\classic_azure\\dead\\dice"},
      {"models/dice/dice_animation/03/roll.RB2", "recording \\models\\dice\\dice_animation\\03\\roll"},
      {"SOUNDS/DEFAULT/Ingame_Effects/Common/Generic_Dice4_1.OGG", "sound \\sounds\\default\\ingame_effects\\common\\generic_dice4_1"},
      {"SOUNDS/DEFAULT/Ingame_Effects/Common/Die_Violet1_1.OGG", "sound \\sounds\\default\\ingame_effects\\common\\die_violet1_1"},
      // The board's HUD images: below Lube, below the textures, and a Classic troop icon.
      {"Lube/HUD/capital.tdx", "texture \\Lube\\HUD\\capital"},
      {"Lube/HUD/troop_icon_3c.tdx", "texture Lube\\HUD\\troop_icon_3c"},
      {"Textures/128troopNo.tdx", "texture \\textures\\128troopNo"},
      {"Textures/128plane.tdx", "texture 128plane"},
  };
  for (const Removed& r : removed)
    ASSERT_TRUE(fs::remove(data / r.file)) << r.file;
  // A sound that is there but cut short: found, and yet it does not decode to its end.
  const fs::path cut = data / "SOUNDS/DEFAULT/Ingame_Effects/Common/Die_Amber1_1.OGG";
  std::ifstream in(fs::read_symlink(cut), std::ios::binary);
  const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(whole.size(), 1000u);
  fs::remove(cut);
  std::ofstream(cut, std::ios::binary) << whole.substr(0, whole.size() / 2);
  const std::string report = Joined(LintAssets(built.Path().string()));
  for (const Removed& r : removed)
    EXPECT_NE(report.find(r.named), std::string::npos) << r.named << " not in\n" << report;
  EXPECT_NE(report.find("broken asset: sound \\sounds\\default\\ingame_effects\\common\\die_amber1_1"), std::string::npos)
      << report;
}

TEST(AssetLint, AFolderWithoutContentIsOneProblem)
{
  const XK::Test::TempDir empty;
  const std::vector<CLintProblem> problems = LintAssets(empty.Path().string());
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].detail.find("DATA_CORE"), std::string::npos);
}

} // namespace
