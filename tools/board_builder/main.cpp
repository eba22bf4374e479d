// board_builder: writes the 3D board content into the install tree's "Models" folder: one folder
// a map (scene, models, materials) from its map source, and the prop scenes (arrows, icons,
// feature models, capitals per player slot); `board_builder --help` lists the arguments.

#include "tools/board_builder/board_output.h"
#include "tools/common/command_line.h"
#include "tools/common/read_file.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

int main(int argc, char** argv) {
  std::string propsPath, factionsPath, countryMaterial, litMaterial, groundPath, out;
  std::vector<std::string> maps, distant;
  CLI::App app{"Writes the 3D board of every map and the board's props from their sources.", "board_builder"};
  xk_Tool_SetExitStatus(app, "when every file was written", "when a source is unreadable or broken, or a file cannot be written");
  app.add_option("--props", propsPath, "the props source")->required();
  app.add_option("--factions", factionsPath, "the faction list (capital flag colours)")->required();
  app.add_option("--country-material", countryMaterial, "the country material (.MT2)")->required();
  app.add_option("--lit-material", litMaterial, "the material of every other board surface (.MT2)")->required();
  app.add_option("--ground", groundPath, "the ground source: sea, shore and continent tones (needed with maps)");
  app.add_option("--out", out, "the install tree's Models folder")->required();
  app.add_option("--distant", distant,
                 "boards (by their scene name) also written as <scene>_distant, thinned for a board seen from "
                 "far away (the front end's turning map)");
  app.add_option("maps", maps, "map sources (none: the props only)");
  CLI11_PARSE(app, argc, argv);

  std::string propsText, factionsText, error;
  BoardBuilder::MaterialTemplates materials;
  for (const auto& [path, text] : {std::pair{&propsPath, &propsText}, {&factionsPath, &factionsText},
                                   {&countryMaterial, &materials.country}, {&litMaterial, &materials.lit}}) {
    if (!xk_Tool_ReadFile(*path, text)) {
      std::fprintf(stderr, "board_builder: cannot read %s\n", path->c_str());
      return 1;
    }
  }
  // The map-feature parts' template stands beside the lit one; without it the parts are lit alike.
  const std::filesystem::path featureMaterial = std::filesystem::path(litMaterial).parent_path() / "Board_Feature.MT2";
  if (std::filesystem::exists(featureMaterial) && !xk_Tool_ReadFile(featureMaterial.string(), &materials.feature)) {
    std::fprintf(stderr, "board_builder: cannot read %s\n", featureMaterial.string().c_str());
    return 1;
  }
  // The sea and land template stands beside the lit one too.
  BoardBuilder::GroundSource ground;
  if (!maps.empty()) {
    const std::filesystem::path groundMaterial = std::filesystem::path(litMaterial).parent_path() / "Board_Ground.MT2";
    std::string groundText;
    if (groundPath.empty() || !xk_Tool_ReadFile(groundPath, &groundText) ||
        !xk_Tool_ReadFile(groundMaterial.string(), &materials.ground)) {
      std::fprintf(stderr, "board_builder: maps need --ground and %s\n", groundMaterial.string().c_str());
      return 1;
    }
    if (!BoardBuilder::ParseGround(groundText, &ground, &error)) {
      std::fprintf(stderr, "board_builder: %s: %s\n", groundPath.c_str(), error.c_str());
      return 1;
    }
    // The lower picture levels' plain ground and tiles stand beside it: Board_Ground_1, ...
    for (int level = 1;; ++level) {
      const std::filesystem::path folder = std::filesystem::path(litMaterial).parent_path();
      const std::string suffix = "_" + std::to_string(level) + ".MT2";
      const std::filesystem::path plainGround = folder / ("Board_Ground" + suffix), plainCountry = folder / ("Board_Country" + suffix);
      if (!std::filesystem::exists(plainGround)) break;
      std::string groundLevel, countryLevel;
      if (!xk_Tool_ReadFile(plainGround.string(), &groundLevel) || !xk_Tool_ReadFile(plainCountry.string(), &countryLevel)) {
        std::fprintf(stderr, "board_builder: %s needs %s beside it\n", plainGround.string().c_str(), plainCountry.string().c_str());
        return 1;
      }
      materials.groundLevels.push_back(groundLevel);
      materials.countryLevels.push_back(countryLevel);
    }
  }
  BoardBuilder::Props props;
  if (!BoardBuilder::ParseProps(propsText, &props, &error)) {
    std::fprintf(stderr, "board_builder: %s: %s\n", propsPath.c_str(), error.c_str());
    return 1;
  }
  if (!BoardBuilder::WriteProps(props, BoardBuilder::ReadFactionColours(factionsText), materials, out, &error)) {
    std::fprintf(stderr, "board_builder: %s\n", error.c_str());
    return 1;
  }
  for (const std::string& path : maps) {
    std::string text;
    MapSource::Map map;
    BoardBuilder::Board board;
    if (!xk_Tool_ReadFile(path, &text) || !MapSource::Parse(text, &map, &error) ||
        !BoardBuilder::BuildBoard(map, props, &board, &error)) {
      std::fprintf(stderr, "board_builder: %s: %s\n", path.c_str(), error.empty() ? "cannot be read" : error.c_str());
      return 1;
    }
    // A wrapping board's background is the grid's width, any other twice that: the same detail.
    board.ground = BoardBuilder::PaintGround(map, board.layout, ground, board.groundExtent,
                                             board.layout.wraps ? 1024 : 2048, 1024);
    board.plainGround = BoardBuilder::PlainGroundColours(ground);
    if (!BoardBuilder::WriteBoard(board, props, materials, out, &error)) {
      std::fprintf(stderr, "board_builder: %s: %s\n", path.c_str(), error.empty() ? "cannot be read" : error.c_str());
      return 1;
    }
    if (std::find(distant.begin(), distant.end(), map.scene) == distant.end())
      continue;
    // The distant copy: its own scene, models and materials, the shapes thinned to a pixel far
    // away, one plate seen whole (no wrap copies continue it) and the ground picture an eighth of
    // the size.
    MapSource::Map far = map;
    far.scene += "_distant";
    if (!BoardBuilder::BuildBoard(far, props, &board, &error, BoardBuilder::kDistantTolerance, BoardBuilder::BoardEdges::Plate)) {
      std::fprintf(stderr, "board_builder: %s: %s\n", path.c_str(), error.c_str());
      return 1;
    }
    board.ground = BoardBuilder::PaintGround(far, board.layout, ground, board.groundExtent,
                                             board.layout.wraps ? 256 : 512, 256);
    board.plainGround = BoardBuilder::PlainGroundColours(ground);
    if (!BoardBuilder::WriteBoard(board, props, materials, out, &error)) {
      std::fprintf(stderr, "board_builder: %s: %s\n", far.scene.c_str(), error.c_str());
      return 1;
    }
  }
  return 0;
}
