#pragma once
// The 3D board of one map: its scene and the models the scene names, built from the map source.
//
// The scene, as the board view reads it (lump names compare without regard to case):
//   <scene>_map
//     background                 sea and land under the countries (never picked); its x extent is
//                                the spacing of the wrap copies, the grid's width on a wrapping map
//     connections                dashed lines over the sea for every sea link
//     <continent name>           one per continent, in continent order
//       <continent>_border       the continent's outline, shown when the continent flashes
//       <country name>           one per country, placed at its troop label point
//         <country>_land         the tile: the country's colour (its material comes first)
//         <country>01            the bevelled rim around the tile: the country's border
//         troop                  where the troop counter stands
//         city, barracks, ...    anchors of the feature models the country can show
//     missile, volcano, dam (dam1, dam2), temple (temple_earth, temple_fire, temple_water)
//                                the map features' models, on their countries
// Pure functions; any thread.

#include "engine/scene/writer/scene_writer.h"
#include "tools/board_builder/board_ground.h"
#include "tools/board_builder/board_props.h"
#include "tools/board_builder/board_shape.h"
#include "tools/map_builder/map_source.h"
#include "tools/model_pack/model_source.h"

#include <string>
#include <vector>

namespace BoardBuilder {

// Material names of the board; each becomes an ".MT2" beside the scene. The tiles and the
// ground (sea and land) read the map's own ground picture, so their materials carry the map's
// name ("<folder>" followed by the suffix): a material is shared by bare name once loaded.
inline constexpr const char* kCountrySuffix = "_country";
inline constexpr const char* kGroundSuffix = "_ground";
// The land under the countries: the ground's look too, under a name of its own so that the
// lower picture levels can give it its own plain colour. Those levels' own ground, land and tile
// materials add "_<level>" to these names.
inline constexpr const char* kLandSuffix = "_land";
inline constexpr const char* kRimMaterial = "Board_Rim";
inline constexpr const char* kLinkMaterial = "Board_Link";
inline constexpr const char* kHighlightMaterial = "Board_Highlight";

// Heights of the board's layers, in world units.
inline constexpr float kSeaY = -0.04f;
inline constexpr float kLandY = 0.0f;
inline constexpr float kTileY = 0.05f;
inline constexpr float kRimY = 0.03f;

inline constexpr float kWallBottom = kLandY - 0.01f;

// How far the board's surfaces may move when they are thinned (board_simplify.h), in world
// units: under half a pixel at the board's closest camera, where a pixel covers about 0.005.
inline constexpr float kScreenTolerance = 0.002f;
// The same for the front end's turning map, some ten times farther away than the board's
// closest camera: a pixel there covers about 0.05.
inline constexpr float kDistantTolerance = 0.02f;

// A country's tile (flat, at kTileY) and its rim (the bevel down to kRimY with walls down to
// kWallBottom), in world space, thinned to `tolerance`.
void CountryShape(const MapSource::Map& map, const Layout& layout, char cell, Mesh* tile, Mesh* rim,
                  float tolerance = kScreenTolerance);

struct Board {
  std::string folder;                    // "Earth_Modern": the scene lies in Models\<folder>
  Layout layout;
  GroundExtent groundExtent;             // the background's rectangle, which the ground picture spans
  GroundPicture ground;                  // painted by PaintGround; none: the board has no picture
  PlainGround plainGround{};             // the sea's and the land's colours without the picture
  XK::SceneNode scene;                   // named "<folder>_map"
  std::vector<XK::ModelPack::PlainModel> models;
  std::vector<std::string> parts;        // the map-feature parts the scene names (missile, ...)
};

// How a board ends. `Board`: the game's board, whose sea reaches far beyond the land (the tilted
// camera looks over it) and whose wrap copies carry the links across the seam on. `Plate`: one
// plate seen whole from afar (the front end's map): the sea a margin of kPlateMarginCells round
// the land, the links across the seam cut at the plate's edges.
enum class BoardEdges { Board, Plate };
inline constexpr float kPlateMarginCells = 2.5f;

// Builds the board of a parsed map; map features take their models from `parts` by name.
// False with `error` when a part the map needs is missing.
bool BuildBoard(const MapSource::Map& map, const Props& parts, Board* out, std::string* error,
                float tolerance = kScreenTolerance, BoardEdges edges = BoardEdges::Board);

// The scene node of a lump holding a model of that name.
XK::SceneNode ModelNode(const std::string& lumpName, const std::string& modelName, const xkV3& position);
XK::SceneNode GroupNode(const std::string& lumpName, const xkV3& position);

} // namespace BoardBuilder
