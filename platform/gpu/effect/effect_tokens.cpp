/*
 * Splits effect source into tokens in a single pass, dropping whitespace and comments. Each token
 * carries its kind, text, line and byte offset. The first lexical error stops the scan with a
 * message that names the line; success ends the list with an End token.
 */
#include <cctype>

#include "platform/gpu/effect/effect_local.h"

namespace XK {
namespace {

// The cast avoids passing a negative char to the cctype functions, which is undefined.
bool IsIdentStart(char c) { return std::isalpha(uint8_t(c)) || c == '_'; }
bool IsIdent(char c) { return std::isalnum(uint8_t(c)) || c == '_'; }

std::string LineError(uint32_t line, const std::string& what) { return "line " + std::to_string(line) + ": " + what; }

}  // namespace

bool xk_Effect_Tokenise(std::string_view s, std::vector<EffectToken>* tokens, std::string* error) {
  tokens->clear();
  uint32_t line = 1;
  bool lineStart = true;
  size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    if (c == '\n') { ++line; lineStart = true; ++i; continue; }
    if (std::isspace(uint8_t(c))) { ++i; continue; }
    if (c == '/' && i + 1 < s.size() && s[i + 1] == '/') {
      while (i < s.size() && s[i] != '\n') ++i;
      continue;
    }
    if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      // Remembered because line advances inside the comment, while the error should name where it
      // opened.
      const uint32_t startLine = line;
      i += 2;
      while (i + 1 < s.size() && !(s[i] == '*' && s[i + 1] == '/')) line += s[i++] == '\n';
      if (i + 1 >= s.size()) { *error = LineError(startLine, "comment not closed"); return false; }
      i += 2;
      continue;
    }
    // Whitespace and comments leave lineStart set, so an indented '#' still counts as a directive.
    if (c == '#') {
      *error = LineError(line, lineStart ? "preprocessor directives are not supported in effect files" : "unexpected '#'");
      return false;
    }
    lineStart = false;
    const size_t b = i;
    EffectTokenKind kind;
    if (IsIdentStart(c)) {
      while (i < s.size() && IsIdent(s[i])) ++i;
      kind = EffectTokenKind::Identifier;
    } else if (std::isdigit(uint8_t(c)) || (c == '.' && i + 1 < s.size() && std::isdigit(uint8_t(s[i + 1])))) {
      // Signs belong to a number only right after an e, so "1.5e-3" is one token while "1-2" is
      // three. Malformed numerals are not rejected here.
      while (i < s.size() && (IsIdent(s[i]) || s[i] == '.' ||
                              ((s[i] == '+' || s[i] == '-') && (s[i - 1] == 'e' || s[i - 1] == 'E'))))
        ++i;
      kind = EffectTokenKind::Number;
    } else if (c == '"') {
      ++i;
      while (i < s.size() && s[i] != '"' && s[i] != '\n') ++i;
      if (i >= s.size() || s[i] != '"') { *error = LineError(line, "string not closed"); return false; }
      ++i;
      // The text excludes the quotes, but the offset points at the opening one. Backslashes have
      // no special meaning.
      tokens->push_back({EffectTokenKind::String, s.substr(b + 1, i - b - 2), line, b});
      continue;
    } else if (std::ispunct(uint8_t(c))) {
      ++i;
      // Punctuation is one character per token, so "==" arrives as two.
      kind = EffectTokenKind::Punct;
    } else {
      *error = LineError(line, "unexpected character");
      return false;
    }
    tokens->push_back({kind, s.substr(b, i - b), line, b});
  }
  tokens->push_back({EffectTokenKind::End, {}, line, s.size()});
  return true;
}

}  // namespace XK
