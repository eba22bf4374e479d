// The front end's start-up, per-frame steps, loading screen and menus.
#include "game/frontend/front_end.h"

#include "game/app/app_publish.h"
#include "game/state/app_state.h"
#include "game/sound/game_sound.h"
#include "game/app/halden.h"
#include "game/script/script_constants.h"
#include "game/script/script_publish.h"
#include "game/board/gfx.h"
#include "game/hud/gfx_dialog.h"
#include "game/hud/hud_app.h"
#include "game/frontend/front_end_callback.h"
#include "game/frontend/front_end_map.h"
#include "game/frontend/front_end_scene.h"
#include "game/frontend/leaderboards.h"
#include "game/input/input.h"
#include "game/net/network_game.h"

#include "engine/foundation/core/engine_state.h"
#include "engine/foundation/data/data_path.h"
#include "engine/foundation/time/clock.h"
#include "engine/foundation/log/log.h"
#include "engine/foundation/random/random.h"
#include "engine/images/image.h"
#include "engine/input/control_wrapper.h"
#include "engine/menu/handler_call.h"
#include "engine/menu/lube.h"
#include "engine/menu/lube_fonts.h"
#include "engine/menu/menu_stack.h"
#include "engine/menu/sound/sound_store.h"
#include "engine/render/draw2d/shapes.h"
#include "engine/render/movie/movie.h"
#include "engine/render/viewport.h"
#include "platform/online/local/local_online.h"
#include "engine/script/script_lock.h"

#include <string>

namespace {

// Baked fonts live beside the other data of every platform.
constexpr const char* kFontFolder = "DATA_CORE\\DATA_ALL_PLATFORMS\\Fonts";
// The menus' sounds: "default" and the language's folder below it, as the game's effects.
constexpr const char* kSoundFolder = "DATA_CORE\\DATA_ALL_PLATFORMS\\SOUNDS";
constexpr const char* kFrontEndMapFile = "frontend_map_properties_2.txt";

void PushText(IStack& stream, const void* text)
{
  stream.PushText(*static_cast<const xkText*>(text));
}

// The menu a return-menu code opens (codes 2 and 6 have work of their own).
const char* ReturnMenuName(int code)
{
  switch (code) {
  case 1:
    return "main";
  case 3:
    return "classic_new";
  case 4:
    return "multiplayer";
  default:
    return "press_start";
  }
}

void ReleaseImages(xkImage** images, int count)
{
  for (int i = 0; i < count; ++i) {
    if (images[i])
      xk_Image_Release(images[i]);
    images[i] = nullptr;
  }
}

} // namespace

CFrontEnd::CFrontEnd(CHalden* application) : m_application(application)
{
  XK::xk_MenuHandle_Init(&m_mainHandle);
  XK::xk_MenuHandle_Init(&m_loadingHandle);
  // The local online service has no overlay: its achievements page is the menus' own.
  XK::xk_Online_SetLocalPagePresenter([this](std::string_view page) {
    if (page != "Achievements" || !m_main)
      return false;
    CallMenuFunction("show_achievements_page");
    return true;
  });
}

CFrontEnd::~CFrontEnd()
{
  XK::xk_Online_SetLocalPagePresenter(nullptr);
  if (m_main)
    XK::xk_MenuHandle_SetMain(nullptr);
  ReleaseImages(m_logos, 3);
  ReleaseImages(m_hudImages, 2);
  // The menus' scripts hold the "game" object: the systems go first. A start-up that never
  // finished leaves the main system nobody's: it goes under the script lock.
  XK::ScriptLock lock;
  for (auto* system : {&m_main, &m_loading})
    if (*system)
      (*system)->Shutdown();
  m_main.reset();
  m_loading.reset();
  m_game.reset();
}

xkText CFrontEnd::LocalisedText(const char* textId)
{
  if (const xkText* text = GetLocalisedText(textId))
    return *text;
  xkText key(u"[");
  for (const char* c = textId; *c; ++c)
    key.push_back(char16_t(static_cast<unsigned char>(*c)));
  key.push_back(u']');
  return key;
}

bool CFrontEnd::IsAppLoading() const
{
  const int state = m_application->GetAppState();
  return state == kAppLoading || state == kAppWaitGameBuilt;
}

void CFrontEnd::SetUpSystem(XK::CLube& system)
{
  system.SetLanguageName(xk_Language_Code(m_application->GetLanguage()));
  system.SetPlatformName("PC");
  system.SetScreenSize(kCanvasWidth, kCanvasHeight);
  if (CGFX* gfx = m_application->GetGFX()) {
    XK::Viewport* screens[] = {gfx->GetViewport()};
    if (screens[0])
      system.SetViewports(screens, 1);
  }
  // The scripts read the game's controls by their numbers ("CONTROL_FRONTEND_SELECT").
  if (XK::CInput* input = m_application->GetInput()) {
    const char* const* names = input->GetNames();
    for (int i = 0; i < XK::CInput::kControlCount; ++i)
      if (names[i])
        system.SetGlobalInteger((std::string("CONTROL_") + names[i]).c_str(), i);
  }
}

void CFrontEnd::Start()
{
  if (!m_game)
    m_game = std::make_unique<CFrontEndCallBack>(this);
  if (!m_dialog) {
    m_dialog = std::make_unique<CGFX_Dialog>();
    m_dialog->SetGfx(m_application->GetGFX());
    m_hudApplication = std::make_unique<CHaldenHudApplication>(
        *m_application, [this](bool doContinue) { SetContinueCampaign(doContinue); });
    m_dialog->SetApplication(m_hudApplication.get());
  }
  m_main = std::make_unique<XK::CLube>(3, 0);
  XK::xk_MenuHandle_Attach(&m_mainHandle, m_main.get());
  XK::xk_MenuHandle_SetMain(&m_mainHandle);
  // Nobody's until the data thread has booted it (StartMenus).
  m_main->SetOwnerThread(0);

  m_loading = std::make_unique<XK::CLube>(1, 0);
  XK::xk_MenuHandle_Attach(&m_loadingHandle, m_loading.get());
  XK::xk_Lube_SetFontPath(kFontFolder);
  XK::xk_Lube_SetSoundPath(kSoundFolder);
  {
    XK::ScriptLock lock;
    SetScriptObject(*m_loading->GetLuaState(), "game", m_game.get());
  }
  SetUpSystem(*m_loading);
  RegisterLoadingScreenConstants(*m_loading);
  if (m_loading->RunScript("loading_screen.lua") != 0)
    xk_Log_Printf("FRONTEND: [loading_screen.lua] failed to run\n");
  // The loading screen shows from the first loading pass, which the frame thread draws: the
  // application tells it the front end is ready once this returns.
  if (m_loading->PushMenu("loading_screen"))
    m_loadingScreenShown = true;
  m_loading->GiveToThread(m_frameThread);

  for (int i = 0; i < 3; ++i)
    m_logos[i] = xk_Image_LoadByName(kLogoImages[i]);
}

int CFrontEnd::StartMenuSystem()
{
  const int code = StartMenus();
  // The frame thread updates the main system once the application leaves the loading states,
  // which it does after this returns.
  m_main->GiveToThread(m_frameThread);
  for (int i = 0; i < 2; ++i)
    m_hudImages[i] = xk_Image_LoadByName(kHudImages[i]);
  return code;
}

int CFrontEnd::StartMenus()
{
  if (!m_game)
    m_game = std::make_unique<CFrontEndCallBack>(this);
  if (!m_main) {
    m_main = std::make_unique<XK::CLube>(3, 0);
    XK::xk_MenuHandle_Attach(&m_mainHandle, m_main.get());
    XK::xk_MenuHandle_SetMain(&m_mainHandle);
  }
  const int code = BootMainSystem();
  PrepareScenes();
  return code;
}

int CFrontEnd::BootMainSystem()
{
  // The system is nobody's while it boots (Start made it), or this thread's (made here).
  XK::ScriptLock lock;
  SetUpSystem(*m_main);
  // Until a profile chooses its controller the menus answer every controller.
  m_main->SetActiveController(-1);
  {
    // The fixed order the menu scripts rely on: profiles, the front end's objects, network,
    // display settings, the session list and settings, then the constant tables.
    IStack& root = *m_main->GetLuaState();
    RegisterScriptClass<XK::CPlayerProfileManager>(root);
    RegisterScriptClass<XK::CPlayerProfile>(root);
    SetScriptObject(root, "profile", &m_application->GetProfileManager());
    SetScriptObject(root, "game", m_game.get());
    SetScriptObject(root, "dialog_sys", m_dialog.get());
    // The network game is made on the data thread before the menus boot; a program without
    // one (tests, tools) gives the scripts nil.
    RegisterScriptClass<CRemoteSession>(root);
    SetScriptObject(root, "network", CNetworkGame::GetInstance());
    xk_App_PublishScriptObjects(*m_application, *m_main);
  }
  const int code = m_main->RunScript("menu_boot.lua");
  if (code != 0)
    xk_Log_Printf("FRONTEND: [menu_boot.lua] failed to run\n");
  return code;
}

void CFrontEnd::PrepareScenes()
{
  LoadBackgroundScene();
  LoadFrontEndMap();
  m_frontEndReady = true;
}

// Both are made once; a file that is missing or refused leaves the menus over the plain
// background (the scene or map then holds nothing).
void CFrontEnd::LoadBackgroundScene()
{
  if (m_scene)
    return;
  m_scene = std::make_unique<CFrontEndScene>(m_application);
  m_scene->CreateCamera();
  m_scene->LoadProperties(CFrontEndScene::kPropertiesFile);
}

void CFrontEnd::LoadFrontEndMap()
{
  if (m_map)
    return;
  m_map = std::make_unique<CFrontEndMap>(m_application);
  m_map->SetGraphicsRoot();
  m_map->LoadSetup(ResolveDataPath(kFrontEndMapFile).c_str());
}

// Leaving the menus for a game: the scenes count as not prepared from here on, so the start
// screen state rebuilds the menus when the game is left. The map leaves with the scene: the
// board is drawn under the same scene root.
void CFrontEnd::UnloadBackgroundScene()
{
  if (m_scene)
    m_scene->Unload();
  HideFrontEndMap();
  m_frontEndReady = false;
}

void CFrontEnd::MoveBackgroundCamera(int position)
{
  if (m_scene)
    m_scene->MoveToPreset(position);
}

void CFrontEnd::ShowFrontEndMap()
{
  if (m_map)
    m_map->Show();
}

void CFrontEnd::HideFrontEndMap()
{
  if (m_map && m_map->IsShown())
    m_map->Hide();
}

void CFrontEnd::SetFrontEndMapIndex(int index)
{
  if (m_map)
    m_map->SetMapIndex(index);
}

std::string CFrontEnd::ResolveDataPath(const char* name)
{
  std::string found;
  XK::ApplicationInfo* info = xk_DataPath_GetInstance();
  if (info && xk_DataPath_FindData(info, found, name, xk_DataPath_AnyExists) != 0)
    return found;
  return name;
}

void CFrontEnd::Update()
{
  // The HUD rows follow the application's game: set while one runs, null once it is deleted.
  if (m_dialog) {
    m_dialog->SetGfx(m_application->GetGFX());
    m_dialog->SetGame(m_application->GetCurrentGame());
  }
  if (m_loadingImageReleaseWanted.exchange(false))
    m_application->ReleaseLoadingImage();
  if (!m_leaderboards) {
    m_leaderboards = std::make_unique<CLeaderboards>();
    m_leaderboards->Init();
  }
  m_leaderboards->PumpUploads();
  // While the leaderboard screen shows, its board follows the service's answers.
  if (m_leaderboardScreenActive)
    m_leaderboards->UpdateSelected();
  if (!IsAppLoading()) {
    RunDeferredCalls();
    XK::xk_MenuHandle_Update(&m_mainHandle);
  }
  XK::xk_MenuHandle_Update(&m_loadingHandle);
  if (m_scene)
    m_scene->Update(XK::xk_Time_FrameSeconds());
  if (XK::xk_Movie_GetStatus() == XK::kMovieStatusPlaying)
    XK::xk_Movie_ProcessEvents();
}

void CFrontEnd::Render()
{
  const bool loading = IsAppLoading();
  if (loading)
    m_blackout = false;
  if (loading || m_blackout)
    XK::xk_Draw2D_ColouredRect(0xFF000000, 0, 0.0f, 0.0f, 4000.0f, 3000.0f, nullptr, nullptr);
  if (!loading)
    XK::xk_MenuHandle_Render(&m_mainHandle);
  if (m_loadingScreenShown)
    XK::xk_MenuHandle_Render(&m_loadingHandle);
  if (m_map)
    m_map->Update(XK::xk_Time_FrameSeconds());
}

void CFrontEnd::UpdatePointerMode(XK::xkMenuHandle* handle)
{
  using XK::CInput;
  const auto repeats = [](int control) { return XK::xk_ControlWrapper_IsRepeating(control, -1) != 0; };
  const auto triggered = [](int control) { return XK::xk_ControlWrapper_IsTriggered(control, -1, nullptr) != 0; };
  if (m_keyboardCapture || repeats(CInput::KB_CONTROLS1) || repeats(CInput::KB_CONTROLS2))
    XK::xk_MenuHandle_SetControllerType(handle, XK::kControllerTypeKeyboard);
  else if (triggered(CInput::CONTROLLER_CONTROLS1) || triggered(CInput::CONTROLLER_CONTROLS2))
    XK::xk_MenuHandle_SetControllerType(handle, XK::kControllerTypeController);
  else if (triggered(CInput::MOUSE_CONTROLS))
    XK::xk_MenuHandle_SetControllerType(handle, XK::kControllerTypeMouse);
}

bool CFrontEnd::HandleInput()
{
  if (m_loadingScreenShown && XK::xk_MenuHandle_HasFocusMenu(&m_loadingHandle)) {
    UpdatePointerMode(&m_loadingHandle);
    if (XK::xk_MenuHandle_HandleInput(&m_loadingHandle))
      return true;
  }
  if (IsAppLoading() || CHalden::IsOverlayActive() || !XK::xk_MenuHandle_HasFocusMenu(&m_mainHandle))
    return false;
  UpdatePointerMode(&m_loadingHandle);
  UpdatePointerMode(&m_mainHandle);
  return XK::xk_MenuHandle_HandleInput(&m_mainHandle);
}

bool CFrontEnd::HasScriptFunction(XK::CLube* system, const char* function)
{
  if (!system || !system->GetMenuHost())
    return false;
  XK::ScriptLock lock;
  XK::LubeCallStream stream(*system->GetMenuHost());
  stream.GetGlobal(function);
  return stream.Size() > 0 && !stream.IsNil(-1);
}

bool CFrontEnd::CallScript(XK::CLube* system, const char* function, void (*push)(IStack&, const void*),
                           const void* context, bool* result)
{
  if (result)
    *result = false;
  if (!HasScriptFunction(system, function)) {
    std::lock_guard<std::mutex> missing(m_missingLock);
    if (m_missing.insert(function).second)
      xk_Log_Printf("FRONTEND: [%s] the menu scripts have no such function; going on without it\n", function);
    return false;
  }
  XK::ScriptLock lock;
  XK::LubeCallStream stream(*system->GetMenuHost());
  if (push)
    push(stream, context);
  const int results = stream.CallGlobalFunction(function);
  if (result && results > 0)
    stream.PeekBool(0, result);
  return true;
}

void CFrontEnd::CallMenuFunction(const char* name)
{
  // The shell names the function; it lives in whichever system's scripts define it
  // ("finished_actual_loading" belongs to the loading screen). Another thread cannot even ask
  // which: the call waits for the frame thread.
  if (OnFrameThread() && HasScriptFunction(m_loading.get(), name))
    CallScript(m_loading.get(), name);
  else
    OnMainThread({DeferredCall::Function, name});
}

void CFrontEnd::CallMenuFunctionHere(const char* name)
{
  CallScript(HasScriptFunction(m_loading.get(), name) ? m_loading.get() : m_main.get(), name);
}

void CFrontEnd::ReactivateMenuStacks()
{
  OnMainThread({DeferredCall::Reactivate, ""});
}

void CFrontEnd::CallMenuFunctionWith(const char* name, int argument)
{
  OnMainThread({DeferredCall::Function, name, true, argument});
}

void CFrontEnd::SetHudBody(const char* name)
{
  OnMainThread({DeferredCall::Body, name ? name : ""});
}

void CFrontEnd::SetAttackDialog(int maxAttackers, int maxDefenders, bool repeat)
{
  OnMainThread({DeferredCall::AttackDialog, "", repeat, maxAttackers, maxDefenders});
}

void CFrontEnd::SetMoveMax(int troops)
{
  OnMainThread({DeferredCall::MoveMax, "", false, troops});
}

void CFrontEnd::OpenMenu(const char* name)
{
  OnMainThread({DeferredCall::Menu, name});
}

void CFrontEnd::OnMainThread(DeferredCall call)
{
  if (!OnFrameThread()) {
    std::lock_guard<std::mutex> hold(m_deferredLock);
    m_deferred.push_back(std::move(call));
    return;
  }
  RunDeferredCalls();
  RunDeferredCall(call);
}

void CFrontEnd::RunDeferredCall(const DeferredCall& call)
{
  switch (call.kind) {
  case DeferredCall::Reactivate:
    ReactivateMenus();
    break;
  case DeferredCall::Menu:
    ShowMenu(call.name.c_str());
    break;
  case DeferredCall::Body:
    if (m_dialog)
      m_dialog->SetBody(call.name.c_str());
    break;
  case DeferredCall::AttackDialog:
    if (m_dialog)
      m_dialog->SetAttackDialog(call.argument, call.secondArgument, call.hasArgument);
    break;
  case DeferredCall::MoveMax:
    if (m_dialog)
      m_dialog->SetMoveMax(call.argument);
    break;
  case DeferredCall::Function:
    if (call.hasArgument)
      CallScript(m_main.get(), call.name.c_str(),
                 [](IStack& stream, const void* argument) { stream.PushS32(*static_cast<const int*>(argument)); },
                 &call.argument);
    else
      CallMenuFunctionHere(call.name.c_str());
    break;
  }
}

void CFrontEnd::RunDeferredCalls()
{
  std::vector<DeferredCall> calls;
  {
    std::lock_guard<std::mutex> hold(m_deferredLock);
    calls.swap(m_deferred);
  }
  for (const DeferredCall& call : calls)
    RunDeferredCall(call);
}

void CFrontEnd::ShowLoadingScreen()
{
  if (m_loadingScreenShown)
    return;
  m_loadingScreenContinue = false;
  m_loadingScreenShown = true;
  XK::xk_MenuHandle_ReactivateStacks(&m_loadingHandle);
  const CGameSession& session = m_application->GetGameSession();
  const int mission = session.careerMission + 1;
  const int map = session.mapIndex - 1;
  int picture = 0;
  if (mission > 0)
    picture = mission;
  else if (session.gameType == 2)
    picture = 0;
  else if (map > 0 && map < m_application->GetMapList().GetNumMaps())
    picture = m_application->GetMapList().GetMapEntry(map + 1)->loadingPicture;
  else
    picture = -xk_Random_Int(1, kRandomPictures);
  struct Arguments {
    int picture;
    bool career;
  } const arguments{picture, mission > 0};
  CallScript(m_loading.get(), "show_loading_screen", [](IStack& stream, const void* context) {
    const auto* a = static_cast<const Arguments*>(context);
    stream.PushS32(a->picture);
    stream.PushBool(a->career);
  }, &arguments);
}

void CFrontEnd::HideLoadingScreen()
{
  CallScript(m_loading.get(), "hide_loading_screen");
  if (XK::CSound* sound = m_application->GetSound())
    sound->PlayEffectOneShot(kHideLoadingSound);
  m_loadingScreenShown = false;
}

bool CFrontEnd::IsLoadingFinished()
{
  // A loading screen without the function cannot say it is finished: rather than wait for
  // good, the program goes on (the missing function is reported).
  bool finished = false;
  if (!CallScript(m_loading.get(), "get_is_loading_finished", nullptr, nullptr, &finished))
    return true;
  return finished;
}

bool CFrontEnd::IsLoadingScreenReady()
{
  // The loading screen gives way once its script said so through "loading_screen_continue",
  // or when it answers "get_is_loading_screen_ready"; a screen with neither does not hold
  // the game back.
  if (m_loadingScreenContinue)
    return true;
  bool ready = false;
  if (!CallScript(m_loading.get(), "get_is_loading_screen_ready", nullptr, nullptr, &ready))
    return true;
  return ready;
}

void CFrontEnd::ReturnToMenus()
{
  ReactivateMenus();
  PrepareScenes();
  ShowReturnMenu();
}

void CFrontEnd::RestartAtReturnScreen()
{
  ReactivateMenus();
  ShowReturnMenu();
}

void CFrontEnd::ShowMenu(const char* name)
{
  if (!XK::xk_MenuHandle_PushMenu(&m_mainHandle, name))
    xk_Log_Printf("FRONTEND: [%s] no such menu\n", name);
}

void CFrontEnd::ShowReturnMenu()
{
  if (HasScriptFunction(m_main.get(), "on_start"))
    CallScript(m_main.get(), "on_start");
  LoadBackgroundScene();
  m_scene->Load();
  // The map comes back with the scene, turned to the first board as the main menu turns it,
  // whichever screen the return opens (a lost mission's opens the campaign without the main menu).
  ShowFrontEndMap();
  SetFrontEndMapIndex(0);
  const int code = m_application->GetReturnScreen();
  switch (code) {
  case 2:
    if (m_chapterWon) {
      struct Arguments {
        bool first;
        int mission;
      } const arguments{m_chapterFirstCompletion, m_chapterMission + 1};
      CallScript(m_main.get(), "show_chapter_complete_screen", [](IStack& stream, const void* context) {
        const auto* a = static_cast<const Arguments*>(context);
        stream.PushBool(a->first);
        stream.PushS32(a->mission);
      }, &arguments);
      m_chapterWon = false;
      m_chapterFirstCompletion = false;
    } else {
      ShowMenu("career_new");
    }
    break;
  case 6:
    m_application->SetReloadCampaign(false);
    ShowMenu("reload_campaign");
    break;
  default:
    ShowMenu(ReturnMenuName(code));
    break;
  }
  m_application->SetReturnScreen(-1);
}

void CFrontEnd::ReactivateMenus()
{
  XK::xk_MenuHandle_ReactivateStacks(&m_mainHandle);
}

bool CFrontEnd::IsMessageActive()
{
  bool shown = false;
  if (m_main)
    CallScript(m_main.get(), "is_message_shown", nullptr, nullptr, &shown);
  return shown || IsMenuStackActive();
}

bool CFrontEnd::IsMenuStackActive()
{
  return m_main && m_main->IsDialogActive();
}

bool CFrontEnd::IsMenuCapturing()
{
  return m_main && m_main->IsCapturing();
}

void CFrontEnd::CloseMainMenus()
{
  if (!m_main)
    return;
  XK::ScriptLock lock;
  for (unsigned i = 0; i < m_main->GetScreenStackCount(); ++i)
    if (XK::CLubeMenuStack* stack = m_main->GetScreenStack(i))
      stack->PopAll();
  if (XK::CLubeMenuStack* dialogs = m_main->GetDialogStack())
    dialogs->PopAll();
}

void CFrontEnd::ShowPauseMenu()
{
  CallScript(m_main.get(), "pause_menu_on");
}

void CFrontEnd::PauseFromCode()
{
  if (m_application->GetAppState() != kAppInGame)
    return;
  m_application->SetAppState(kAppPaused);
  CallScript(m_main.get(), "pause_game_from_code");
  ShowPauseMenu();
}

void CFrontEnd::UnpauseFromCode()
{
  if (m_application->GetAppState() != kAppPaused)
    return;
  m_application->SetAppState(kAppInGame);
  CallScript(m_main.get(), "unpause");
}

void CFrontEnd::DestroyAllDialogs()
{
  if (!IsAppLoading())
    CallScript(m_main.get(), "destroy_all_dialogs");
}

bool CFrontEnd::HoldsBoardInput()
{
  return !IsAppLoading() && m_main && m_main->HoldsAllInput();
}

int CFrontEnd::GetHudDialogCount()
{
  return m_dialog ? m_dialog->GetDialogCount() : 0;
}

IFrontEnd::SavePromptAnswer CFrontEnd::AskSaveGamePrompt()
{
  // Scripts without the prompt let the game be left at once (the missing function is logged).
  if (!HasScriptFunction(m_main.get(), "dialog_save_game_prompt")) {
    CallScript(m_main.get(), "dialog_save_game_prompt");
    return SavePromptAnswer::NotSaved;
  }
  XK::ScriptLock lock;
  XK::LubeCallStream stream(*m_main->GetMenuHost());
  const char* answer = nullptr;
  if (stream.CallGlobalFunction("dialog_save_game_prompt") < 1 || !stream.PeekCString(0, &answer) || !answer)
    return SavePromptAnswer::Open;
  const std::string_view text = answer;
  return text == "saved"        ? SavePromptAnswer::Saved
         : text == "not_saved"  ? SavePromptAnswer::NotSaved
         : text == "unanswered" ? SavePromptAnswer::Unanswered
                                : SavePromptAnswer::Open;
}

void CFrontEnd::SetMainController(int controller)
{
  XK::xk_ControlWrapper_SetMainController(controller);
  SetMainPlayerIndex(controller);
}

void CFrontEnd::ShowMessage(const xkText& text)
{
  if (IsAppLoading()) {
    m_pendingMessage = text;
    return;
  }
  CallScript(m_main.get(), "make_dialog", &PushText, &text);
}

void CFrontEnd::ShowMessageById(const char* textId)
{
  ShowMessage(LocalisedText(textId));
}

void CFrontEnd::ShowMessageWithName(const char* textId, const char* name)
{
  xkText text = LocalisedText(textId);
  xkText who;
  xk_Text_FromString(&who, name ? name : "");
  xk_Text_ReplaceAll(&text, "%0", &who);
  ShowMessage(text);
}

void CFrontEnd::AskKeepNewSettings()
{
  if (IsAppLoading())
    return;
  CallScript(m_main.get(), "make_dialogue_keepnewsettings", [](IStack& stream, const void*) {
    stream.PushText(LocalisedText("KEEP_SETTINGS_QUESTION"));
    stream.PushText(LocalisedText("KEEP_SETTINGS_YES"));
    stream.PushText(LocalisedText("KEEP_SETTINGS_NO"));
  });
}

void CFrontEnd::ReleaseLogos()
{
  ReleaseImages(m_logos, 3);
}

void CFrontEnd::RequestLoadingImageRelease()
{
  if (XK::IsMainThread())
    m_application->ReleaseLoadingImage();
  else
    m_loadingImageReleaseWanted = true;
}
