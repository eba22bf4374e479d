#pragma once
// Readable model sources: a text file of directives, one a line ('#' starts a comment), built into
// a model through the engine's own geometry build and written as a model file.
//
//   model NAME                     the output file NAME.MDL (required, once)
//   compressed                     write the compressed encoding
//   material NAME [R G B]          faces that follow use this material (its colour when given)
//   group MASK                     smoothing groups of the faces that follow (0: hard edges)
//   vertex X Y Z / face A B C      vertices and triangles (indices into this file's vertices)
//   box X0 Y0 Z0 X1 Y1 Z1          a box, one smoothing group per side
//   rounded_box SIZE RADIUS STEPS  a cube of side SIZE with edges rounded by RADIUS
//   cylinder RADIUS HEIGHT SIDES RINGS   along y from 0 to HEIGHT, capped
//   extrude HEIGHT X Z X Z ...     a polygon in the x-z plane (counter-clockwise) raised along y
//   pips SIZE DEPTH                die pips on the six faces of a centred cube of side SIZE
//   bone NAME PARENT X Y Z         a bone at (X, Y, Z); PARENT is a bone name or '-'
//   skin_along_y                   weights every vertex to the two nearest bones by height
//
// Bad directives, numbers, indices and names are reported with their line.
#include <string>
#include <vector>

#include "engine/scene/model/model.h"

namespace XK::ModelPack {

struct BuiltModel {
  std::string name;
  Model* model = nullptr; // one reference for the caller
};

// Builds the source text into a model; false with `error` naming the line on failure.
bool BuildModelSource(const std::string& text, BuiltModel* out, std::string* error);
// Builds a source file without writing it; false with `error` on failure.
bool CheckFile(const char* sourcePath, std::string* error);
// Builds and writes OUT_DIR/NAME.MDL; false with `error` on failure.
bool PackFile(const char* sourcePath, const char* outDir, std::string* error);

} // namespace XK::ModelPack
