#pragma once
// Scene sources: the readable text description from which scene_pack builds ".CNT" scene files.
//
//   # comment to the end of the line
//   scene "Name" {               the root lump
//     flags USER1 NO_BOUNDS      NO_BOUNDS, USER1..USER5, MIRRORED, BILLBOARD, WORLD_SPACE
//     value 3                    the scene value word
//     position 0 10 0            translation
//     rotate 0 45 0              degrees about X, then Y, then Z
//     scale 2                    uniform scale, before the rotation
//     matrix 1 0 0  0 1 0  0 0 1  0 0 0     (instead of position, rotate and scale)
//     sort_bias 0.5
//     model "BOARD\TEMPLE"       a model lump loaded by that name
//     light point { colour 1 0.9 0.8 1  range 300  cones 22.5 45  near 1  shadows 1  map 512 512
//                   box 20 20  bias 0.003  strength 1  maps 1  split 0.5 0.1 2000
//                   blend 1 0xFF000000  params 1 1 0 0  image "GOBO" }
//     spline closed { point 0 0 0 in 1 0 0 out 1 0 0   point 5 0 0 }
//     lump "child" { ... }       children, in file order
//   }
// Light kinds: point, directional, spot, flare, ambient. A light lump needs no other keyword.
// Pure functions; any thread.

#include "engine/scene/writer/scene_writer.h"

#include <string>
#include <string_view>

namespace XK {

// Parses a source into the description of its scene file. False with "line N: message" in
// *error when the source is malformed.
bool xk_SceneSource_Parse(std::string_view text, SceneNode* out, std::string* error);
// Parses and writes the scene file's bytes (current version).
bool xk_SceneSource_Build(std::string_view text, SaveStream* out, std::string* error);

} // namespace XK
