// The application's initialisation on the started engine, its language choice, the fatal
// start message and the loading screen.
#include "game/app/halden.h"

#include "game/app/app_platform.h"
#include "game/state/front_end.h"
#include "game/settings/game_config_file.h"
#include "game/app/window_icon.h"
#include "game/board/gfx.h"

#include "engine/console/mini_console.h"
#include "engine/foundation/data/data_path.h"
#include "engine/foundation/data/text_table.h"
#include "engine/foundation/files/user_dir.h"
#include "engine/foundation/files/wad.h"
#include "engine/foundation/log/log.h"
#include "engine/foundation/system/language.h"
#include "engine/images/image.h"
#include "engine/materials/pass_apply.h"
#include "engine/render/display.h"
#include "engine/render/draw2d/screen_fade.h"
#include "engine/render/draw2d/shapes.h"
#include "engine/render/viewport.h"
#include "engine/startup/startup.h"
#include "platform/online/online_host.h"
#include "platform/online/online_startup.h"
#include "platform/os/os.h"

#include <cstdlib>
#include <string>

namespace {

constexpr const char* kAppInfoFile = "Data_Core\\Data_PC\\AppInfoFile_Default";
constexpr const char* kTextFolder = "DATA_CORE\\DATA_ALL_PLATFORMS\\text";
// The start-up fade is white: it multiplies the frame by white, so it shows nothing and ends
// whatever fade was left running.
constexpr uint32_t kStartFadeColour = 0xFFFFFFFF;
// The status of a start the online services refused: a failed start, as the program's others.
constexpr int kFatalStartExitCode = 1;
constexpr const char* kLogoImage = "\\textures\\Lube\\frontend\\Pellor_logo";

std::string ToUtf8(const xkText* text)
{
  std::string out;
  if (text)
    xk_Text_ToUtf8(*text, &out);
  return out;
}

} // namespace

void CHalden::InitialiseFileSystem()
{
  // The archive was opened and verified by the program entry; the layer serves only archive
  // entries unless the developer switch asked for loose content.
  XK::ApplicationInfo* info = xk_DataPath_GetInstance();
  if (info && xk_DataPath_LoadApplicationInfo(kAppInfoFile, info))
    xk_DataPath_MountWads("DATA_CORE", info);
  else
    xk_Log_Printf("APP: [%s] cannot be read; the built-in data paths stay\n", kAppInfoFile);
  xk_WAD_SetListWadOnly(true);
}

void CHalden::SelectLanguage(const char* commandLine)
{
  uint32_t setting = 0;
  const bool hasSetting = m_hooks.readLanguageSetting && m_hooks.readLanguageSetting(&setting);
  m_language = ChooseLanguage(commandLine, setting, hasSetting);
  XK::xk_Language_Set(m_language);
  if (xk_TextTable_Current())
    xk_Text_SetLanguage(m_language);
}

uint32_t CHalden::LanguageSettingOf(int language)
{
  return language >= 4 && language <= 6 ? uint32_t(language - 3) : 0u;
}

void CHalden::ChangeLanguage(int language)
{
  if (language < 3 || language > 6 || language == m_language)
    return;
  m_language = language;
  XK::xk_Language_Set(m_language);
  if (xk_TextTable_Current())
    xk_Text_SetLanguage(m_language);
  if (!m_hooks.writeLanguageSetting || !m_hooks.writeLanguageSetting(LanguageSettingOf(m_language)))
    xk_Log_Printf("APP: the language %d cannot be kept for the next start\n", m_language);
}

int CHalden::Init(const char* commandLine, int onlineResult)
{
  m_firstPass.store(false);
  static XK::CMiniConsoleServer* s_miniConsole = new XK::CMiniConsoleServer();
  (void)s_miniConsole;
  InitialiseFileSystem();
  static XK::TextTable s_textTable;
  xk_TextTable_Construct(&s_textTable);
  xk_TextTable_AddFile(kTextFolder);
  SelectLanguage(commandLine);
  // The window system's modes when the engine has an OS layer; the display layer's otherwise.
  if (XK::IOs* os = XK::xk_Engine_Os())
    m_displayModes = xk_GameConfig_OsDisplayModes(os);
  m_config = std::make_unique<CGameConfigFile>(m_displayModes ? m_displayModes.get()
                                                              : xk_GameConfig_EngineDisplayModes());
  m_config->SetDefaults();
  m_config->Read(xk_UserDir_File(CGameConfigFile::kFileName));
  if (onlineResult != 0)
    ShowFatalError(true, onlineResult);
  // The player's region as the online services place them (16 when they cannot tell).
  xk_Log_Printf("APP: online region %d\n", xk_Steam_GetRegion());
  m_gfx = std::make_unique<CGFX>(this, m_config.get());
  // A display that cannot start stops the program, naming the settings that asked for it.
  if (const int code = m_gfx->Init(commandLine); code != 0) {
    ReportFatal("The display could not be started at " + std::to_string(m_config->GetWidth()) + "x" +
                std::to_string(m_config->GetHeight()) + (m_config->IsWindowed() ? " in a window" : " full screen") +
                " (code " + std::to_string(code) + "); the display settings are in " + m_config->GetPath());
    return 0;
  }
  m_frontEnd = m_hooks.createFrontEnd ? m_hooks.createFrontEnd(*this) : nullptr;
  if (!m_frontEnd) {
    ReportFatal("No front end");
    return 0;
  }
  m_logo = xk_Image_LoadByName(kLogoImage);
  DrawLoadingScreen();
  XK::xk_Material_ResetPassStates();
  XK::xk_Fade_Set(kStartFadeColour, 1.0f, 1.0f, 1.0f);
  SetAppState(kAppInitialised);
  if (XK::IOs* os = XK::xk_Engine_Os()) {
    m_windowIcon = xk_WindowIcon_Create(os, kWindowIconFile);
    if (m_windowIcon)
      os->SetWindowIcon(m_windowIcon);
  }
  return 0;
}

void CHalden::ShowFatalError(bool show, int code)
{
  if (show) {
    const std::string caption = ToUtf8(xk_Text_Lookup("FATAL_ERROR"));
    std::string message = ToUtf8(xk_Text_Lookup(FatalErrorTextId(code)));
    // What the online layer found (a refusal of the hub, a damaged key file) says what to mend.
    if (const std::string& cause = XK::xk_Online_StartFailure(); !cause.empty())
      message += "\n\n" + cause;
    xk_Log_Printf("APP: %s: %s\n", caption.c_str(), message.c_str());
    if (XK::IOs* os = XK::xk_Engine_Os())
      os->ShowMessageBox(caption, message, XK::OsMessageKind::Error);
  }
  Shutdown();
  std::fflush(nullptr);
  std::_Exit(kFatalStartExitCode);
}

void CHalden::DrawLoadingScreen()
{
  if (!m_logo || !m_gfx || !m_gfx->GetViewport())
    return;
  const XK::Viewport* viewport = m_gfx->GetViewport();
  const float width = float(viewport->width);
  const float height = float(viewport->height);
  if (width <= 0.0f || height <= 0.0f)
    return;
  // Sized as for a 1280 x 720 screen; narrower than 16:9 shrinks it.
  const float scale = (height / 720.0f) / (1.7777778f / (width / height));
  const float pixelAspect = XK::xk_Display().pixelAspectCorrection;
  const float scaleX = pixelAspect > 0.0f ? scale / pixelAspect : scale;
  m_gfx->MakeViewportCurrent();
  const int32_t pivot[2] = {m_logo->width / 2, m_logo->height / 2};
  XK::xk_Draw2D_TexturedRect(0xFFFFFFFF, width / 2.0f, height / 2.0f, scaleX, scale, 0.0f, 0, pivot, nullptr, 0, m_logo);
}
