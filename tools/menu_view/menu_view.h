// menu_view: runs a folder of menu scripts on the engine as the application would, until the
// application shell exists. The window (or headless GL) opens at the canvas size, one menu system
// with one screen stack boots from the folder's boot script, the named menu is pushed, scripted
// input is injected and each frame runs the menu system's input step, update and drawing before
// the engine renders and presents.
#pragma once

#include <string>
#include <vector>

namespace XK {

struct MenuViewOptions {
    std::string folder;               // the scripts and KEYMAP.TXT
    std::string boot = "menu_boot.lua";
    std::string push = "main";
    // One step every other frame: "up", "down", "left", "right", "select", "back" (a key
    // press and release), "move:X:Y" (the pointer to back-buffer pixel X, Y), "click".
    std::vector<std::string> input;
    int frames = 30;
    std::string shot;                 // PNG of the last frame
    std::vector<std::string> print;   // properties printed as "name=value" at the end
    bool window = false;              // a window through SDL rather than headless
};

// Runs the view. Headless, every frame lasts exactly 1/60 s of engine time, so two runs draw the
// same frames. Returns 0; 1 when the engine, the key map or the boot script failed, the menu is
// missing, the shot could not be written or the engine logged a problem while the menus ran
// (each logged line is echoed on standard error); 2 for an unknown input step.
int xk_MenuView_Run(const MenuViewOptions& options);
// Whether `step` is one of the input steps above.
bool xk_MenuView_IsInputStep(const std::string& step);

}  // namespace XK
