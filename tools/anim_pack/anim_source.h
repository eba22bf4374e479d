#pragma once
// Animation sources: the readable keyframe text from which anim_pack builds .RB2 and RBA files.
//
//   # comment to the end of the line
//   rb2                            the file kind: rb2 or rba (first)
//   duration 1.4                   seconds
//   object "dice-node_PIVOT"       objects in file order; each lists its channels or tracks
//
// .RB2 channels and keys (one key a line: time, value, then how the segment after it runs):
//   channel tx                     tx ty tz (translation), rx ry rz (rotation, Euler degrees),
//                                  sx sy sz (scale)
//   key 0.25 1.5                   linear (the default)
//   key 0.5 2 hold                 holds until the next key
//   key 0.75 1 bezier 0.8 1.2 0.7 0.9   Bezier: out-handle time and value, in-handle time and
//                                       value (the in-handle shapes the segment ending here)
// RBA tracks and keys:
//   track translation              key <time> <x y z> [in <x y z>] [out <x y z>] [step]
//   track rotation                 key <time> axis <x y z> <degrees> [ease <in> <out>]
//   track hierarchy                key <time> parent <object index> [position <x y z>]
//                                      [rotate <x y z degrees>]
// Pure functions; any thread.

#include "engine/physics/writer/anim_writer.h"

#include <string>
#include <string_view>
#include <vector>

namespace XK {

// Parses a source and writes the file image; *isRb2 tells its kind. False with "line N: message"
// in *error when the source is malformed.
bool xk_AnimSource_Build(std::string_view text, std::vector<uint8_t>* out, bool* isRb2, std::string* error);
// The parsed descriptions (exactly one is filled, by the source's kind).
bool xk_AnimSource_Parse(std::string_view text, bool* isRb2, Rb2Source* rb2, RbaSource* rba, std::string* error);

} // namespace XK
