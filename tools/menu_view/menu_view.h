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

// Runs the view; 0, or 1 when the engine or the boot script failed, 2 for a bad input step.
int xk_MenuView_Run(const MenuViewOptions& options);

}  // namespace XK
