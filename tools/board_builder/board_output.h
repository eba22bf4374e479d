#pragma once
// Writing the board content: each map's folder (scene, models, materials) and the prop scenes,
// below the install tree's "Models" folder. Every file goes through a temporary file and a rename.
//
// Materials come from two templates: the country material (for the tiles and for each map's flood
// and eruption looks, "<folder>_flood" and "<folder>_eruption", the names the board derives from
// the scene's) and the lit material, written under every other material name a model uses, so
// each name a model carries is found beside it. Main thread of the tool.

#include "tools/board_builder/board_props.h"
#include "tools/board_builder/board_scene.h"

#include <array>
#include <string>
#include <vector>

namespace BoardBuilder {

struct MaterialTemplates {
  std::string country; // ".MT2" text of the country material
  std::string ground;  // ".MT2" text of the sea and land under the countries
  std::string lit;     // ".MT2" text of every other board material
  std::string feature; // ".MT2" text of the map-feature parts' materials (tinted); empty: lit
  // The plain ground and tile of each lower picture level (1, 2, ...), without the picture.
  std::vector<std::string> groundLevels, countryLevels;
};

// Writes Models/<folder>/ for the board: the scene "<folder>_map.CNT", its models, the map-feature
// parts it names, the materials and the ground picture "<folder>_ground.tdx". In the country and
// ground templates "$GROUND$" becomes the picture's name, "$GROUND_EXTENT$" the rectangle it
// spans (min x, min z, 1 / width, 1 / depth) and "$GROUND_AMOUNT$" how much of the picture a
// look takes (1 for the tiles, 0 for the flood and the lava); the ground template is written for
// the sea ("<folder>_ground") and for the land ("<folder>_land"). Each lower level's templates
// become "<folder>_ground_<level>" and "<folder>_land_<level>" ("$PLAIN_COLOUR$" the sea's or the
// land's plain colour) and "<folder>_country_<level>". False with `error` on the first failure.
bool WriteBoard(const Board& board, const Props& props, const MaterialTemplates& materials, const std::string& modelsDir,
                std::string* error);

// Writes every prop scene (one per player slot where asked, coloured by `factions`) and the
// fixed map material "MAP_0001\T04". False with `error` on the first failure.
bool WriteProps(const Props& props, const std::vector<std::array<float, 3>>& factions,
                const MaterialTemplates& materials, const std::string& modelsDir, std::string* error);

} // namespace BoardBuilder
