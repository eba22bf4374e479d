// menu_view FOLDER [--boot FILE] [--push MENU] [--input STEP,...] [--frames N] [--shot FILE.png]
//           [--print PROPERTY]... [--window]
#include "tools/menu_view/menu_view.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    XK::MenuViewOptions options;
    CLI::App app{"Runs a folder of menu scripts on the engine and takes screenshots"};
    app.add_option("folder", options.folder, "folder of the menu scripts and KEYMAP.TXT")->required();
    app.add_option("--boot", options.boot, "boot script in the folder");
    app.add_option("--push", options.push, "menu pushed after the boot script");
    app.add_option("--input", options.input, "steps: up, down, left, right, select, back, move:X:Y, click")
        ->delimiter(',');
    app.add_option("--frames", options.frames, "frames to run")->check(CLI::PositiveNumber);
    app.add_option("--shot", options.shot, "PNG of the last frame");
    app.add_option("--print", options.print, "property printed at the end");
    app.add_flag("--window", options.window, "open a window instead of drawing headless");
    CLI11_PARSE(app, argc, argv);
    const int result = XK::xk_MenuView_Run(options);
    // The engine's memory manager has shut down: end without static destructors.
    std::fflush(nullptr);
    std::_Exit(result);
}
