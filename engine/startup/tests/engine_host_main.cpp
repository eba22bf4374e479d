// A minimal program entry over the engine, for the life-cycle tests; `xk_engine_host --help`
// lists the options.
// Refuses to run beside another copy with the same data directory (exit status 3, after
// the already-running message and a request to the other copy to come forward); otherwise
// starts the engine (which opens the window and the display), prints "ready", runs frames at
// 60 Hz until N frames have run, another copy asked it to come forward, the window closed or
// 300 s passed, then prints what it saw and shuts the engine down. With --frames every frame
// lasts exactly 1/60 s of engine time (tools/common/frame_step_clock.h), so a shot of frame N
// is the same on every run. --clear clears every frame to a colour through a viewport; --shot
// writes frame N (the last one) as a PNG; --text draws a line of text with the built-in font
// and its shadow at (10, 10) every frame.

#include "engine/foundation/system/instance.h"
#include "engine/foundation/system/window.h"
#include "engine/foundation/log/log.h"
#include "engine/foundation/time/clock.h"
#include "engine/input/input.h"
#include "engine/startup/frame.h"
#include "engine/materials/effects/effect_hooks.h"
#include "engine/materials/material.h"
#include "engine/physics/coll_model_models.h"
#include "engine/physics/dynamics/objects/dynamics.h"
#include "engine/physics/mesh_dents.h"
#include "engine/render/postfx/postfx_hooks.h"
#include "engine/render/render_hooks.h"
#include "engine/render/display.h"
#include "engine/render/viewport.h"
#include "engine/render/text/text8_draw.h"
#include "engine/render/text/text_hooks.h"
#include "engine/render/text/text_layout.h"
#include "engine/scene/model/model_lumps.h"
#include "engine/scene/particles/particle_hooks.h"
#include "engine/startup/build_settings.h"
#include "engine/startup/startup.h"
#include "platform/devices/null/null_devices.h"
#include "platform/devices/sdl/sdl_devices.h"
#include "platform/os/null/null_os.h"
#include "platform/os/sdl/sdl_os.h"

#include "tools/common/command_line.h"
#include "tools/common/frame_step_clock.h"
#include "tools/common/log_echo.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace {

constexpr char kTitle[] = "Tolmaran";
constexpr int kExitAlreadyRunning = 3;
// Only a safety net for a copy nobody raises or closes: a test starts other copies meanwhile,
// which on a loaded machine (tests running side by side under the sanitizers) takes far longer
// than on an idle one, and this copy must still be running when they ask for it.
constexpr auto kMaxRun = std::chrono::seconds(300);

struct HostOptions {
  std::string data = ".";
  long frames = -1;
  bool untilRaised = false;
  bool sdl = true;
  std::string shot, text;
  long clear = -1;
};

// Eight hexadecimal digits, alpha first.
CLI::Validator ColourCheck() {
  return CLI::Validator(
      [](std::string& input) {
        const bool ok = input.size() == 8 && input.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
        return ok ? std::string() : input + " is not a colour of eight hexadecimal digits (AARRGGBB)";
      },
      "AARRGGBB");
}

int ParseHostCommandLine(int argc, char** argv, HostOptions* o) {
  CLI::App app{"Starts the engine, runs frames and shuts it down, for the life-cycle and drawing tests.", "xk_engine_host"};
  xk_Tool_SetExitStatus(app, "when the frames ran (and the shot was written)",
                        "when the engine did not start, the shot could not be written or the engine logged a problem "
                        "while it ran",
                        "3 when another copy runs on the same data");
  std::string os = "sdl", clear;
  app.add_option("--data", o->data, "the data directory (one copy runs per data directory)")->capture_default_str();
  app.add_option("--frames", o->frames, "frames to run, each 1/60 s of engine time")->check(xk_Tool_Range(1L, 100000L));
  app.add_flag("--until-raised", o->untilRaised, "runs until another copy asks this one to come forward");
  app.add_option("--os", os, "the operating-system layer")->check(CLI::IsMember({"sdl", "null"}))->capture_default_str();
  app.add_option("--clear", clear, "clears every frame to this colour")->check(ColourCheck());
  app.add_option("--shot", o->shot, "writes the last of the --frames as a PNG");
  app.add_option("--text", o->text, "draws this line of text at (10, 10) every frame");
  return xk_Tool_Parse(app, argc, argv, [&] {
    if (!o->shot.empty() && o->frames < 1) throw CLI::ValidationError("--shot", "needs --frames N");
    o->sdl = os == "sdl";
    if (!clear.empty()) o->clear = long(std::strtoul(clear.c_str(), nullptr, 16));
  });
}

} // namespace

int main(int argc, char** argv) {
  HostOptions o;
  if (const int status = ParseHostCommandLine(argc, argv, &o); status >= 0) return status;
  std::unique_ptr<XK::IOs> os = o.sdl ? XK::xk_Os_CreateSdl() : std::make_unique<XK::NullOs>();
  std::unique_ptr<XK::IDevices> devices = o.sdl ? XK::xk_Devices_CreateSdl() : std::make_unique<XK::NullDevices>();
  if (XK::xk_App_OpenInstanceMutex(kTitle, o.data)) {
    os->ShowMessageBox(kTitle, std::string("The instance of ") + kTitle + " is already running",
                       XK::OsMessageKind::Warning);
    XK::xk_App_ActivateExistingWindow(kTitle, o.data);
    return kExitAlreadyRunning;
  }

  // Counted frames step engine time; a run until raised or closed waits on the real clock.
  std::optional<FrameStepClock> clock;
  if (o.frames > 0) clock.emplace();
  XK::xk_Render_InstallEngineHooks();
  XK::xk_Text_InstallEngineHooks();
  XK::xk_PostFX_InstallEngineHooks();
  XK::xk_Effects_InstallEngineHooks();
  XK::xk_Materials_InstallEngineHooks();
  XK::xk_Models_InstallEngineHooks();
  xk_Particles_InstallEngineHooks();
  xk_Dynamics_InstallEngineHooks();
  xk_Physics_InstallModelCollisionAccess();
  XK::xk_Dents_InstallEngineHooks();
  XK::EngineSettings settings;
  settings.applicationName = kTitle;
  settings.os = os.get();
  settings.frameRateMode = XK::kFrameRateFixed;
  settings.frameRate = 60.0f;
  XK::xk_TestGameBuildSettings();
  if (int code = XK::xk_Engine_Start(&settings); code != 0) {
    std::fprintf(stderr, "xk_engine_host: engine start-up failed with code %d\n", code);
    return kToolExitFailed;
  }
  const uint64_t logMark = xk_Tool_LogMark(xk_Log_Path());
  XK::xk_Window_SetKeepRunning(true);  // as the game does: it keeps running in the background
  const XK::xkDisplay& display = XK::xk_Display();
  if (o.clear >= 0) {
    XK::Viewport* viewport = XK::xk_Viewport_Create(nullptr, 0, nullptr, 0, 0, display.renderWidth,
                                                    display.renderHeight, 0, true, nullptr);
    viewport->clearColour = uint32_t(o.clear);
    XK::xk_Viewport_SetFlags(viewport, XK::kViewportClearColour | XK::kViewportClearDepth);
  }
  // The input devices start with the display, measuring the pointer in its back buffer.
  devices->SetWindow(os->NativeWindow());
  XK::xk_Input_SetDevices(devices.get());
  XK::xk_Input_SetBackBufferSize(display.renderWidth, display.renderHeight);
  XK::xk_Input_Initialise();
  std::printf("ready window %d\n", os->HasWindow() && (!o.sdl || !os->HasDisplay() || os->NativeWindow()) ? 1 : 0);
  std::fflush(stdout);

  auto start = std::chrono::steady_clock::now();
  long ran = 0;
  bool shotWritten = true;
  while (!XK::xk_Window_IsClosing() && ran != o.frames && std::chrono::steady_clock::now() - start < kMaxRun) {
    if (o.untilRaised && XK::xk_Window_GetState().raiseRequests > 0) {
      break;
    }
    XK::xk_Frame_PreUpdate();
    if (!o.text.empty()) XK::xk_Font_DrawString(o.text.c_str(), nullptr, XK::XK_TEXT_SHADOW_PASS, 10, 10, 0);
    XK::xk_Frame_Render();
    if (ran + 1 == o.frames && !o.shot.empty()) {
      shotWritten = XK::xk_Render_WriteScreenshot(o.shot) == 0;
      std::printf("shot %s %s\n", o.shot.c_str(), shotWritten ? "written" : "failed");
      if (!shotWritten) std::fprintf(stderr, "xk_engine_host: cannot write the shot %s\n", o.shot.c_str());
    }
    XK::xk_Frame_End();
    XK::xk_Frame_Update();
    ++ran;
  }
  std::printf("frames %ld raised %d\n", ran, XK::xk_Window_GetState().raiseRequests);
  std::fflush(stdout);
  const bool logged = xk_Tool_EchoLogSince("xk_engine_host", xk_Log_Path(), logMark) > 0;
  XK::xk_App_ReleaseInstanceMutex();
  XK::xk_Engine_Shutdown(&settings);
  // The memory manager is shut down: nothing may be freed after it, so the process ends
  // here instead of running static destructors.
  std::fflush(nullptr);
  std::_Exit(shotWritten && !logged ? kToolExitOk : kToolExitFailed);
}
