/*
 * Matches a whole name against a pattern of alternatives separated by ';'. Each alternative is
 * walked from left to right: Parse decodes the next element with its repeat prefix, and Test
 * decides whether that element accepts one character. A '*' without a prefix is handled by the
 * walk itself. '/' escapes a character and also introduces classes and repeat counts.
 */
#include "engine/foundation/files/wad.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// One pattern element: a character test and how many characters it takes.
struct Element {
  std::string_view set; // the text of a [set] without its brackets, or empty
  bool negated = false;
  bool any = false;     // '?'
  char literal = 0;
  char cls = 0;         // 'a' letters, 'd' digits, 'w' white space
  int repeat = 1;       // exact count; -1 as many as match
};

char xk_WildcardEscape(char c) {
  switch (c) {
  case 'n': return '\n';
  case 'r': return '\r';
  case 't': return '\t';
  default: return c;
  }
}

bool InClass(char cls, char c) {
  switch (cls) {
  case 'a': return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  case 'd': return c >= '0' && c <= '9';
  default: return c == '\n' || c == '\r' || c == '\t' || c == ' ';
  }
}

bool xk_WildcardMatchSet(std::string_view set, char c) {
  for (size_t i = 0; i < set.size(); ++i) {
    char low = set[i];
    if (low == '/' && i + 1 < set.size()) low = xk_WildcardEscape(set[++i]);
    char high = low;
    // A '-' forms a range only with a character after it: "a-f" covers a to f, while "a-" is the
    // two characters a and '-'.
    if (i + 2 < set.size() && set[i + 1] == '-') {
      high = set[i + 2];
      if (high == '/' && i + 3 < set.size()) {
        high = xk_WildcardEscape(set[i + 3]);
        ++i;
      }
      i += 2;
    }
    if (c >= low && c <= high) return true;
  }
  return false;
}

bool Test(const Element& e, char c) {
  if (e.any) return true;
  if (e.cls) return InClass(e.cls, c);
  // An empty negated set "[~]" still comes here and accepts every character; an empty "[]" falls
  // through to literal 0.
  if (!e.set.empty() || e.negated) return xk_WildcardMatchSet(e.set, c) != e.negated;
  return c == e.literal;
}

// Parses the element at p; returns the position after it.
size_t Parse(std::string_view p, size_t at, Element* e) {
  *e = Element{};
  if (at < p.size() && p[at] == '/' && at + 1 < p.size()) {
    if (p[at + 1] == '?') {
      e->repeat = -1;
      at += 2;
    } else if (p[at + 1] >= '0' && p[at + 1] <= '9') {
      // "/3x" asks for exactly three x. Reading stops once the count reaches 100000, so it cannot
      // overflow; digits left over are parsed as the element.
      size_t end = at + 1;
      int count = 0;
      while (end < p.size() && p[end] >= '0' && p[end] <= '9' && count < 100000) count = count * 10 + (p[end++] - '0');
      e->repeat = count;
      at = end;
    }
  }
  if (at >= p.size()) return at;
  const char c = p[at];
  if (c == '?') {
    e->any = true;
    return at + 1;
  }
  if (c == '[') {
    size_t start = at + 1;
    if (start < p.size() && p[start] == '~') {
      e->negated = true;
      ++start;
    }
    // Escaped pairs are stepped over together, so "/]" does not end the set. Without a closing
    // bracket the set takes the rest of the pattern.
    size_t end = start;
    while (end < p.size() && p[end] != ']') end += (p[end] == '/' && end + 1 < p.size()) ? 2 : 1;
    e->set = p.substr(start, std::min(end, p.size()) - start);
    if (e->set.empty() && !e->negated) e->literal = 0;
    return end < p.size() ? end + 1 : end;
  }
  if (c == '/' && at + 1 < p.size()) {
    const char next = p[at + 1];
    if (next == 'a' || next == 'd' || next == 'w') {
      e->cls = next;
    } else {
      e->literal = xk_WildcardEscape(next);
    }
    return at + 2;
  }
  e->literal = c;
  return at + 1;
}

bool MatchAlternative(std::string_view name, std::string_view p) {
  size_t n = 0;
  size_t at = 0;
  while (at < p.size()) {
    if (p[at] == '*') {
      while (at < p.size() && p[at] == '*') ++at;
      if (at >= p.size()) return true;
      Element next;
      // The position after the element is ignored: the star only skips to the first character it
      // accepts, and the main loop then parses it again and consumes that character.
      Parse(p, at, &next);
      while (n < name.size() && !Test(next, name[n])) ++n;
      if (n >= name.size()) return false;
      continue;
    }
    Element e;
    at = Parse(p, at, &e);
    if (e.repeat < 0) {
      while (n < name.size() && Test(e, name[n])) ++n;
      continue;
    }
    for (int k = 0; k < e.repeat; ++k) {
      if (n >= name.size() || !Test(e, name[n])) return false;
      ++n;
    }
  }
  return n == name.size();
}

} // namespace

bool xk_WildcardMatch(const char* name, const char* pattern) {
  if (!name || !pattern) return false;
  const std::string_view p = pattern;
  bool matched = false;
  bool invert = false;
  size_t start = 0;
  // The bound is inclusive so that an empty pattern, or the end after a last ';', still gives one
  // empty alternative, which matches only an empty name.
  while (start <= p.size()) {
    size_t end = start;
    while (end < p.size() && !(p[end] == ';' && (end == 0 || p[end - 1] != '/'))) ++end;
    std::string_view alternative = p.substr(start, end - start);
    // One '~' inverts the result of the whole pattern: "~*.txt;*.log" accepts names that fit
    // neither. The loop therefore goes on after a match, as a later alternative may still set it.
    if (!alternative.empty() && alternative[0] == '~') {
      invert = true;
      alternative.remove_prefix(1);
    }
    if (!matched && MatchAlternative(name, alternative)) matched = true;
    start = end + 1;
  }
  return matched != invert;
}
