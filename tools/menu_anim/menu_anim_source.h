#pragma once
// Menu animation timelines: the readable source of ".BIN" menu animation data.
//
// One record a line; '#' starts a comment. "layer N" (0-255) starts a layer; each record is an
// opcode (its name, or its number 0-127), the part id it addresses (0-255) and up to 31
// arguments: numbers (as C reads them) or double-quoted strings ("i:NAME" names an image).
// Every layer ends with a content_end or timeline_end record, and nothing follows it in the
// layer. Strings go into the file's table in order of first use; at most 128 can be referenced.
//
//   layer 1
//     set_position 3 100 200
//     move_x 3 200 1.0 "linear"
//     wait 0 0.5
//     timeline_end 0

#include <cstdint>
#include <string>
#include <vector>

namespace XK {

// Encodes a timeline; false with "line N: reason" in *error for a bad source.
bool xk_MenuAnim_Encode(const std::string& source, std::vector<std::uint8_t>* out, std::string* error);

}  // namespace XK
