#pragma once
// board_view: draws a built board the way a game shows it at rest, headless, and checks it.
// The engine starts on the null OS layer with headless GL, the data folder becomes the first data
// path, the light scene is added to "DefaultWorld" (its shadow-casting directional lights get
// split shadow maps that follow the camera) and the map scene goes under the scene root. Every
// country gets its own copy of its tile material in the colour of a faction (board order, one
// faction after the other), as the board view colours an owned country. After the frames the
// last one is written as a PNG and every country's label point is probed: its pixel must be
// nearer in hue to its own faction's colour than to any other's.
// Main thread; one run a process.

#include <array>
#include <string>
#include <vector>

namespace XK {

struct BoardViewOptions {
  std::string data;   // folder holding Models\ and Scenes\, relative to the working folder as
                      // every data path is (a staged DATA_ALL_PLATFORMS)
  std::string scene;  // "\Models\Earth_Modern\Earth_Modern_map"
  std::string lights = "\\Scenes\\Board_Lights";
  std::vector<std::array<float, 3>> factions; // colours, red, green, blue from 0 to 1
  std::string shot;   // PNG of the last frame
  int width = 1280;
  int height = 720;
  int frames = 3;
};

// 0 when the board drew and every probe found its country's colour; 1 when the engine, a scene or
// the shot failed, a probe missed, or the engine logged a problem (echoed on standard error).
int xk_BoardView_Run(const BoardViewOptions& options);

} // namespace XK
