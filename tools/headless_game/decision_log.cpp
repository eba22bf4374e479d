/*
 * Turns logged decisions and game options into lines of text and back. FormatLogHeader and
 * CLoggedDecision::Format write what ParseLogHeader and CLoggedDecision::Parse read, so a change
 * to one side needs the same change on the other. ReadDecisionLog goes through the stream once in
 * three stages: before the header, among the decisions, and after the closing board line. The
 * parsers fill a local value first and hand it over at the end, so a refused line leaves their
 * result untouched.
 */
#include "tools/headless_game/decision_log.h"

#include <charconv>
#include <cstring>
#include <istream>
#include <sstream>

#include "game/rules/game_session.h"
#include "tools/headless_game/headless_game.h"

namespace {

constexpr const char* kHeaderStart = "# headless_game";
constexpr const char* kBoardStart = "# board ";

const struct {
  const char* name;
  int type;
} kGameTypes[] = {{"world", GAMETYPE_WORLD_CONQUEST}, {"command", GAMETYPE_COMMAND_ROOM}, {"classic", GAMETYPE_CLASSIC}};

bool StartsWith(const std::string& text, const char* start) { return text.rfind(start, 0) == 0; }

// The whole text as a number in [low, high]; false for anything else.
template <typename T> bool ParseNumber(const std::string& text, T low, T high, T* out) {
  T value{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character that is no digit, so "4x" parses as 4 with end short
  // of the text's end and is refused. An empty text or a number too large for T sets ec.
  if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high) return false;
  *out = value;
  return true;
}

std::string LineError(int line, const std::string& message) { return "line " + std::to_string(line) + ": " + message; }

}  // namespace

bool ParseGameTypeName(const char* name, int* type) {
  for (const auto& entry : kGameTypes)
    if (std::strcmp(name, entry.name) == 0) {
      *type = entry.type;
      return true;
    }
  return false;
}

const char* GetGameTypeShortName(int type) {
  for (const auto& entry : kGameTypes)
    if (entry.type == type) return entry.name;
  return "?";
}

std::string CLoggedDecision::Format() const {
  std::ostringstream line;
  // An issuer of -1, a decision without a player, is written as 0, and Parse turns it back into
  // -1.
  line << issuer + 1 << ' ' << kind;
  for (int32_t field : payload) line << ' ' << field;
  return line.str();
}

bool CLoggedDecision::Parse(const std::string& line, CLoggedDecision& out) {
  std::istringstream in(line);
  CLoggedDecision parsed;
  if (!(in >> parsed.issuer >> parsed.kind)) return false;
  --parsed.issuer;
  int32_t field = 0;
  while (in >> field) parsed.payload.push_back(field);
  // The loop ends at the first field that does not read as a number. In "1 4 7 q" it stops before
  // the q, short of the end, and the line is refused; trailing spaces do no harm.
  if (!in.eof()) return false;
  out = std::move(parsed);
  return true;
}

std::string FormatLogHeader(const CHeadlessOptions& options) {
  std::string seats = options.seats.substr(0, static_cast<size_t>(options.players));
  // Pads with the letter for a biased random seat, the default for seats not given: "c" with three
  // players is written as "crr". ParseLogHeader relies on one letter for each player.
  seats.resize(static_cast<size_t>(options.players), 'r');
  std::ostringstream line;
  line << kHeaderStart << " map=" << options.mapIndex << " type=" << GetGameTypeShortName(options.gameType)
       << " setup=" << options.setupType << " length=" << options.gameLength << " players=" << options.players
       << " seats=" << seats << " seed=" << options.seed;
  return line.str();
}

bool ParseLogHeader(const std::string& line, CHeadlessOptions* options, std::string* error) {
  if (!StartsWith(line, kHeaderStart)) {
    *error = "not a log header (it starts \"" + std::string(kHeaderStart) + "\")";
    return false;
  }
  std::istringstream in(line.substr(std::strlen(kHeaderStart)));
  // Works on a copy, so fields that the header does not carry, such as the data folder, keep the
  // caller's values.
  CHeadlessOptions parsed = *options;
  std::string field;
  unsigned given = 0;
  while (in >> field) {
    const size_t equals = field.find('=');
    const std::string key = field.substr(0, equals), value = equals == std::string::npos ? "" : field.substr(equals + 1);
    bool ok = false;
    unsigned bit = 0;
    if (key == "map") ok = ParseNumber(value, 1, 1000, &parsed.mapIndex), bit = 1;
    else if (key == "type") ok = ParseGameTypeName(value.c_str(), &parsed.gameType), bit = 2;
    else if (key == "setup") ok = ParseNumber(value, 0, 1, &parsed.setupType), bit = 4;
    else if (key == "length") ok = ParseNumber(value, 0, 2, &parsed.gameLength), bit = 8;
    else if (key == "players") ok = ParseNumber(value, 2, 6, &parsed.players), bit = 16;
    else if (key == "seats") ok = !value.empty() && value.find_first_not_of("ruc") == std::string::npos, parsed.seats = value, bit = 32;
    else if (key == "seed") ok = ParseNumber(value, 0u, 0xFFFFFFFFu, &parsed.seed), bit = 64;
    // No key matched. This is tested before ok, so an unknown name is not reported as a bad value.
    if (bit == 0) {
      *error = "unknown header field \"" + key + "\"";
      return false;
    }
    if (!ok) {
      *error = "bad header value \"" + field + "\"";
      return false;
    }
    given |= bit;
  }
  // The seven bits add up to 127 (1+2+4+8+16+32+64), so a sum below that means a field is absent.
  // Fields may come in any order, and the last of a repeated one counts.
  if (given != 127) {
    *error = "the header lacks a field (it needs map, type, setup, length, players, seats and seed)";
    return false;
  }
  if (parsed.seats.size() != static_cast<size_t>(parsed.players)) {
    *error = "the header's seats do not match its players";
    return false;
  }
  *options = parsed;
  return true;
}

bool ReadDecisionLog(std::istream& in, CHeadlessOptions* options, CDecisionLog* log, std::string* error) {
  CDecisionLog read;
  std::string text;
  int line = 0;
  bool header = false, closed = false;
  while (std::getline(in, text)) {
    ++line;
    if (!header) {
      if (text.empty()) continue;
      // This fills the options at once, so they hold the header's game even if a later line of the
      // log is refused.
      if (!ParseLogHeader(text, options, error)) {
        *error = LineError(line, *error);
        return false;
      }
      header = true;
      continue;
    }
    // Must come before the test for '#', which would skip the board line as a comment.
    if (StartsWith(text, kBoardStart)) {
      if (closed) {
        *error = LineError(line, "a second board line");
        return false;
      }
      read.board = text.substr(std::strlen(kBoardStart));
      closed = true;
      continue;
    }
    if (text.empty() || text[0] == '#') continue;
    CLoggedDecision logged;
    if (closed) {
      *error = LineError(line, "a decision after the closing board line");
      return false;
    }
    if (!CLoggedDecision::Parse(text, logged)) {
      *error = LineError(line, "not a decision: " + text);
      return false;
    }
    logged.line = line;
    read.decisions.push_back(std::move(logged));
  }
  if (!header) {
    *error = "the log is empty (no header line)";
    return false;
  }
  if (!closed) {
    *error = LineError(line, "the log is cut short (it has no closing board line)");
    return false;
  }
  *log = std::move(read);
  return true;
}
