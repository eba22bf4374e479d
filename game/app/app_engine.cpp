/*
 * Connects the application to the engine and the platform layer. The CEngineAppPlatform methods
 * pass timing, frame steps, window state and the render lock through to engine calls, while
 * xk_App_ProgramHooks fills a table of callbacks for data files, input, sound, online services and
 * the language setting. The hooks run later, when their holder calls them, so what they need is
 * captured by value or passed in as the app.
 */
#include "game/app/app_engine.h"

#include "game/app/app_network.h"
#include "game/state/front_end.h"
#include "game/app/halden_sound.h"
#include "game/input/input.h"

#include "engine/foundation/data/data_path.h"
#include "engine/foundation/files/file_io.h"
#include "engine/foundation/files/wad.h"
#include "engine/foundation/system/render_lock.h"
#include "engine/foundation/system/window.h"
#include "engine/foundation/time/clock.h"
#include "engine/render/display.h"
#include "engine/startup/frame.h"
#include "platform/online/online_startup.h"
#include "platform/os/settings_store.h"
#include "platform/os/user_file_write.h"

#include <chrono>
#include <filesystem>
#include <thread>

namespace {

// Remembers, per thread, whether ReleaseRenderLock really left the lock, so the matching
// TakeRenderLock must run on the same thread.
thread_local bool t_lockReleased = false;

// Controls are made again whenever the display device is created or reset.
void ReinitialiseControls(int, void* argument)
{
  // A null argument is ignored; otherwise the old controls are shut down before they are made
  // again.
  if (auto* input = static_cast<XK::CInput*>(argument)) {
    input->Shutdown();
    input->Initialise();
  }
}

} // namespace

uint32_t CEngineAppPlatform::Milliseconds()
{
  // The cut to 32 bits wraps after about 49.7 days, so compare times by unsigned subtraction.
  return uint32_t(XK::xk_Time_RealMs());
}

void CEngineAppPlatform::Sleep(int milliseconds)
{
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void CEngineAppPlatform::FramePreUpdate()
{
  XK::xk_Frame_PreUpdate();
}

void CEngineAppPlatform::FrameRenderEndUpdate()
{
  XK::xk_Frame_Render();
  // The optional callback runs after rendering but before the frame is ended.
  if (m_afterRender)
    m_afterRender();
  XK::xk_Frame_End();
  XK::xk_Frame_Update();
}

bool CEngineAppPlatform::IsWindowClosing()
{
  return XK::xk_Window_IsClosing();
}

void CEngineAppPlatform::ReleaseRenderLock()
{
  // The main thread holds the lock only inside its frame; release only what it holds.
  t_lockReleased = XK::xk_RenderLock_IsHeld();
  if (t_lockReleased)
    XK::xk_RenderLock_Leave();
}

void CEngineAppPlatform::TakeRenderLock()
{
  if (t_lockReleased)
    XK::xk_RenderLock_Enter();
  // Cleared so that a second call without a new release does not enter the lock again.
  t_lockReleased = false;
}

uint64_t CEngineAppPlatform::RenderLockWaitMicroseconds()
{
  return XK::xk_RenderLock_WaitedMicroseconds();
}

void CEngineAppPlatform::WriteArchiveProfile()
{
  xk_WAD_WriteProfile();
}

CHaldenHooks xk_App_ProgramHooks(const std::string& settingsFile)
{
  CHaldenHooks hooks;
  xk_App_ProfileHooks(&hooks);
  xk_App_GameRecordHooks(&hooks);
  hooks.resolveDataFile = [](const char* name) {
    std::string found;
    XK::ApplicationInfo* info = xk_DataPath_GetInstance();
    // An empty string stands for both failures: no application info, or no such file found.
    if (!info || xk_DataPath_FindData(info, found, name, xk_DataPath_AnyExists) == 0)
      return std::string();
    return found;
  };
  hooks.createInput = [](CHalden& app) {
    auto input = std::make_unique<XK::CInput>();
    const int code = input->Initialise();
    // On failure the unfinished input is destroyed on return, before the reset callback could
    // learn its address.
    if (code != 0)
      return code;
    // The callback keeps a raw pointer. Moving the unique_ptr hands over ownership but leaves the
    // object where it is, so the address holds for as long as the app keeps this input.
    XK::xk_Display_SetResetCallback(&ReinitialiseControls, input.get());
    app.SetInput(std::move(input));
    return 0;
  };
  hooks.createSound = [](CHalden& app) {
    // Static because the sound object is initialised with this raw pointer, which has to outlast
    // the hook call. Each call replaces the one before.
    static CHaldenSoundApplication* s_soundApplication = nullptr;
    delete s_soundApplication;
    s_soundApplication = new CHaldenSoundApplication(app);
    auto sound = std::make_unique<XK::CSound>();
    sound->Initialise(s_soundApplication);
    app.SetSound(std::move(sound));
  };
  hooks.installOnlineHooks = [] {
    xk_Steam_SetOverlayHook([](bool) { CHalden::OnOverlayToggled(); });
    xk_Steam_SetPersonaChangeHook([](uint32_t low, uint32_t high, uint32_t flags) {
      // The two halves are joined into one 64-bit id: high 1 and low 5 give 0x100000005. Widening
      // before the shift keeps the high bits.
      CHalden::OnPersonaChanged((uint64_t(high) << 32) | low, flags, xk_Steam_GetLocalUserId());
    });
  };
  hooks.pumpOnline = [] { xk_Steam_RunCallbacks(); };
  hooks.shutdownOnline = [] { xk_Steam_Shutdown(); };
  xk_App_NetworkHooks(&hooks);
  // The path is captured by copy, since the hook may run after the caller's string is gone.
  hooks.readLanguageSetting = [settingsFile](uint32_t* value) {
    // Read once, at start: the settings folder's temporaries left by killed runs go first.
    const std::filesystem::path settings(settingsFile);
    // Only temporaries whose target is exactly this settings file's name are matched, so those of
    // other files in the folder stay.
    XK::xk_Os_RemoveStaleTemporaries(settings.parent_path(), [name = settings.filename().native()](std::string_view target) { return target == name; });
    const XK::SettingsStore store(settingsFile, "TOLMARAN");
    return store.ReadValue("SOFTWARE\\Pellor\\Tolmaran", "language", value);
  };
  hooks.writeLanguageSetting = [settingsFile](uint32_t value) {
    // Uses the same key and value name as the read hook; the two must stay alike or a saved
    // language would not be found again.
    return XK::SettingsStore::WriteValue(settingsFile, "SOFTWARE\\Pellor\\Tolmaran", "language", value);
  };
  return hooks;
}
