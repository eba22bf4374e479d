// Parsing the wide-string markup commands.
#include "engine/render/text/markup.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

namespace XK {

// Recognises commands inside wide text and resolves their colour and font arguments. The parser
// copies what stands between the parentheses as narrow upper-case text, and the two lookups read a
// bracketed argument in that narrow form. Both stacks are single static objects handed out by
// reference, so what one layout pushes stays until something removes it.
MarkupKind xk_Text_ParseMarkupCommand(const char16_t* text, int32_t length, int32_t index, char* command,
                                      int32_t* end) {
  command[0] = 0;
  *end = index + 1;
  const bool opens = index + 1 < length && text[index + 1] == u'(';
  if (!opens) {
    if (index + 2 < length && text[index + 1] == u'@' && text[index + 2] == u'(') return MarkupKind::Escape;
    return MarkupKind::Literal;
  }
  // After "@@(" the second '@' must not open a command.
  if ((index > 0 && text[index - 1] == u'@') || length <= 3) return MarkupKind::Literal;
  int32_t kept = 1;  // the '('
  int32_t n = 0;
  for (int32_t i = index + 2; i < length; ++i) {
    if (text[i] == u')') {
      command[n] = 0;
      *end = i + 1;
      return MarkupKind::Command;
    }
    // Dropped characters do not count towards the limit.
    if (text[i] > 255) continue;
    // As kept starts at 1, at most 1021 characters are stored, leaving room for the terminator.
    if (++kept > kMarkupMaxCommand) break;
    command[n++] = char(std::toupper(uint8_t(text[i])));
  }
  // Without a ')' the partly copied text is discarded.
  command[0] = 0;
  return MarkupKind::Literal;
}

bool xk_Text_ParseColour(const char* text, uint32_t* colour) {
  int rgb[3];
  if (std::sscanf(text, "[%d,%d,%d]", &rgb[0], &rgb[1], &rgb[2]) != 3) return false;
  for (int& c : rgb) {
    if (c > 255 || c < 0) c = 255;
  }
  *colour = 0xFF000000u + uint32_t(rgb[0]) * 65536u + uint32_t(rgb[1]) * 256u + uint32_t(rgb[2]);
  return true;
}

Font* xk_Text_FindMarkupFont(const char* text) {
  if (*text != '[') return nullptr;
  const char* close = std::strchr(text + 1, ']');
  if (!close) return nullptr;
  std::string name;
  for (const char* p = text + 1; p < close; ++p) {
    if (*p != '\t' && *p != '\n' && *p != '\r' && *p != ' ') name += *p;
  }
  return name.size() > 259 ? nullptr : xk_Font_FindByName(name.c_str());
}

std::vector<Font*>& xk_Text_FontStack() {
  static std::vector<Font*> stack;
  return stack;
}

std::vector<ColourSet>& xk_Text_ColourStack() {
  static std::vector<ColourSet> stack;
  return stack;
}

}  // namespace XK
