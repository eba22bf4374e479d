#pragma once
// Readable model sources: a text file of directives, one a line ('#' starts a comment), built into
// a model through the engine's own geometry build and written as a model file.
//
//   model NAME                     the output file NAME.MDL (required, once)
//   compressed                     write the compressed encoding
//   material NAME [R G B]          faces that follow use this material (its colour when given)
//   group MASK                     smoothing groups of the faces that follow (0: hard edges)
//   offset X Y Z                   vertices that follow are moved by (X, Y, Z) (shapes included)
//   scale S                        vertices that follow are scaled by S about the origin before
//                                  the offset moves them (shapes included)
//   vertex X Y Z / face A B C      vertices and triangles (indices into this file's vertices)
//   box X0 Y0 Z0 X1 Y1 Z1          a box, one smoothing group per side
//   plane X0 Y0 X1 Y1 Z COLUMNS ROWS
//                                  a rectangle at depth Z facing -z, split into COLUMNS x ROWS
//                                  cells (vertices fine enough to carry light by their corners)
//   rounded_box SIZE RADIUS STEPS  a cube of side SIZE with edges rounded by RADIUS, STEPS rows
//                                  per half bevel
//   cylinder RADIUS HEIGHT SIDES RINGS   along y from 0 to HEIGHT, capped
//   extrude HEIGHT X Z X Z ...     a polygon in the x-z plane (counter-clockwise) raised along y
//   pips SIZE LIFT                 round die pips, LIFT off the six faces of a centred cube of
//                                  side SIZE (faces as kDieFaces)
//   bone NAME PARENT X Y Z         a bone at (X, Y, Z); PARENT is a bone name or '-'
//   skin_along_y                   weights every vertex to the two nearest bones by height
//
// Bad directives, numbers, indices and names are reported with their line.
#include <string>
#include <vector>

#include "engine/scene/model/model.h"

namespace XK::ModelPack {

// Where each value of a die lies: value v is on the face whose outward normal is `sign` along
// axis `axis` (0 x, 1 y, 2 z). 1 is on top (+y) so that a die resting untouched shows 1, and
// the presentation's face turns (about z by -90 for 2, about x by +90 for 3, ...) bring each
// value up; opposite faces add up to seven.
struct DieFace {
  int axis;
  float sign;
};
inline constexpr DieFace kDieFaces[6] = {{1, 1.0f}, {0, -1.0f}, {2, -1.0f}, {2, 1.0f}, {0, 1.0f}, {1, -1.0f}};
// A pip's radius as a fraction of the die's side.
inline constexpr float kDiePipRadius = 0.085f;

struct BuiltModel {
  std::string name;
  Model* model = nullptr; // one reference for the caller
};

// A model given as plain geometry by another tool: positions, and triangles naming them with a
// material (by name and colour) and a smoothing group. Texture coordinates are the x and z of
// each corner, so a tiled texture lies flat on the ground.
struct PlainMaterial {
  std::string name;
  float red = 1, green = 1, blue = 1;
};
struct PlainFace {
  int index[3];
  int material; // into PlainModel::materials
  uint16_t group;
};
struct PlainModel {
  std::string name;
  std::vector<xkV3> vertices;
  std::vector<PlainMaterial> materials;
  std::vector<PlainFace> faces;
};

// Builds plain geometry into a model; false with `error` for bad indices or an empty model.
bool BuildPlainModel(const PlainModel& plain, BuiltModel* out, std::string* error);
// Writes OUT_DIR/NAME.MDL through a temporary file; false with `error` on failure.
bool WriteModel(const BuiltModel& built, const char* outDir, std::string* error);

// Builds the source text into a model; false with `error` naming the line on failure.
bool BuildModelSource(const std::string& text, BuiltModel* out, std::string* error);
// Builds a source file without writing it; false with `error` on failure.
bool CheckFile(const char* sourcePath, std::string* error);
// Builds and writes OUT_DIR/NAME.MDL; false with `error` on failure.
bool PackFile(const char* sourcePath, const char* outDir, std::string* error);

} // namespace XK::ModelPack
