/*
 * Keeps two menu systems, one for the loading screen and one for the main menus, and lets
 * m_loadingShown decide which of them is drawn and whether the main one gets input. MakeSystem
 * builds both the same way, and each pointer stays null until its start method has run, so the
 * later calls test it first. Questions to the scripts go through CallBool, which leaves the
 * caller's preset answer alone when a call fails.
 */
#include "game/app/placeholder_front_end.h"

#include "game/app/halden.h"
#include "game/board/gfx.h"
#include "game/input/input.h"

#include "engine/foundation/log/log.h"
#include "engine/menu/lube.h"
#include "engine/menu/lube_fonts.h"
#include "engine/render/viewport.h"
#include "engine/script/lua_host.h"
#include "engine/script/script_lock.h"

#include <lua5.1/lua.hpp>

namespace {

constexpr int kCanvasWidth = 1280;
constexpr int kCanvasHeight = 720;
// The return screens' menus, by the application's return-screen number.
const char* ReturnScreenMenu(int screen)
{
  // Zero alone has a menu of its own; the -1 that OpenReturnScreen leaves behind would give main.
  return screen == 0 ? "press_start" : "main";
}

} // namespace

CPlaceholderFrontEnd::CPlaceholderFrontEnd(CHalden* application) : m_application(application) {}

CPlaceholderFrontEnd::~CPlaceholderFrontEnd()
{
  for (auto* system : {&m_loading, &m_main})
    if (*system)
      (*system)->Shutdown();
}

std::unique_ptr<XK::CLube> CPlaceholderFrontEnd::MakeSystem(const char* bootScript, int* code)
{
  auto system = std::make_unique<XK::CLube>(1, 0);
  system->Initialise();
  system->SetOwnerThread(0);
  // Until the profiles choose a main player, the menus answer every controller.
  system->SetActiveController(-1);
  system->SetScreenSize(kCanvasWidth, kCanvasHeight);
  if (CGFX* gfx = m_application->GetGFX()) {
    XK::Viewport* screens[] = {gfx->GetViewport()};
    system->SetViewports(screens, 1);
  }
  system->SetLanguageName(xk_Language_Code(m_application->GetLanguage()));
  // The scripts read the game's controls by their numbers ("CONTROL_FRONTEND_SELECT").
  if (XK::CInput* input = m_application->GetInput()) {
    // The index is the number the script sees, so an unnamed control is skipped without shifting
    // those after it. The globals are set before RunScript, so the boot script can already read
    // them.
    const char* const* names = input->GetNames();
    for (int i = 0; i < XK::CInput::kControlCount; ++i)
      if (names[i])
        system->SetGlobalInteger((std::string("CONTROL_") + names[i]).c_str(), i);
  }
  *code = system->RunScript(bootScript);
  // A failed script still yields a system: StartOnLoadingThread then leaves the loading screen
  // off, and StartOnDataThread hands the code to its caller.
  if (*code != 0)
    xk_Log_Printf("FRONTEND: [%s] failed to run\n", bootScript);
  return system;
}

void CPlaceholderFrontEnd::StartOnLoadingThread()
{
  XK::xk_Lube_SetFontPath(kFontFolder);
  int code = 0;
  m_loading = MakeSystem("loading_screen.lua", &code);
  if (code == 0 && m_loading->PushMenu("loading_screen"))
    m_loadingShown = true;
}

int CPlaceholderFrontEnd::StartOnDataThread()
{
  int code = 0;
  m_main = MakeSystem("menu_boot.lua", &code);
  return code;
}

void CPlaceholderFrontEnd::Update()
{
  if (m_loading && m_loadingShown)
    m_loading->Update();
  // The main menus go on updating behind the loading screen; only their drawing and input are held
  // back.
  if (m_main)
    m_main->Update();
}

void CPlaceholderFrontEnd::DrawUpdate()
{
  if (m_main && !m_loadingShown)
    m_main->Render();
  if (m_loading && m_loadingShown)
    m_loading->Render();
}

bool CPlaceholderFrontEnd::HandleMenuInput()
{
  if (m_loadingShown)
    return false;
  return m_main ? m_main->HandleInput() : false;
}

bool CPlaceholderFrontEnd::CallBool(XK::CLube* system, const char* name, bool* result)
{
  if (!system)
    return false;
  XK::ScriptLock lock;
  lua_State* L = system->GetMenuHost()->GetState().GetLuaState();
  const int top = lua_gettop(L);
  lua_getglobal(L, name);
  bool found = lua_isfunction(L, -1);
  if (found) {
    if (lua_pcall(L, 0, 1, 0) == 0) {
      *result = lua_toboolean(L, -1) != 0;
    } else {
      // An error raised inside the script counts as a miss, so *result keeps the caller's value.
      xk_Log_Printf("FRONTEND: [%s] %s\n", name, lua_tostring(L, -1));
      found = false;
    }
  }
  // Drops whatever the call left, be it a result, an error message or a value that is no function,
  // so the stack is as deep as before.
  lua_settop(L, top);
  if (!found) {
    std::lock_guard<std::mutex> missing(m_missingLock);
    // insert tells whether the name is new, so a question asked every frame logs this line once.
    if (m_missing.insert(name).second)
      xk_Log_Printf("FRONTEND: [%s] the menu scripts have no such function; going on without it\n", name);
  }
  return found;
}

std::set<std::string> CPlaceholderFrontEnd::GetReportedMissing() const
{
  std::lock_guard<std::mutex> lock(m_missingLock);
  return m_missing;
}

bool CPlaceholderFrontEnd::IsLoadingFinished()
{
  bool finished = true;
  CallBool(m_loading.get(), "get_is_loading_finished", &finished);
  return finished;
}

void CPlaceholderFrontEnd::ShowLoadingScreen()
{
  if (m_loading && !m_loadingShown && m_loading->PushMenu("loading_screen"))
    m_loadingShown = true;
}

void CPlaceholderFrontEnd::HideLoadingScreen()
{
  m_loadingShown = false;
}

bool CPlaceholderFrontEnd::IsLoadingScreenReady()
{
  bool ready = true;
  CallBool(m_loading.get(), "get_is_loading_screen_ready", &ready);
  return ready;
}

void CPlaceholderFrontEnd::ShowMessage(const char* textId)
{
  xk_Log_Printf("FRONTEND: message %s\n", textId);
}

void CPlaceholderFrontEnd::OpenReturnScreen()
{
  if (!m_main)
    return;
  const char* menu = ReturnScreenMenu(m_application->GetReturnScreen());
  if (!m_main->PushMenu(menu))
    xk_Log_Printf("FRONTEND: [%s] no such menu\n", menu);
  // Cleared even when the push failed, so that menu is not tried again; with no main system the
  // early return keeps the number.
  m_application->SetReturnScreen(-1);
}

void CPlaceholderFrontEnd::ReactivateMenuStacks()
{
  if (m_main)
    m_main->ReactivateStacks();
}

bool CPlaceholderFrontEnd::IsCapturingInput()
{
  return m_main && m_main->IsCapturing();
}

void CPlaceholderFrontEnd::CallMenuFunction(const char* name)
{
  bool ignored = false;
  CallBool(m_main.get(), name, &ignored);
}
