/*
 * Starts a headless engine inside a built content folder, loads the assets that the code, the data
 * files and the menu scripts name, and returns the failures as problems. LintAssets prepares the
 * working folder, the hooks, the engine and the application info, in that order, then runs one
 * CAssetLinter. Its walkers (Maps, Factions, Dice and the rest) only work out names; the small
 * loaders they call free what they load at once and record what fails. Sets of things already
 * tried keep a shared asset from being loaded again.
 */
#include "tools/content_lint/asset_lint.h"

#include "engine/foundation/data/data_path.h"
#include "engine/foundation/files/file_io.h"
#include "engine/images/image.h"
#include "engine/images/texture_file.h"
#include "engine/materials/material.h"
#include "engine/render/movie/movie.h"
#include "engine/render/render_hooks.h"
#include "engine/render/text/text_hooks.h"
#include "engine/scene/lump.h"
#include "engine/scene/model/model_lumps.h"
#include "engine/scene/particles/particle_hooks.h"
#include "engine/scene/scene_file.h"
#include "engine/startup/build_settings.h"
#include "engine/startup/engine_settings.h"
#include "engine/startup/startup.h"
#include "game/sound/game_sound.h"
#include "engine/physics/rb2.h"
#include "game/board/board_asset_names.h"
#include "game/board/dice_asset_names.h"
#include "game/frontend/front_end.h"
#include "game/rules/board.h"
#include "game/rules/continent.h"
#include "game/rules/faction_list.h"
#include "game/rules/map_list.h"
#include "platform/os/null/null_os.h"
#include "tools/content_lint/sound_decode.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <sstream>

namespace {

constexpr const char* kAppInfoFile = "Data_Core\\Data_PC\\AppInfoFile_Default";
// Forward slashes, because this prefix also reaches std::ifstream and std::filesystem directly.
// The effects folder below goes through the data path lookup and keeps its backslashes.
constexpr const char* kData = "DATA_CORE/DATA_ALL_PLATFORMS/";
constexpr const char* kEffectsFolder = "DATA_CORE\\DATA_ALL_PLATFORMS\\SOUNDS\\DEFAULT\\";

// Runs with the working folder at the built root, as the program runs in its install folder.
class CWorkingFolder {
public:
  // The old folder is stored before the move. If current_path throws, the destructor does not run,
  // and there is nothing to put back.
  explicit CWorkingFolder(const std::string& folder) : m_before(std::filesystem::current_path())
  {
    std::filesystem::current_path(folder);
  }
  // Restores the folder on each way out of LintAssets, the early return after a failed engine
  // start included.
  ~CWorkingFolder() { std::filesystem::current_path(m_before); }

private:
  std::filesystem::path m_before;
};

// Holds the state of one pass. It expects a started engine, loaded application info and the built
// root as the working folder.
class CAssetLinter {
public:
  std::vector<CLintProblem> Run()
  {
    for (const char* scene : kBoardFixedScenes)
      Scene(scene, "the board");
    for (const char* scene : kBoardWinEffects)
      Scene(scene, "the board");
    for (int slot = 0; slot < kBoardCapitalSlots; ++slot)
      Scene(xk_Board_CapitalSceneName(slot), "the board");
    Maps();
    // Factions and Dice both read m_factions, so they run only once it has loaded. The list's own
    // load failure is reported by CheckFactions in content_lint.cpp.
    if (m_factions.Load((std::string(kData) + "Factions/factions.txt").c_str()) == 0) {
      Factions();
      Dice();
    }
    Sounds();
    Movie(std::string("MOVIES\\default\\") + CFrontEnd::kDefaultMovie);
    for (const char* name : CFrontEnd::kHudImages)
      Texture(name, "the front end");
    for (const char* name : CFrontEnd::kLogoImages)
      Texture(name, "the front end");
    ScriptImages();
    HudImages();
    return m_problems;
  }

private:
  // Returns void, so the loaders can report and leave in one statement.
  void Missing(const char* kind, const std::string& name, const std::string& namedBy)
  {
    m_problems.push_back({"missing asset", std::string(kind) + " " + name + " (named by " + namedBy + ") does not load"});
  }

  void Scene(const std::string& name, const std::string& namedBy)
  {
    // The name is entered before the load is tried, so a missing scene is reported once, under the
    // first user that named it.
    if (!m_scenes.insert(name).second)
      return;
    XK::Lump* lump = XK::Lump_Load(name.c_str());
    if (!lump)
      return Missing("scene", name, namedBy);
    // Unlink comes before delete; the other way round it would be handed a freed lump.
    XK::Lump_Unlink(lump);
    delete lump;
  }

  // A texture as the texture paths find it; `orTextures`: else "\textures\" and the name, as the
  // board's HUD images are looked for.
  void Texture(const std::string& name, const std::string& namedBy, bool orTextures = false)
  {
    if (!m_textures.insert(name).second)
      return;
    // LoadTexture gives null both when no file is found and when the found file does not load, so
    // the fallback below is tried in either case. For a name X it asks for \textures\X.
    xkImage* image = LoadTexture(name);
    if (!image && orTextures)
      image = LoadTexture("\\textures\\" + name);
    if (!image)
      return Missing("texture", name, namedBy);
    xk_Image_Release(image);
  }

  // Two steps: the data paths turn the name into a file name, then that file is loaded. The caller
  // owns the image and must release it.
  static xkImage* LoadTexture(const std::string& name)
  {
    std::string found;
    return xk_DataPath_FindTexture(xk_DataPath_GetInstance(), found, name.c_str()) != 0 ? xk_Texture_Load(found.c_str())
                                                                                        : nullptr;
  }

  // A sound the game's own lookup finds (its .WAV or .OGG through the data paths), decoded whole.
  // `required` false: a sound that is not there is no problem (the game falls back to another);
  // false when it is not there.
  bool Sound(const std::string& path, const std::string& namedBy, bool required = true)
  {
    std::string found;
    // Zero means not found. Any other value tells the decoder below which kind of file was found.
    const int kind = xk_DataPath_FindData(xk_DataPath_GetInstance(), found, path.c_str(), xk_DataPath_SoundExists);
    if (kind == 0) {
      if (required)
        Missing("sound", path, namedBy);
      return false;
    }
    std::string why;
    // The key is the file found, not the name asked for, so two names that lead to one file decode
    // it once. The insert stands first in the condition so that a repeat skips the costly decode.
    if (m_sounds.insert(found).second && !xk_Lint_SoundDecodes(found, kind, &why))
      m_problems.push_back({"broken asset", "sound " + path + " (named by " + namedBy + ") " + why});
    // A sound that is there but broken also returns true: it has been reported, and Dice must not
    // turn to the generic sound for it.
    return true;
  }

  void Sounds()
  {
    for (int slot = 0; slot < XK::kSoundEffectSlots; ++slot) {
      const XK::EffectSlotName& effect = XK::xk_GameSound_EffectSlot(slot);
      // A slot without a name is empty. A null folder means the effect lies directly in the
      // effects folder, so no extra backslash is added.
      if (!effect.name)
        continue;
      Sound(std::string(kEffectsFolder) + (effect.folder ? std::string(effect.folder) + "\\" : "") + effect.name,
            "the game's sound effects");
    }
  }

  // A recorded roll beside its scene, as the dice find it.
  void Recording(const std::string& sceneName)
  {
    std::string path;
    XK::Lump_ResolveFileName(&path, sceneName.c_str());
    // Swaps the last four characters, taken to be a dot and a three-letter extension: roll.abc
    // becomes roll.RB2. A path of four characters or fewer is left alone.
    if (path.size() > 4)
      path.replace(path.size() - 4, 4, ".RB2");
    xkRB2Anim* anim = xk_RB2_Load(path.c_str());
    if (!anim)
      return Missing("recording", sceneName, "the battle dice");
    xk_RB2_Free(anim);
  }

  // The dice of every faction, plain and Classic, their throw and die sounds, and the scenes and
  // recordings every throw uses.
  void Dice()
  {
    for (int i = 0; i < m_factions.GetNumFactions(); ++i) {
      const CFaction* faction = m_factions.GetAt(i);
      // Two folders times three parts give six scenes for a faction; m_scenes drops those another
      // faction has already named. The loop takes addresses to avoid copying the strings, so both
      // getters must return references.
      for (const std::string* folder : {&faction->GetDiceFolder(), &faction->GetClassicDiceFolder()})
        for (const char* part : {kDiceSetScene, kDiceSetDeadScene, kDiceSetDeathScene})
          Scene(xk_Dice_SetSceneName(*folder, part), "Factions\\factions.txt");
      for (int t = 0; t < faction->GetNumDiceTrails(); ++t)
        Scene(xk_Dice_TrailSceneName(faction->GetDiceTrail(t)), "Factions\\factions.txt");
      // These numbers run from 1, while the roll scenes further down count from 0. A faction's own
      // throw sound is optional: if number r is absent, generic sound r must exist, and only that
      // absence is reported.
      for (int r = 1; r <= kDiceRecordings; ++r)
        if (!Sound(xk_Dice_NumberedName(faction->GetDiceSounds(), r), "Factions\\factions.txt", false))
          Sound(xk_Dice_NumberedName(kDiceGenericThrowSound, r), "the battle dice");
      // An empty name means the faction has no die sound, which is allowed.
      if (!faction->GetDieSound().empty())
        Sound(faction->GetDieSound(), "Factions\\factions.txt");
    }
    for (const char* scene : {kDiceSpecialScene, kDiceSpecialDeadScene, kDiceSlideScene, kDiceWinScene, kDicePositionsScene,
                              kDicePlusOneScene})
      Scene(scene, "the battle dice");
    for (const char* scene : kDiceBonusScenes)
      Scene(scene, "the battle dice");
    // The slide has a recording beside its scene, just as the numbered rolls do.
    Recording(kDiceSlideScene);
    for (int i = 0; i < kDiceRecordings; ++i) {
      Scene(xk_Dice_RollSceneName(i), "the battle dice");
      Recording(xk_Dice_RollSceneName(i));
    }
  }

  // The board's HUD images: by name, else below the textures, as the board loads them.
  void HudImages()
  {
    for (const char* name : kBoardHudImages)
      Texture(name, "the board's HUD", true);
    // Slots count from 1 and include the last one; each has two troop icons and a button.
    for (int slot = 1; slot <= kBoardHudSlots; ++slot) {
      Texture(xk_Board_TroopIconName(slot, false), "the board's HUD", true);
      Texture(xk_Board_TroopIconName(slot, true), "the board's HUD", true);
      Texture(xk_Board_ButtonName(slot), "the board's HUD", true);
    }
    // Looked up by its plain name, without the fallback to the textures folder.
    Texture(kBoardTroopNumberTexture, "the board's HUD");
  }

  void Movie(const std::string& name)
  {
    std::string found;
    // The movie is opened only if the lookup found a file; either failure gives the same problem.
    if (xk_DataPath_FindData(xk_DataPath_GetInstance(), found, name.c_str(), xk_DataPath_AnyExists) == 0 ||
        XK::xk_Movie_Open(found.c_str()) != 0)
      Missing("movie", name, "the front end");
    XK::xk_Movie_Close();
  }

  void Maps()
  {
    CMapList maps;
    if (maps.Load((std::string(kData) + "Board/maps.txt").c_str()) != 0)
      return;
    for (const CMapEntry& entry : maps.GetEntries()) {
      const std::string mapFile = Local(entry.mapFile);
      // Checked before the board is loaded, so a map whose board file is bad still has its picture
      // tested. Picture 3 is the texture LOADING_3.
      Texture("LOADING_" + std::to_string(entry.loadingPicture), "the loading screen of " + entry.mapFile);
      CBoard board;
      if (board.LoadMap(mapFile.c_str(), Local(entry.continentFile).c_str()) != 0)
        continue;  // the content rules report it
      Scene(MapScene(mapFile), entry.mapFile);
      for (int c = 0; c < board.GetNumContinents(); ++c) {
        Scene(board.GetContinent(c).GetCityModelPath(), entry.continentFile);
        // The board loads each continent's image by the continent's name.
        Texture(board.GetContinent(c).GetNameId(), entry.continentFile);
      }
    }
  }

  void Factions()
  {
    for (int i = 0; i < m_factions.GetNumFactions(); ++i) {
      // A bare name is an effect scene of the Effects folder, as the board loads it.
      std::string name = m_factions.GetAt(i)->GetExplosion();
      if (name.empty())
        continue;
      // A bare name such as Blast becomes \Effects\Blast; a name with a backslash in it is already
      // a path and stays as it is.
      if (name.find('\\') == std::string::npos)
        name = "\\Effects\\" + name;
      Scene(name, "Factions\\factions.txt");
    }
  }

  // The images the menu scripts set by a literal name.
  void ScriptImages()
  {
    // Matches only a call whose whole argument is one quoted name. A name joined from pieces fails
    // to match, because the closing bracket must follow the quote.
    static const std::regex kSetImage(R"re(set_image\(\s*"([A-Za-z0-9_\\]+)"\s*\))re");
    for (const auto& file : std::filesystem::directory_iterator(std::string(kData) + "Lube")) {
      if (file.path().extension() != ".lua")
        continue;
      std::ifstream in(file.path());
      std::stringstream text;
      text << in.rdbuf();
      // The regex iterators point into this string, so it must outlive the loop.
      const std::string source = text.str();
      for (auto it = std::sregex_iterator(source.begin(), source.end(), kSetImage); it != std::sregex_iterator(); ++it)
        Texture((*it)[1].str(), "Lube\\" + file.path().filename().string());
    }
  }

  // Works on its own copy: Board\maps.txt becomes DATA_CORE/DATA_ALL_PLATFORMS/Board/maps.txt,
  // while the caller's entry keeps its spelling for the reports.
  static std::string Local(std::string name)
  {
    std::replace(name.begin(), name.end(), '\\', '/');
    return kData + name;
  }

  // The map scene a board file names in its "[MAP_FILE]" section.
  static std::string MapScene(const std::string& boardFile)
  {
    std::ifstream in(boardFile);
    std::string line;
    while (std::getline(in, line))
      if (line.rfind("[MAP_FILE]", 0) == 0 && std::getline(in, line)) {
        // Trims trailing blanks and the carriage return of a CRLF file. On a blank line
        // find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole line is erased.
        line.erase(line.find_last_not_of(" \t\r") + 1);
        return line;
      }
    // Without the section the result is the board file and the section's name, so the problem
    // Scene reports says what is lacking.
    return boardFile + " [MAP_FILE]";
  }

  std::vector<CLintProblem> m_problems;
  std::set<std::string> m_scenes, m_textures, m_sounds;
  CFactionList m_factions;
};

} // namespace

std::vector<CLintProblem> LintAssets(const std::string& builtRoot)
{
  // Tested before the working folder moves, since a relative builtRoot would no longer lead to the
  // same place afterwards.
  if (!std::filesystem::is_directory(std::filesystem::path(builtRoot) / "DATA_CORE"))
    return {{"missing asset", builtRoot + " holds no DATA_CORE folder"}};
  CWorkingFolder working(builtRoot);
  // The settings get only a raw pointer to this object, so it must live until xk_Engine_Shutdown
  // has returned.
  std::unique_ptr<XK::IOs> os(new XK::NullOs);
  // The hooks are installed before xk_Engine_Start, so they are in place while the engine starts.
  XK::xk_Render_InstallEngineHooks();
  XK::xk_Text_InstallEngineHooks();
  XK::xk_Materials_InstallEngineHooks();
  XK::xk_Models_InstallEngineHooks();
  xk_Particles_InstallEngineHooks();
  XK::EngineSettings settings;
  settings.applicationName = "content_lint";
  settings.os = os.get();
  settings.displayWidth = 64;
  settings.displayHeight = 64;
  XK::xk_TestGameBuildSettings();
  if (const int code = XK::xk_Engine_Start(&settings); code != 0)
    return {{"missing asset", "the engine did not start (code " + std::to_string(code) + ")"}};
  // An instance that already exists is reused; a new one is constructed only when there is none.
  XK::ApplicationInfo* info = xk_DataPath_GetInstance() ? xk_DataPath_GetInstance() : xk_DataPath_Construct();
  std::vector<CLintProblem> problems;
  // Without the application info the linter is not run, so one problem is given instead of one for
  // each asset.
  if (!xk_DataPath_LoadApplicationInfo(kAppInfoFile, info))
    problems.push_back({"missing asset", std::string(kAppInfoFile) + " does not load"});
  else
    problems = CAssetLinter().Run();
  // The linter was a temporary, so its faction list is already destroyed when the engine shuts
  // down.
  XK::xk_Engine_Shutdown(&settings);
  return problems;
}
