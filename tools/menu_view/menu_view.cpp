/*
 * Turns the options into one complete engine run and an exit code. Input steps are parsed first,
 * then the OS and device layers are chosen, the engine starts, and the boot script and pushed menu
 * set up the screen. Each pass of the frame loop handles input, updates and draws the menus, and
 * queues scripted input for a later frame. Once the engine is up, failures are gathered in one
 * result value so that the run still reaches the shared shutdown.
 */
#include "tools/menu_view/menu_view.h"

#include "engine/foundation/log/log.h"
#include "engine/foundation/time/clock.h"
#include "engine/input/control_wrapper.h"
#include "engine/input/input.h"
#include "engine/materials/material.h"
#include "engine/menu/lube.h"
#include "engine/menu/lube_fonts.h"
#include "engine/menu/menu_handle.h"
#include "engine/menu/parts/menu_parts.h"
#include "engine/menu/property.h"
#include "engine/render/display.h"
#include "engine/render/render_hooks.h"
#include "engine/render/text/text_hooks.h"
#include "engine/render/viewport.h"
#include "engine/scene/model/model_lumps.h"
#include "engine/script/lua_host.h"
#include "engine/startup/build_settings.h"
#include "engine/startup/engine_settings.h"
#include "engine/startup/frame.h"
#include "engine/startup/startup.h"
#include "platform/devices/null/null_devices.h"
#include "platform/devices/sdl/sdl_devices.h"
#include "platform/os/null/null_os.h"
#include "platform/os/sdl/sdl_os.h"

#include "tools/common/frame_step_clock.h"
#include "tools/common/log_echo.h"

#include <lua5.1/lua.hpp>

#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <vector>

namespace XK {

namespace {

// Used both as the display size and as the menu screen size, so the two stay equal.
constexpr int kCanvasWidth = 1280;
constexpr int kCanvasHeight = 720;

// The front-end controls the demo menus read, in the order of their CONTROL_ globals.
const char* const kControls[] = {"FRONTEND_UP",    "FRONTEND_DOWN",   "FRONTEND_LEFT",
                                 "FRONTEND_RIGHT", "FRONTEND_SELECT", "FRONTEND_BACK"};
// Must match the length of kControls: it bounds the loop that indexes the array and is passed
// along with it to the control wrapper.
constexpr int kControlCount = 6;

struct KeyStep {
    const char* name;
    std::uint8_t key;
};
constexpr KeyStep kKeys[] = {{"up", 200}, {"down", 208}, {"left", 203}, {"right", 205}, {"select", 28}, {"back", 1}};

// Runs a script file in the menu host: source text only (a precompiled chunk is refused).
bool RunFile(CLube& lube, const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string source = text.str();
    // Lua's precompiled chunks begin with the escape byte, so the first character is enough to
    // tell them apart. An empty file is refused as well.
    if (!in || source.empty() || source[0] == '\x1b') {
        std::fprintf(stderr, "menu_view: cannot run %s\n", path.c_str());
        return false;
    }
    lua_State* L = lube.GetMenuHost()->GetState().GetLuaState();
    const int top = lua_gettop(L);
    // The call runs only if loading succeeded. Whichever of the two fails leaves its message on
    // top of the stack, where the print below finds it; restoring the old top afterwards drops it.
    const bool ok = luaL_loadbuffer(L, source.data(), source.size(), path.c_str()) == 0 && lua_pcall(L, 0, 0, 0) == 0;
    if (!ok)
        std::fprintf(stderr, "menu_view: %s\n", lua_tostring(L, -1));
    lua_settop(L, top);
    return ok;
}

// key has a meaning only for kKey, x and y only for kMove; a click carries no position and happens
// wherever the pointer is.
struct InputStep {
    enum Kind { kKey, kClick, kMove } kind = kKey;
    std::uint8_t key = 0;
    int x = 0;
    int y = 0;
};

// Reads one step as MenuViewOptions::input names them; false for anything else.
bool ParseStep(const std::string& text, InputStep* step)
{
    for (const KeyStep& key : kKeys) {
        if (text == key.name) {
            *step = {InputStep::kKey, key.key};
            return true;
        }
    }
    if (text == "click") {
        *step = {InputStep::kClick};
        return true;
    }
    int used = 0;
    step->kind = InputStep::kMove;
    // %n stores how many characters were read and is not counted in the return value. "move:1:2x"
    // yields both numbers but stops after 8 of 9 characters, so it is refused. The step may have
    // been changed even when the result is false.
    return std::sscanf(text.c_str(), "move:%d:%d%n", &step->x, &step->y, &used) == 2 && used == int(text.size());
}

// Queues one step into the device layer and the window's events (a windowed pointer reads the
// cursor and the window's buttons, a full-screen one the device's movements).
void Inject(NullDevices& devices, NullOs* os, const InputStep& step, bool release)
{
    // Called twice for each step, first with release false and then true, so that a key or button
    // is down for one frame.
    if (step.kind == InputStep::kKey) {
        devices.PushKey({release ? DeviceKeyKind::Release : DeviceKeyKind::Press, step.key, 0});
    } else if (step.kind == InputStep::kClick) {
        DeviceMouseEvent event;
        event.kind = DeviceMouseKind::Button;
        event.button = 0;
        event.pressed = !release;
        devices.PushMouse(event);
        if (os) {
            OsEvent button;
            button.type = release ? OsEventType::MouseButtonUp : OsEventType::MouseButtonDown;
            button.button = 0;
            os->PushEvent(button);
        }
    } else if (!release) {
        int atX = 0;
        int atY = 0;
        xk_Mouse_GetState(&atX, &atY, nullptr);
        DeviceMouseEvent event;
        // Device movement is relative, so the current position is subtracted: from 100,50 a move
        // to 640,220 sends 540,170. The cursor below takes the target itself.
        event.dx = step.x - atX;
        event.dy = step.y - atY;
        devices.PushMouse(event);
        const xkDisplay& display = xk_Display();
        devices.SetCursor(step.x, step.y, display.renderWidth, display.renderHeight);
    }
}

void PrintProperty(CLube& lube, const std::string& name)
{
    CLubeProperty* property = lube.Properties().Find(name.c_str());
    // A property that was never created and one that exists but is unset both print as nil.
    if (!property || property->GetType() == kPropertyUnset)
        std::printf("%s=nil\n", name.c_str());
    else if (property->GetType() == kPropertyString)
        std::printf("%s=%s\n", name.c_str(), property->GetString());
    else
        std::printf("%s=%g\n", name.c_str(), property->GetDouble());
}

}  // namespace

bool xk_MenuView_IsInputStep(const std::string& step)
{
    // Shares the parser with the run, so a step accepted here cannot be rejected there.
    InputStep parsed;
    return ParseStep(step, &parsed);
}

int xk_MenuView_Run(const MenuViewOptions& options)
{
    // Parsed before anything is created, so a bad step can return 2 with nothing to shut down.
    std::vector<InputStep> steps(options.input.size());
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (!ParseStep(options.input[i], &steps[i])) {
            std::fprintf(stderr, "menu_view: unknown input step %s\n", options.input[i].c_str());
            return 2;
        }
    }
    // Headless frames step engine time; a window is watched in real time.
    std::optional<FrameStepClock> clock;
    if (!options.window)
        clock.emplace();
    // A second, non-owning pointer to the object that os owns, kept because Inject needs the
    // NullOs type. It stays null when a window is used.
    NullOs* nullOs = options.window ? nullptr : new NullOs;
    std::unique_ptr<IOs> os = options.window ? xk_Os_CreateSdl() : std::unique_ptr<IOs>(nullOs);
    auto nullDevices = std::make_unique<NullDevices>();
    std::unique_ptr<IDevices> sdlDevices = options.window ? xk_Devices_CreateSdl() : nullptr;
    // Borrowed from one of the two owners above, which live until the function returns and so
    // outlast the engine shutdown.
    IDevices* devices = sdlDevices ? sdlDevices.get() : nullDevices.get();

    xk_Render_InstallEngineHooks();
    xk_Text_InstallEngineHooks();
    xk_Materials_InstallEngineHooks();
    xk_Models_InstallEngineHooks();
    xk_MenuParts_Install();
    EngineSettings settings;
    settings.applicationName = "menu_view";
    settings.os = os.get();
    settings.displayWidth = kCanvasWidth;
    settings.displayHeight = kCanvasHeight;
    settings.frameRateMode = kFrameRateFixed;
    settings.frameRate = 60.0f;
    xk_TestGameBuildSettings();
    if (int code = xk_Engine_Start(&settings); code != 0) {
        std::fprintf(stderr, "menu_view: engine start-up failed with code %d\n", code);
        return 1;
    }
    const xkDisplay& display = xk_Display();
    Viewport* viewport =
        xk_Viewport_Create(nullptr, 0, nullptr, 0, 0, display.renderWidth, display.renderHeight, 0, true, nullptr);
    // Opaque, with red 0x20, green 0x20 and blue 0x28.
    viewport->clearColour = 0xFF202028;
    xk_Viewport_SetFlags(viewport, kViewportClearColour | kViewportClearDepth);
    devices->SetWindow(os->NativeWindow());
    xk_Input_SetDevices(devices);
    xk_Input_SetBackBufferSize(display.renderWidth, display.renderHeight);
    xk_Input_Initialise();
    const std::string keyMap = options.folder + "/KEYMAP.TXT";
    // From here a failure sets result instead of returning, so the maps are freed and the engine
    // is shut down on every path.
    int result = 0;
    if (xk_ControlWrapper_Initialise(keyMap.c_str(), kControls, kControlCount) < 0) {
        std::fprintf(stderr, "menu_view: cannot read the key map %s\n", keyMap.c_str());
        result = 1;
    }
    // Marks the log's position after start-up, so that only what is logged from here on can fail
    // the run.
    const std::uint64_t logMark = xk_Tool_LogMark(xk_Log_Path());
    if (result == 0) {
        // The block ends the menu system's life before the engine shuts down.
        CLube lube(1, 0);
        // Menu fonts come from the working folder, as the images do.
        xk_Lube_SetFontPath(".");
        xkMenuHandle handle;
        xk_MenuHandle_Init(&handle);
        xk_MenuHandle_Attach(&handle, &lube);
        // Everything runs on this thread: its scripts are this thread's, used without a lock.
        xk_MenuHandle_SetOwnerThread(&handle, 1);
        xk_MenuHandle_SetScreenSize(&handle, kCanvasWidth, kCanvasHeight);
        Viewport* screens[] = {viewport};
        xk_MenuHandle_SetViewports(&handle, screens, 1);
        // Gives scripts the index of each control, from CONTROL_FRONTEND_UP = 0 to
        // CONTROL_FRONTEND_BACK = 5. Set before the boot script runs so that it can read them.
        for (int i = 0; i < kControlCount; ++i)
            lube.SetGlobalInteger((std::string("CONTROL_") + kControls[i]).c_str(), i);
        if (!RunFile(lube, options.folder + "/" + options.boot))
            result = 1;
        if (result == 0 && !xk_MenuHandle_PushMenu(&handle, options.push.c_str())) {
            std::fprintf(stderr, "menu_view: no menu %s\n", options.push.c_str());
            result = 1;
        }
        for (int frame = 0; result == 0 && frame < options.frames; ++frame) {
            xk_Frame_PreUpdate();
            xk_MenuHandle_HandleInput(&handle);
            xk_MenuHandle_Update(&handle);
            xk_MenuHandle_Render(&handle);
            xk_Frame_Render();
            // Taken after the last frame is rendered and before it is ended; with 10 frames that
            // is frame 9.
            if (frame + 1 == options.frames && !options.shot.empty()) {
                const bool written = xk_Render_WriteScreenshot(options.shot) == 0;
                std::printf("shot %s %s\n", options.shot.c_str(), written ? "written" : "failed");
                if (!written) {
                    std::fprintf(stderr, "menu_view: cannot write the shot %s\n", options.shot.c_str());
                    result = 1;
                }
            }
            // Steps go in on even frames and their keys come up on the odd one after.
            const std::size_t step = static_cast<std::size_t>(frame / 2);
            // Frames 0 and 1 carry step 0, so the third step goes down on frame 4 and up on frame
            // 5. This frame's input has already been handled, so a step acts on the next frame at
            // the earliest. Steps the frame count does not reach are dropped.
            if (step < steps.size())
                Inject(*nullDevices, nullOs, steps[step], frame % 2 == 1);
            xk_Frame_End();
            xk_Frame_Update();
        }
        // Printed even after a failure, and while lube still holds the properties.
        for (const std::string& name : options.print)
            PrintProperty(lube, name);
        // Flushed so that these lines come ahead of the log lines echoed to standard error.
        std::fflush(stdout);
        lube.Shutdown();
    }
    // Comes after the menu system's shutdown, so problems logged during it count too.
    if (xk_Tool_EchoLogSince("menu_view", xk_Log_Path(), logMark) > 0)
        result = 1;
    xk_ControlWrapper_FreeMaps();
    xk_Engine_Shutdown(&settings);
    return result;
}

}  // namespace XK
