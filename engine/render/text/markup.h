#pragma once
// The wide-string markup: @( ... ) commands with keywords (PUSH_FONT[name], POP_FONT,
// ADD_ICON[, PUSH_COL[r,g,b], POP_COL, RUBY), the @@( escape, and the two markup stacks. Used
// only under the text lock.

#include <cstdint>
#include <vector>

#include "engine/render/text/font.h"

namespace XK {

enum class MarkupKind { Literal, Escape, Command };

// Longest command: the '(' and the kept characters before the ')'.
inline constexpr int32_t kMarkupMaxCommand = 1022;

// At the '@' at index: Literal (the '@' is an ordinary character), Escape (the '@' alone is
// consumed: "@@(" shows as "@(") or Command (consumed up to *end, the index after its ')').
// A command's text, upper case and without characters above 255, goes to command (terminated;
// room for kMarkupMaxCommand + 1 bytes).
MarkupKind xk_Text_ParseMarkupCommand(const char16_t* text, int32_t length, int32_t index, char* command,
                                      int32_t* end);
// The colour of "[r,g,b]" (numbers above 255 or negative read as 255), opaque; false without
// three numbers.
bool xk_Text_ParseColour(const char* text, uint32_t* colour);
// The loaded font named by "[name]" (tabs, line breaks and spaces removed; at most 259
// characters), or null.
Font* xk_Text_FindMarkupFont(const char* text);

// The font and colour stacks, emptied at the start of every layout.
std::vector<Font*>& xk_Text_FontStack();
std::vector<ColourSet>& xk_Text_ColourStack();

}  // namespace XK
