// board_view: draws a built board headless and checks its colours; `board_view --help` lists the
// arguments.

#include "tools/board_builder/board_props.h"
#include "tools/board_builder/board_view.h"
#include "tools/common/command_line.h"

#include <fstream>
#include <sstream>

// Turns the command line into a BoardViewOptions and hands it to xk_BoardView_Run, whose result
// becomes the exit status. The faction list is read here and not by the viewer: its colours are
// parsed, checked against --slots and cut to that number, so the viewer receives exactly one
// colour for each slot.
int main(int argc, char** argv) {
  XK::BoardViewOptions options;
  std::string factions;
  size_t slots = 6;
  CLI::App app{"Draws a built board as a game shows it at rest and checks every country's colour.", "board_view"};
  xk_Tool_SetExitStatus(app, "when the board drew and every country showed its faction's colour",
                        "when a scene or the shot failed, a country showed another colour or the engine logged a problem");
  app.add_option("--data", options.data, "the folder holding Models and Scenes")->required();
  app.add_option("--scene", options.scene, "the map scene's data name")->required();
  app.add_option("--lights", options.lights, "the light scene's data name")->capture_default_str();
  app.add_option("--factions", factions, "the faction list whose colours the countries take")->required();
  app.add_option("--slots", slots, "player slots: the first factions of the list, which colour the countries")
      ->check(xk_Tool_Range(size_t(2), size_t(16)))->capture_default_str();
  app.add_option("--shot", options.shot, "writes the last frame as a PNG");
  app.add_option("--frames", options.frames, "frames to draw")->check(xk_Tool_Range(1L, 1000L))->capture_default_str();
  CLI11_PARSE(app, argc, argv);
  std::ifstream in(factions, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  options.factions = BoardBuilder::ReadFactionColours(text.str());
  // This has to come before the resize below, which would otherwise fill the absent slots with
  // default entries. A list of 4 colours with the default 6 slots stops here with status 1, while
  // a list of 10 passes and loses its last 4.
  if (options.factions.size() < slots) {
    std::fprintf(stderr, "board_view: %s holds fewer than %zu faction colours\n", factions.c_str(), slots);
    return 1;
  }
  options.factions.resize(slots);
  return XK::xk_BoardView_Run(options);
}
