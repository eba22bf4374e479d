// menu_view: runs a folder of menu scripts on the engine and takes screenshots; `menu_view --help`
// lists the options.
#include "tools/common/command_line.h"
#include "tools/menu_view/menu_view.h"

#include <cstdio>
#include <cstdlib>

// Fills the options from the command line, runs the view and ends the process with its result.
int main(int argc, char** argv)
{
    // The defaults set in the struct are also the ones the help shows, through
    // capture_default_str.
    XK::MenuViewOptions options;
    CLI::App app{"Runs a folder of menu scripts on the engine and takes screenshots.", "menu_view"};
    xk_Tool_SetExitStatus(app, "when every frame ran (and the shot was written)",
                          "when the engine, the key map or the boot script failed, a menu is missing, the shot could "
                          "not be written or the engine logged a problem (a file it could not load) while the menus ran");
    app.add_option("folder", options.folder, "folder of the menu scripts and KEYMAP.TXT")->required();
    app.add_option("--boot", options.boot, "boot script in the folder")->capture_default_str();
    app.add_option("--push", options.push, "menu pushed after the boot script")->capture_default_str();
    // The comma splits "down,down,select" into three steps and the check sees each one separately.
    // An empty string from the validator means the step is accepted; other text is the error
    // message.
    app.add_option("--input", options.input, "steps: up, down, left, right, select, back, move:X:Y, click")
        ->delimiter(',')
        ->check(CLI::Validator(
            [](std::string& step) {
                return XK::xk_MenuView_IsInputStep(step) ? std::string() : "unknown input step " + step;
            },
            "STEP"));
    // At least one frame, so there is a last frame for the shot.
    app.add_option("--frames", options.frames, "frames to run, each 1/60 s of engine time")
        ->check(xk_Tool_Range(1, 100000))
        ->capture_default_str();
    app.add_option("--shot", options.shot, "PNG of the last frame");
    app.add_option("--print", options.print, "property printed at the end");
    app.add_flag("--window", options.window, "open a window instead of drawing headless (frames then take real time)");
    // A negative status means carry on; help and command line errors end here, before the engine
    // starts.
    if (const int status = xk_Tool_Parse(app, argc, argv); status >= 0)
        return status;
    const int result = XK::xk_MenuView_Run(options);
    // The engine's memory manager has shut down: end without static destructors.
    std::fflush(nullptr);
    // _Exit does not flush the C streams, hence the flush before it.
    std::_Exit(result);
}
