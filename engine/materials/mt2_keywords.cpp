/*
 * Turns the text of the XML material file into the numbers that its element handlers work with.
 * Each keyword table goes through one linear search, which returns the value of the matching entry
 * or a failure value chosen by the calling function. Write masks are summed letter by letter, and
 * plain numbers go through strtol and strtof. No errors are raised, so callers have to look at the
 * returned value or count.
 */
#include "engine/materials/mt2_keywords.h"

#include <cstdlib>
#include <utility>

namespace XK {

namespace {

template <class T, size_t N>
T Lookup(const std::pair<const char*, T> (&table)[N], const std::string& text, T otherwise) {
  for (const auto& [keyword, value] : table)
    if (text == keyword) return value;
  return otherwise;
}

} // namespace

uint32_t xk_Mat2Keyword_Comparison(const std::string& text) {
  static const std::pair<const char*, uint32_t> kTable[] = {{"NEVER", 1},   {"LESS", 2},     {"EQUAL", 3},
                                                            {"LESSEQUAL", 4}, {"GREATER", 5}, {"NOTEQUAL", 6},
                                                            {"GREATEREQUAL", 7}, {"ALWAYS", 8}};
  // The suffix matters: T is deduced from the table and from this argument, and a plain 0 would
  // make the two disagree.
  return Lookup(kTable, text, 0u);
}

int32_t xk_Mat2Keyword_BlendFactor(const std::string& text) {
  static const std::pair<const char*, int32_t> kTable[] = {
      {"ZERO", 1},         {"ONE", 2},           {"SRC_COLOUR", 3},      {"INV_SRC_COLOUR", 4},
      {"SRC_ALPHA", 5},    {"INV_SRC_ALPHA", 6}, {"DEST_ALPHA", 7},      {"INV_DEST_ALPHA", 8},
      {"DEST_COLOUR", 9},  {"INV_DEST_COLOUR", 10}, {"ALPHA_SAT", 11},   {"BLEND_FACTOR", 14},
      {"INV_BLEND_FACTOR", 15}};
  return Lookup(kTable, text, -1);
}

int32_t xk_Mat2Keyword_BlendOperation(const std::string& text) {
  static const std::pair<const char*, int32_t> kTable[] = {
      {"ADD", 1}, {"SUBTRACT", 2}, {"REV_SUBTRACT", 3}, {"MIN", 4}, {"MAX", 5}};
  return Lookup(kTable, text, -1);
}

int32_t xk_Mat2Keyword_Address(const std::string& text) {
  static const std::pair<const char*, int32_t> kTable[] = {
      {"WRAP", 1}, {"MIRROR", 2}, {"CLAMP", 3}, {"BORDER", 4}, {"MIRROR_ONCE", 5}};
  return Lookup(kTable, text, -1);
}

int32_t xk_Mat2Keyword_Filter(const std::string& text) {
  static const std::pair<const char*, int32_t> kTable[] = {{"NONE", 0}, {"POINT", 1}, {"LINEAR", 2}, {"ANISOTROPIC", 3}};
  // Failure has to be -1 here, because 0 is the valid value of "NONE".
  return Lookup(kTable, text, -1);
}

uint32_t xk_Mat2Keyword_WriteMask(const std::string& text) {
  if (text == "NONE") return 0;
  uint32_t mask = 0;
  // Letters count in any order and repeats change nothing: "RGB" gives 1 + 2 + 4 = 7. Other
  // characters, lower case included, are skipped.
  for (char c : text) {
    if (c == 'R') mask |= 1;
    if (c == 'G') mask |= 2;
    if (c == 'B') mask |= 4;
    if (c == 'A') mask |= 8;
  }
  return mask;
}

int32_t xk_Mat2_ReadInt(const std::string& text) {
  const long value = std::strtol(text.c_str(), nullptr, 10);
  // Where long has 64 bits, a plain cast would wrap; clamping turns "3000000000" into 2147483647.
  // Text after the digits is ignored.
  return value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : static_cast<int32_t>(value);
}

// Returns how many values were written and leaves the rest of `out` untouched, so the caller can
// set defaults beforehand. "1 0.5 x" with a count of 4 writes two values and returns 2.
int xk_Mat2_ReadFloats(const std::string& text, float* out, int count) {
  const char* at = text.c_str();
  int read = 0;
  while (read < count) {
    char* end = nullptr;
    const float value = std::strtof(at, &end);
    // strtof did not move, so there is no further number. Without this test the remaining entries
    // would be filled with zeros. A comma stops the reading too.
    if (end == at) break;
    out[read++] = value;
    at = end;
  }
  return read;
}

} // namespace XK
