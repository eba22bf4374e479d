// A minimal program entry over the engine, for the life-cycle tests:
//   xk_engine_host --data DIR [--frames N] [--until-raised] [--os sdl|null]
//                  [--clear AARRGGBB] [--shot FILE.png] [--text TEXT]
// Refuses to run beside another copy with the same data directory (exit status 3, after
// the already-running message and a request to the other copy to come forward); otherwise
// starts the engine (which opens the window and the display), prints "ready", runs frames at
// 60 Hz until N frames have run, another copy asked it to come forward, the window closed or
// 15 s passed, then prints what it saw and shuts the engine down. --clear clears every frame
// to a colour through a viewport; --shot writes frame N (the last one) as a PNG; --text draws a line
// of text with the built-in font and its shadow at (10, 10) every frame.

#include "engine/foundation/system/instance.h"
#include "engine/foundation/system/window.h"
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

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr char kTitle[] = "Tolmaran";
constexpr int kExitAlreadyRunning = 3;
constexpr auto kMaxRun = std::chrono::seconds(15);

} // namespace

int main(int argc, char** argv) {
  std::string data = ".";
  long frames = -1;
  bool untilRaised = false;
  bool sdl = true;
  std::string shot, text;
  long clear = -1;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--data") && i + 1 < argc) {
      data = argv[++i];
    } else if (!std::strcmp(argv[i], "--frames") && i + 1 < argc) {
      frames = std::strtol(argv[++i], nullptr, 10);
    } else if (!std::strcmp(argv[i], "--until-raised")) {
      untilRaised = true;
    } else if (!std::strcmp(argv[i], "--shot") && i + 1 < argc) {
      shot = argv[++i];
    } else if (!std::strcmp(argv[i], "--clear") && i + 1 < argc) {
      clear = long(std::strtoul(argv[++i], nullptr, 16));
    } else if (!std::strcmp(argv[i], "--text") && i + 1 < argc) {
      text = argv[++i];
    } else if (!std::strcmp(argv[i], "--os") && i + 1 < argc) {
      sdl = std::strcmp(argv[++i], "null") != 0;
    } else {
      std::fprintf(stderr, "xk_engine_host: unknown argument %s\n", argv[i]);
      return 2;
    }
  }

  std::unique_ptr<XK::IOs> os = sdl ? XK::xk_Os_CreateSdl() : std::make_unique<XK::NullOs>();
  std::unique_ptr<XK::IDevices> devices = sdl ? XK::xk_Devices_CreateSdl() : std::make_unique<XK::NullDevices>();
  if (XK::xk_App_OpenInstanceMutex(kTitle, data)) {
    os->ShowMessageBox(kTitle, std::string("The instance of ") + kTitle + " is already running",
                       XK::OsMessageKind::Warning);
    XK::xk_App_ActivateExistingWindow(kTitle, data);
    return kExitAlreadyRunning;
  }

  if (!shot.empty() && frames < 1) {
    std::fprintf(stderr, "xk_engine_host: --shot needs --frames N\n");
    return 2;
  }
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
    std::fprintf(stderr, "ERROR: engine start-up failed with code %d\n", code);
    return 1;
  }
  XK::xk_Window_SetKeepRunning(true);  // as the game does: it keeps running in the background
  const XK::xkDisplay& display = XK::xk_Display();
  if (clear >= 0) {
    XK::Viewport* viewport = XK::xk_Viewport_Create(nullptr, 0, nullptr, 0, 0, display.renderWidth,
                                                    display.renderHeight, 0, true, nullptr);
    viewport->clearColour = uint32_t(clear);
    XK::xk_Viewport_SetFlags(viewport, XK::kViewportClearColour | XK::kViewportClearDepth);
  }
  // The input devices start with the display, measuring the pointer in its back buffer.
  devices->SetWindow(os->NativeWindow());
  XK::xk_Input_SetDevices(devices.get());
  XK::xk_Input_SetBackBufferSize(display.renderWidth, display.renderHeight);
  XK::xk_Input_Initialise();
  std::printf("ready window %d\n", os->HasWindow() && (!sdl || !os->HasDisplay() || os->NativeWindow()) ? 1 : 0);
  std::fflush(stdout);

  auto start = std::chrono::steady_clock::now();
  long ran = 0;
  while (!XK::xk_Window_IsClosing() && ran != frames && std::chrono::steady_clock::now() - start < kMaxRun) {
    if (untilRaised && XK::xk_Window_GetState().raiseRequests > 0) {
      break;
    }
    XK::xk_Frame_PreUpdate();
    if (!text.empty()) XK::xk_Font_DrawString(text.c_str(), nullptr, XK::XK_TEXT_SHADOW_PASS, 10, 10, 0);
    XK::xk_Frame_Render();
    if (ran + 1 == frames && !shot.empty()) {
      const int code = XK::xk_Render_WriteScreenshot(shot);
      std::printf("shot %s %s\n", shot.c_str(), code == 0 ? "written" : "failed");
    }
    XK::xk_Frame_End();
    XK::xk_Frame_Update();
    ++ran;
  }
  std::printf("frames %ld raised %d\n", ran, XK::xk_Window_GetState().raiseRequests);
  std::fflush(stdout);
  XK::xk_App_ReleaseInstanceMutex();
  XK::xk_Engine_Shutdown(&settings);
  // The memory manager is shut down: nothing may be freed after it, so the process ends
  // here instead of running static destructors.
  std::fflush(nullptr);
  std::_Exit(0);
}
