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
#include "game/board/board_asset_names.h"
#include "game/frontend/front_end.h"
#include "game/rules/board.h"
#include "game/rules/continent.h"
#include "game/rules/faction_list.h"
#include "game/rules/map_list.h"
#include "platform/os/null/null_os.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <sstream>

namespace {

constexpr const char* kAppInfoFile = "Data_Core\\Data_PC\\AppInfoFile_Default";
constexpr const char* kData = "DATA_CORE/DATA_ALL_PLATFORMS/";
constexpr const char* kEffectsFolder = "DATA_CORE\\DATA_ALL_PLATFORMS\\SOUNDS\\DEFAULT\\";

// Runs with the working folder at the built root, as the program runs in its install folder.
class CWorkingFolder {
public:
  explicit CWorkingFolder(const std::string& folder) : m_before(std::filesystem::current_path())
  {
    std::filesystem::current_path(folder);
  }
  ~CWorkingFolder() { std::filesystem::current_path(m_before); }

private:
  std::filesystem::path m_before;
};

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
    Factions();
    Sounds();
    Movie(std::string("MOVIES\\default\\") + CFrontEnd::kDefaultMovie);
    ScriptImages();
    return m_problems;
  }

private:
  void Missing(const char* kind, const std::string& name, const std::string& namedBy)
  {
    m_problems.push_back({"missing asset", std::string(kind) + " " + name + " (named by " + namedBy + ") does not load"});
  }

  void Scene(const std::string& name, const std::string& namedBy)
  {
    if (!m_scenes.insert(name).second)
      return;
    XK::Lump* lump = XK::Lump_Load(name.c_str());
    if (!lump)
      return Missing("scene", name, namedBy);
    XK::Lump_Unlink(lump);
    delete lump;
  }

  void Texture(const std::string& name, const std::string& namedBy)
  {
    if (!m_textures.insert(name).second)
      return;
    std::string found;
    xkImage* image = xk_DataPath_FindTexture(xk_DataPath_GetInstance(), found, name.c_str()) != 0
                         ? xk_Texture_Load(found.c_str())
                         : nullptr;
    if (!image)
      return Missing("texture", name, namedBy);
    xk_Image_Release(image);
  }

  void Sounds()
  {
    for (int slot = 0; slot < XK::kSoundEffectSlots; ++slot) {
      const XK::EffectSlotName& effect = XK::xk_GameSound_EffectSlot(slot);
      if (!effect.name)
        continue;
      const std::string path = std::string(kEffectsFolder) + (effect.folder ? std::string(effect.folder) + "\\" : "") + effect.name;
      // The game's own lookup of a sound (its .WAV or .OGG through the data paths); decoding
      // wants the audio device, which a check without one does not have.
      std::string found;
      if (xk_DataPath_FindData(xk_DataPath_GetInstance(), found, path.c_str(), xk_DataPath_SoundExists) == 0)
        Missing("sound", path, "the game's sound effects");
    }
  }

  void Movie(const std::string& name)
  {
    std::string found;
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
      Texture("LOADING_" + std::to_string(entry.loadingPicture), "the loading screen of " + entry.mapFile);
      CBoard board;
      if (board.LoadMap(mapFile.c_str(), Local(entry.continentFile).c_str()) != 0)
        continue;  // the content rules report it
      Scene(MapScene(mapFile), entry.mapFile);
      for (int c = 0; c < board.GetNumContinents(); ++c)
        Scene(board.GetContinent(c).GetCityModelPath(), entry.continentFile);
    }
  }

  void Factions()
  {
    CFactionList factions;
    if (factions.Load((std::string(kData) + "Factions/factions.txt").c_str()) != 0)
      return;
    for (int i = 0; i < factions.GetNumFactions(); ++i) {
      // A bare name is an effect scene of the Effects folder, as the board loads it.
      std::string name = factions.GetAt(i)->GetExplosion();
      if (name.empty())
        continue;
      if (name.find('\\') == std::string::npos)
        name = "\\Effects\\" + name;
      Scene(name, "Factions\\factions.txt");
    }
  }

  // The images the menu scripts set by a literal name.
  void ScriptImages()
  {
    static const std::regex kSetImage(R"re(set_image\(\s*"([A-Za-z0-9_\\]+)"\s*\))re");
    for (const auto& file : std::filesystem::directory_iterator(std::string(kData) + "Lube")) {
      if (file.path().extension() != ".lua")
        continue;
      std::ifstream in(file.path());
      std::stringstream text;
      text << in.rdbuf();
      const std::string source = text.str();
      for (auto it = std::sregex_iterator(source.begin(), source.end(), kSetImage); it != std::sregex_iterator(); ++it)
        Texture((*it)[1].str(), "Lube\\" + file.path().filename().string());
    }
  }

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
        line.erase(line.find_last_not_of(" \t\r") + 1);
        return line;
      }
    return boardFile + " [MAP_FILE]";
  }

  std::vector<CLintProblem> m_problems;
  std::set<std::string> m_scenes, m_textures;
};

} // namespace

std::vector<CLintProblem> LintAssets(const std::string& builtRoot)
{
  if (!std::filesystem::is_directory(std::filesystem::path(builtRoot) / "DATA_CORE"))
    return {{"missing asset", builtRoot + " holds no DATA_CORE folder"}};
  CWorkingFolder working(builtRoot);
  std::unique_ptr<XK::IOs> os(new XK::NullOs);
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
  XK::ApplicationInfo* info = xk_DataPath_GetInstance() ? xk_DataPath_GetInstance() : xk_DataPath_Construct();
  std::vector<CLintProblem> problems;
  if (!xk_DataPath_LoadApplicationInfo(kAppInfoFile, info))
    problems.push_back({"missing asset", std::string(kAppInfoFile) + " does not load"});
  else
    problems = CAssetLinter().Run();
  XK::xk_Engine_Shutdown(&settings);
  return problems;
}
