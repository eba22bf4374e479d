// The program entry of tolmaran:
//   tolmaran [-window | -fullscreen] [-english | -french | -german | -spanish]
//            [-userdir DIR] [-datadir DIR] [-developer] [-inputscript FILE]
//            [-online_user N] [+connect_lobby LOBBY_ID]
// One copy runs per user data directory, which it locks (platform/os/instance_guard.h): a second
// start shows the already-running message, asks the first copy to raise its window and exits 0;
// a lock that cannot be had ends the start with 1, naming the lock file and why. The archive
// DATA_CORE.WAD in the data folder (the program's own folder unless -datadir names another) must
// be present and verify against the build's key; -developer lets loose files beside it be read
// as well. The input script (-inputscript) drives the program for whole-program tests
// (input_script.h).
// -online_user picks the user of an online backend that serves several (online_backend.h);
// +connect_lobby names a lobby to join once the program runs (an invitation).
//
// Exit status: 0 after a normal quit (SIGTERM and SIGINT ask for one from the start of main) or
// a second start; 1 when start-up fails (the message names what failed: no display, the user
// folder's lock, the online services, the archive...) or when the display goes away under the
// running program; 2 for a bad switch; 3 when the input script fails. The program ends within
// seconds of a quit or of losing its display in every state (program_end.h).

#include "game/app/already_running.h"
#include "game/app/app_engine.h"
#include "game/state/app_state.h"
#include "game/app/halden.h"
#include "game/app/input_script.h"
#include "game/app/input_script_points.h"
#include "game/app/program_end.h"
#include "game/app/start_steps.h"
#include "game/board/gfx.h"
#include "game/board/gfx_board_pc.h"
#include "game/board/gfx_in_game_camera.h"
#include "game/frontend/front_end.h"
#include "game/profiles/player_profile_manager.h"
#include "game/profiles/save_game_store.h"
#include "game/rules/decision.h"
#include "game/rules/game.h"
#include "game/rules/in_game_player.h"

#include "engine/foundation/files/user_dir.h"
#include "engine/foundation/files/wad.h"
#include "engine/foundation/log/log.h"
#include "engine/foundation/system/instance.h"
#include "engine/foundation/system/leak_check_options.h"
#include "engine/foundation/system/window.h"
#include "engine/foundation/time/clock.h"
#include "engine/input/input.h"
#include "engine/materials/effects/effect_hooks.h"
#include "engine/materials/material.h"
#include "engine/menu/parts/menu_parts.h"
#include "engine/physics/coll_model_models.h"
#include "engine/physics/dynamics/objects/dynamics.h"
#include "engine/physics/mesh_dents.h"
#include "engine/render/display.h"
#include "engine/render/draw2d/screen_fade.h"
#include "engine/render/postfx/postfx_hooks.h"
#include "engine/render/render_hooks.h"
#include "engine/render/text/text_hooks.h"
#include "engine/scene/lump.h"
#include "engine/scene/model/model_lumps.h"
#include "engine/scene/particles/particle_hooks.h"
#include "engine/sound/sound_hooks.h"
#include "engine/startup/build_settings.h"
#include "engine/startup/engine_settings.h"
#include "engine/startup/frame.h"
#include "engine/startup/startup.h"
#include "platform/devices/sdl/sdl_devices.h"
#include "platform/online/online_backend.h"
#include "platform/online/online_host.h"
#include "platform/online/online_startup.h"
#include "platform/os/sdl/sdl_os.h"
#include "platform/os/settings_store.h"
#include "platform/os/stop_signals.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <algorithm>
#include <string>

namespace {

// The front end's "save" and "save_and_quit" write the application's saved-game record.
class CApplicationGameSaver final : public IGameSaver {
public:
  explicit CApplicationGameSaver(CHalden& app) : m_app(app) {}
  bool CanSaveGame() override { return m_app.CanSaveGame(); }
  bool SaveGame(int slot) override { return m_app.WriteSaveRecord(slot); }

private:
  CHalden& m_app;
};

constexpr char kTitle[] = "Tolmaran";
constexpr char kArchiveName[] = "DATA_CORE";
constexpr char kArchive[] = "DATA_CORE.WAD";
// The product's store application id, given to the online services.
constexpr uint32_t kAppId = CHalden::kAppId;
constexpr int kExitStartFailed = 1;
constexpr int kExitDisplayLost = 1;
constexpr int kExitBadSwitch = 2;
constexpr int kExitScriptFailed = 3;
// From the display's going away, the time the program has to end its own way: the close grace a
// network game's leave may take (ten seconds), the workers' stop (five) and the shut-down.
constexpr uint32_t kDisplayLossEndMs = 20000;

struct Options {
  std::string commandLine;
  std::string userDir;
  std::string dataDir;
  std::string inputScript;
  bool developer = false;
};

bool ParseOptions(int argc, char** argv, Options* out)
{
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](std::string* into) {
      if (i + 1 >= argc)
        return false;
      *into = argv[++i];
      return true;
    };
    if (arg == "-userdir") {
      if (!value(&out->userDir))
        return false;
    } else if (arg == "-datadir") {
      if (!value(&out->dataDir))
        return false;
    } else if (arg == "-inputscript") {
      if (!value(&out->inputScript))
        return false;
    } else if (arg == "-developer") {
      out->developer = true;
    } else if (arg == "-online_user" || arg == "+connect_lobby") {
      // Read by the online services' start-up; checked here, so that a bad value stops the
      // program with its reason instead of being dropped.
      std::string text;
      if (!value(&text)) {
        std::fprintf(stderr, "tolmaran: %s needs a value\n", arg.c_str());
        return false;
      }
      const std::string line = arg + " " + text;
      const bool valid = arg == "-online_user" ? XK::xk_Online_ParseUserSwitch(line.c_str()) : xk_Steam_LobbyIdFromText(text) != 0;
      if (!valid) {
        std::fprintf(stderr, "tolmaran: %s %s: %s\n", arg.c_str(), text.c_str(),
                     arg == "-online_user" ? "not a user number (1 to 1000000)" : "not a lobby id");
        return false;
      }
      out->commandLine += (out->commandLine.empty() ? "" : " ") + line;
    } else if (arg == "-window" || arg == "-fullscreen" || arg == "-english" || arg == "-french" || arg == "-german" ||
               arg == "-spanish") {
      out->commandLine += (out->commandLine.empty() ? "" : " ") + arg;
    } else {
      std::fprintf(stderr, "tolmaran: unknown switch %s\n", arg.c_str());
      return false;
    }
  }
  return true;
}

std::string ProgramFolder(const char* argv0)
{
  std::error_code error;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error)
    self = std::filesystem::absolute(argv0, error);
  return self.parent_path().string();
}

void InstallEngineHooks()
{
  XK::xk_Render_InstallEngineHooks();
  XK::xk_Text_InstallEngineHooks();
  XK::xk_Fade_InstallEngineHooks();
  CFrontEnd::InstallEngineHooks();
  XK::xk_PostFX_InstallEngineHooks();
  XK::xk_Effects_InstallEngineHooks();
  XK::xk_Materials_InstallEngineHooks();
  XK::xk_Models_InstallEngineHooks();
  xk_Particles_InstallEngineHooks();
  XK::xk_Sound_InstallEngineHooks();
  xk_Dynamics_InstallEngineHooks();
  xk_Physics_InstallModelCollisionAccess();
  XK::xk_Dents_InstallEngineHooks();
  XK::xk_MenuParts_Install();
}

// Starts the archive layer on the data folder (the current folder). The archive must be there
// and verify: a damaged or changed archive stops start-up here, naming it, instead of the
// layer quietly falling back to loose files. The archive is verified once, by its mount.
bool MountArchive(const std::string& folder, bool developer, std::string* failure)
{
  if (!std::filesystem::exists(std::filesystem::path(folder) / kArchive)) {
    *failure = std::string(kArchive) + " is missing from " + folder;
    return false;
  }
  xk_WAD_Init(nullptr, "WADPROF.TXT", developer, !developer, false);
  if (!xk_WAD_Mount(kArchiveName)) {
    *failure = std::string(kArchive) + " in " + folder + " failed verification: it is damaged or has been changed";
    return false;
  }
  return true;
}

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer build only: the GL library unloads its display driver (".../dri/*_dri.so") when
// the display closes, before the leak checker reports at exit. The driver's blocks then lose the
// module data that still points at them and show as leaks of an unknown module, which no
// library-name suppression can match. Marking the loaded drivers never-unloaded keeps them
// reachable, as they are in a running program; the release program lets the driver go.
void KeepDisplayDriversLoaded()
{
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) {
        const std::string name = info->dlpi_name ? info->dlpi_name : "";
        if (name.find("/dri/") != std::string::npos && name.ends_with("_dri.so"))
          dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        return 0;
      },
      nullptr);
}
#else
void KeepDisplayDriversLoaded() {}
#endif

// The exit status once the application is shut down: a display that went away under the
// running program ends it with 1, said on standard error.
int EndingStatus(const XK::IOs& os, int exitCode)
{
  if (!os.IsDisplayLost())
    return exitCode;
  std::fprintf(stderr, "tolmaran: the display went away; the program has ended\n");
  return kExitDisplayLost;
}

} // namespace

#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options() { return XK::kLeakCheckOptions; }
#endif

int main(int argc, char** argv)
{
  // First of all: a stop signal ends the program with 0 from here on, as it does later (the
  // layer's stop request becomes a Quit once the window's events are read), never by the signal.
  XK::xk_Os_InstallStopSignals();
  CStartSteps start;
  start.Step("the program's own code begins");
  Options options;
  if (!ParseOptions(argc, argv, &options))
    return kExitBadSwitch;
  if (!options.userDir.empty())
    xk_UserDir_Set(options.userDir.c_str());
  const std::string dataDir = options.dataDir.empty() ? ProgramFolder(argv[0]) : options.dataDir;
  const bool scripted = !options.inputScript.empty();

  std::vector<InputScriptCommand> commands;
  if (scripted) {
    std::ifstream in(options.inputScript, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::string error;
    if (!in.is_open() || !xk_InputScript_Parse(text, &commands, &error)) {
      std::fprintf(stderr, "tolmaran: input script %s: %s\n", options.inputScript.c_str(),
                   in.is_open() ? error.c_str() : "cannot be read");
      return kExitBadSwitch;
    }
  }

  // Every box is printed on stderr too; under a script nobody is there to close one, so each
  // is taken as closed with OK. SIGTERM and SIGINT end the program, a box included.
  start.Step("the switches and the input script are read");
  std::unique_ptr<XK::IOs> os = XK::xk_Os_CreateSdl();
  os->AnswerMessageBoxes(scripted);
  if (const std::string failure = os->DisplayFailure(); !failure.empty()) {
    os->ShowMessageBox("ERROR", std::string(kTitle) + " cannot start: " + failure, XK::OsMessageKind::Error);
    return kExitStartFailed;
  }
  start.Step("the display is open");
  // The program moves to its data folder later: the user folder is resolved first, so a relative
  // one (from the switch or TOLMARAN_USER_DIR) is taken from the folder it was started in.
  const std::filesystem::path userDir = xk_UserDir_Get();
  if (std::error_code error; !std::filesystem::is_directory(userDir, error)) {
    os->ShowMessageBox("ERROR", std::string(kTitle) + " cannot start: the user folder " + userDir.string() +
                                    (std::filesystem::exists(userDir, error) ? " is not a folder" : " cannot be made"),
                       XK::OsMessageKind::Error);
    return kExitStartFailed;
  }
  if (XK::xk_App_OpenInstanceMutex(kTitle, userDir)) {
    ShowAlreadyRunningMessage(*os, kTitle);
    XK::xk_App_ActivateExistingWindow(kTitle, userDir);
    return 0;
  }
  // Without the lock a second copy could run on the same files: the start ends here.
  if (const std::string& problem = XK::xk_App_InstanceMutexProblem(); !problem.empty()) {
    os->ShowMessageBox("ERROR", std::string(kTitle) + " cannot start: the user folder's lock file " + problem, XK::OsMessageKind::Error);
    return kExitStartFailed;
  }
  // This copy owns the user folder, and with it the log: its first lines are the steps so far.
  start.Step("the user folder is locked");
  start.OpenLog();

  if (::chdir(dataDir.c_str()) != 0) {
    os->ShowMessageBox("ERROR", "The data folder " + dataDir + " cannot be opened", XK::OsMessageKind::Error);
    return kExitStartFailed;
  }
  auto devices = std::make_unique<CScriptedDevices>(XK::xk_Devices_CreateSdl());
  if (std::any_of(commands.begin(), commands.end(), [](const InputScriptCommand& c) { return c.kind == InputScriptCommand::Pad; }))
    devices->PlugPad();
  start.Step("the input devices are made");
  // The online services start before the engine; their result decides in the application's
  // initialisation whether the program may go on. They log into the engine's log and keep their
  // files in the user folder.
  XK::xk_Online_SetLogSink([](const char* line) { xk_Log_Printf("%s", line); });
  XK::xk_Online_SetUserFolder(userDir);
  XK::xk_Online_SetCloudFileNames(
      [](std::string_view name) { return XK::xk_SaveGame_IsStoreFileName(name, XK::CPlayerProfileManager::kProfileCount); });
  const std::string onlineLine = options.commandLine;
  const int onlineResult = xk_Steam_Startup(kAppId, onlineLine.c_str());
  start.Step("the online services have started");

  InstallEngineHooks();
  XK::EngineSettings settings;
  settings.applicationName = kTitle;
  settings.dataFolderName = "DATA_CORE";
  settings.os = os.get();
  settings.frameRateMode = XK::kFrameRateFixed;
  settings.frameRate = 60.0f;
  settings.displayWidth = 1280;
  settings.displayHeight = 720;
  settings.startupCallback = [] { return false; };
  XK::xk_TestGameBuildSettings();
  // Start-up failing before the application runs: the online services (which the application
  // would have shut down) stop before the engine, so nothing of theirs outlives its allocator.
  const auto failStart = [&](const std::string& text) {
    os->ShowMessageBox("ERROR", text, XK::OsMessageKind::Error);
    xk_Steam_Shutdown();
    CHalden::ShutdownEngine(&settings);
    return kExitStartFailed;
  };
  if (const int code = XK::xk_Engine_Start(&settings); code != 0)
    return failStart("The engine failed to start (code " + std::to_string(code) + ")");
  start.Step("the engine has started");
  KeepDisplayDriversLoaded();
  std::string failure;
  if (!MountArchive(dataDir, options.developer, &failure))
    return failStart(failure);
  start.Step("the archive is mounted");
  XK::xk_Window_SetKeepRunning(true);
  devices->SetWindow(os->NativeWindow());
  XK::xk_Input_SetDevices(devices.get());
  const XK::xkDisplay& display = XK::xk_Display();
  XK::xk_Input_SetBackBufferSize(display.renderWidth, display.renderHeight);
  XK::xk_Input_Initialise();

  int exitCode = 0;
  {
    // A display that went away gives the program a bounded time to end its own way (the loop's
    // end, a network game's leave in the close grace, the workers' stop, the shut-down).
    const CDisplayLossDeadline lossDeadline([&os] { return os->IsDisplayLost(); }, kDisplayLossEndMs, kExitDisplayLost);
    CEngineAppPlatform platform;
    CHaldenHooks hooks = xk_App_ProgramHooks(XK::SettingsStore::DefaultFile("tolmaran").string());
    // Declared before the application, so it outlives the front end that saves through it.
    std::unique_ptr<CApplicationGameSaver> saver;
    CFrontEnd* frontEndMade = nullptr;  // owned by the application
    hooks.createFrontEnd = [&saver, &frontEndMade](CHalden& app) -> std::unique_ptr<IFrontEnd> {
      saver = std::make_unique<CApplicationGameSaver>(app);
      auto frontEnd = std::make_unique<CFrontEnd>(&app);
      frontEnd->SetGameSaver(saver.get());
      frontEndMade = frontEnd.get();
      return frontEnd;
    };
    auto app = std::make_unique<CHalden>(&platform, std::move(hooks));
    std::unique_ptr<CInputScript> script;
    if (scripted) {
      CInputScript::Host host;
      host.appState = [&app] { return app->GetAppState(); };
      host.humanTurn = [&app] {
        const CGame* game = app->GetCurrentGame();
        const CInGamePlayer* player = game ? game->GetCurrentPlayer() : nullptr;
        return app->GetAppState() == kAppInGame && player && player->IsLocalHuman() && app->CanSaveGame();
      };
      host.milliseconds = [&platform] { return platform.Milliseconds(); };
      host.setAppState = [&app](int state) { app->SetAppState(state); };
      host.writeShot = [](const std::string& path) { return XK::xk_Render_WriteScreenshot(path) == 0; };
      host.windowButton = [](int button, bool down) {
        XK::OsEvent event;
        event.type = down ? XK::OsEventType::MouseButtonDown : XK::OsEventType::MouseButtonUp;
        event.button = button;
        XK::xk_Window_HandleEvent(event);
      };
      // A player clicks the part of a country that the HUD's entries leave uncovered.
      host.countryPoint = [&app, &frontEndMade](int continent, int country, int* x, int* y) {
        CGFX* gfx = app->GetGFX();
        const auto covered = [&frontEndMade](int px, int py) {
          return frontEndMade && xk_InputScript_MenuCovers(frontEndMade->GetMainSystem(), px, py);
        };
        return app->GetCurrentGame() && gfx && xk_InputScript_CountryPoint(gfx->GetBoard(), continent, country, x, y, covered);
      };
      host.chooseCountry = [&app, &frontEndMade](const std::string& role, int* continent, int* country) {
        CGame* game = app->GetCurrentGame();
        CGFX* gfx = app->GetGFX();
        CGFX_Board_PC* board = gfx ? gfx->GetBoard() : nullptr;
        if (role == "own_west") {
          // The player's country drawn furthest west, where the view's edge is.
          const CInGamePlayer* player = game ? game->GetCurrentPlayer() : nullptr;
          const auto covered = [&frontEndMade](int px, int py) {
            return frontEndMade && xk_InputScript_MenuCovers(frontEndMade->GetMainSystem(), px, py);
          };
          int west = 1 << 30;
          for (int c = 0; player && board && c < game->GetBoard().GetNumContinents(); ++c)
            for (int k = 0; k < game->GetBoard().GetContinent(c).GetNumCountries(); ++k) {
              int x = 0, y = 0;
              if (game->GetBoard().GetCountry(c, k).GetOwner() == player->GetIndex() &&
                  xk_InputScript_CountryPoint(board, c, k, &x, &y, covered) && x < west) {
                west = x;
                *continent = c;
                *country = k;
              }
            }
          return west < (1 << 30);
        }
        const CCountry* selected = board ? board->GetSelectedCountry() : nullptr;
        const auto shown = [board](const CCountry& c) { return xk_InputScript_CountryOnScreen(board, c.GetRef().continent, c.GetRef().country); };
        return game && xk_InputScript_ChooseCountry(*game, selected, role, continent, country, shown);
      };
      host.chooseCountryFrom = [&app](const std::string& role, int fromContinent, int fromCountry, int* continent, int* country) {
        CGame* game = app->GetCurrentGame();
        CGFX* gfx = app->GetGFX();
        CGFX_Board_PC* board = gfx ? gfx->GetBoard() : nullptr;
        const CCountry* from = game ? game->GetBoard().FindCountry({fromContinent, fromCountry}) : nullptr;
        const auto shown = [board](const CCountry& c) { return xk_InputScript_CountryOnScreen(board, c.GetRef().continent, c.GetRef().country); };
        return from && xk_InputScript_ChooseCountry(*game, from, role, continent, country, shown);
      };
      host.selectedCountry = [&app](int* continent, int* country) {
        CGFX* gfx = app->GetGFX();
        const CCountry* selected = app->GetCurrentGame() && gfx && gfx->GetBoard() ? gfx->GetBoard()->GetSelectedCountry() : nullptr;
        if (!selected)
          return false;
        *continent = selected->GetRef().continent;
        *country = selected->GetRef().country;
        return true;
      };
      host.rowPoint = [&frontEndMade](const std::string& screen, int row, int* x, int* y) {
        return frontEndMade && xk_InputScript_RowPoint(frontEndMade->GetMainSystem(), screen, row, x, y);
      };
      host.rowReport = [&frontEndMade](const std::string& screen, int row, std::string* report) {
        return frontEndMade && xk_InputScript_RowReport(frontEndMade->GetMainSystem(), screen, row, report);
      };
      host.rowReady = [&frontEndMade](const std::string& screen, int row) {
        return frontEndMade && xk_InputScript_RowReady(frontEndMade->GetMainSystem(), screen, row);
      };
      host.setPacing = [&app](float scale) { app->SetPacingScale(scale); };
      host.drawsSeeded = [&app] { app->SetDealScripted(); };
      host.humanTurnState = [&app] {
        const CGame* game = app->GetCurrentGame();
        const CInGamePlayer* player = game ? game->GetCurrentPlayer() : nullptr;
        return app->GetAppState() == kAppInGame && player && player->IsLocalHuman() ? int(player->GetTurnState()) : -1;
      };
      host.troopsToPlace = [&app] {
        const CGame* game = app->GetCurrentGame();
        const CInGamePlayer* player = game ? game->GetCurrentPlayer() : nullptr;
        return player ? player->GetReinforcements() : 0;
      };
      host.currentPlayer = [&app] {
        const CGame* game = app->GetCurrentGame();
        const CInGamePlayer* player = game ? game->GetCurrentPlayer() : nullptr;
        return player ? player->GetIndex() : -1;
      };
      host.pace = [&app] { return app->GetSpeedMultiplier(); };
      host.pointer = [](int* x, int* y) {
        const XK::InputDevice* mouse = XK::xk_Input_GetMouse();
        if (!mouse)
          return false;
        *x = mouse->posX;
        *y = mouse->posY;
        return true;
      };
      host.labelsDrawn = [&app] {
        CGFX* gfx = app->GetGFX();
        const CGFX_Board_PC* board = gfx ? gfx->GetBoard() : nullptr;
        return board ? board->labelsDrawn : 0;
      };
      host.labelPoints = [&app] {
        CGFX* gfx = app->GetGFX();
        const CGFX_Board_PC* board = gfx ? gfx->GetBoard() : nullptr;
        const CGame* game = app->GetCurrentGame();
        std::string lines;
        for (const CGFX_Board_PC::LabelPoint& point : board ? board->labelPoints : std::vector<CGFX_Board_PC::LabelPoint>{}) {
          const CCountry* country = game ? game->GetBoard().FindCountry({point.continent, point.country}) : nullptr;
          lines += "label " + std::to_string(point.continent) + " " + std::to_string(point.country) + " " +
                   std::to_string(int(point.x)) + " " + std::to_string(int(point.y)) + " " +
                   std::to_string(country ? country->GetOwner() : -1) + "\n";
        }
        return lines;
      };
      host.troopLines = [&app] {
        const CGame* game = app->GetCurrentGame();
        std::string lines;
        const CBoard* board = game ? &game->GetBoard() : nullptr;
        if (const CGame_DecisionAttack* attack = game ? game->GetCurrentAttack() : nullptr)
          lines += "attack " + std::to_string(attack->GetFrom().continent) + " " + std::to_string(attack->GetFrom().country) + " " +
                   std::to_string(attack->GetTo().continent) + " " + std::to_string(attack->GetTo().country) + "\n";
        const CInGamePlayer* mover = game ? game->GetCurrentPlayer() : nullptr;
        if (const CGame_DecisionMove* move = mover ? mover->GetPendingMove() : nullptr)
          lines += "move " + std::to_string(move->GetFrom().continent) + " " + std::to_string(move->GetFrom().country) + " " +
                   std::to_string(move->GetTo().continent) + " " + std::to_string(move->GetTo().country) + "\n";
        for (int c = 0; board && c < board->GetNumContinents(); ++c)
          for (int k = 0; k < board->GetContinent(c).GetNumCountries(); ++k) {
            const CCountry& country = board->GetCountry(c, k);
            lines += "troops " + std::to_string(c) + " " + std::to_string(k) + " " + std::to_string(country.GetTroops()) + " " +
                     std::to_string(country.GetTroops() + country.GetTemporaryTroops()) + "\n";
          }
        return lines;
      };
      host.boardViewLines = [&app] {
        CGFX* gfx = app->GetGFX();
        CGFX_Board_PC* board = app->GetCurrentGame() && gfx ? gfx->GetBoard() : nullptr;
        return board ? xk_InputScript_BoardViewLines(*board) : std::string();
      };
      host.cameraPosition = [&app] {
        CGFX* gfx = app->GetGFX();
        const CGFX_Board_PC* board = gfx ? gfx->GetBoard() : nullptr;
        const CGFX_InGameCamera* camera = board ? board->GetCamera() : nullptr;
        if (!camera)
          return std::array<float, 3>{};
        // Where the view is drawn from: the opening sweep drifts the camera's scene node alone.
        const XK::Lump* lump = camera->GetCameraLump();
        const auto position = lump ? lump->local.t : camera->GetPosition();
        return std::array<float, 3>{position.x, position.y, position.z};
      };
      host.cameraState = [&app] {
        CGFX* gfx = app->GetGFX();
        const CGFX_Board_PC* board = gfx ? gfx->GetBoard() : nullptr;
        return board ? board->GetCameraState() : -1;
      };
      host.cameraSettled = [&app] {
        CGFX* gfx = app->GetGFX();
        CGFX_Board_PC* board = gfx ? gfx->GetBoard() : nullptr;
        const CGFX_InGameCamera* camera = board ? board->GetCamera() : nullptr;
        return camera && board->IsOpeningSweepDone() && board->GetCameraState() == kCameraStateResting && camera->GetProgress() == 1.0f;
      };
      host.cameraFlightPending = [&app] {
        CGFX* gfx = app->GetGFX();
        const CGFX_Board_PC* board = gfx ? gfx->GetBoard() : nullptr;
        return board && board->IsAttackFramingPending();
      };
      host.diceRolling = [&app] {
        CGFX* gfx = app->GetGFX();
        const CGFX_Board_PC* board = gfx ? gfx->GetBoard() : nullptr;
        return board && board->GetDiceStep() != 0;
      };
      host.focusScreen = [&frontEndMade] { return frontEndMade ? xk_InputScript_FocusScreen(frontEndMade->GetMainSystem()) : std::string(); };
      host.actionSource = [&app] {
        CGFX* gfx = app->GetGFX();
        const CGFX_Board_PC* board = gfx ? gfx->GetBoard() : nullptr;
        return board && (board->IsAttackSelect() || board->IsMoveSelect());
      };
      host.zoomedIn = [&app] {
        CGFX* gfx = app->GetGFX();
        const CGFX_Board_PC* board = gfx ? gfx->GetBoard() : nullptr;
        return board && !board->IsZoomedOut();
      };
      script = std::make_unique<CInputScript>(std::move(commands), devices.get(), std::move(host));
      platform.SetAfterRender([&] {
        if (!script->Step() && exitCode == 0) {
          std::fprintf(stderr, "tolmaran: input script: %s\n", script->Failure().c_str());
          exitCode = kExitScriptFailed;
          app->Quit();
        }
      });
    }
    start.Step("the application is made");
    if (app->Init(options.commandLine.c_str(), onlineResult) == 0 && !app->HasFatal()) {
      start.Step("the application is initialised: its first frame follows");
      app->Run();
    }
    const bool shutDown = app->Shutdown();
    if (app->HasFatal()) {
      os->ShowMessageBox("ERROR", app->GetFatalMessage(), XK::OsMessageKind::Error);
      exitCode = kExitStartFailed;
    }
    if (!shutDown) {
      // A worker did not stop: it waits for ever for a display that went away (or is stuck
      // otherwise) and still uses the device, the render lock and what it builds. Destroying
      // the application or shutting the engine down would free them under it or wait for it for
      // ever, so the program ends here without running a destructor (program_end.h). Nothing is
      // left unkept: a worker runs only while the program loads or builds a game, when no game
      // result waits to be kept, and every file is written whole as it changes.
      exitCode = EndingStatus(*os, exitCode);
      xk_App_EndWithoutTeardown(exitCode);
    }
    platform.SetAfterRender(nullptr);
    app.reset();
  }
  // What was saved stays saved: the program left its loop and shut down as after a quit.
  exitCode = EndingStatus(*os, exitCode);
  std::printf("tolmaran: window raised %d times\n", XK::xk_Window_GetState().raiseRequests);
  std::printf("tolmaran: frames %u\n", XK::xk_Frame_Counter());
  CHalden::ShutdownEngine(&settings);
  XK::xk_App_ReleaseInstanceMutex();
  std::printf("tolmaran: ended with %d\n", exitCode);
  return exitCode;
}
