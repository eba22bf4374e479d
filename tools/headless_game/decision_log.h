#pragma once
// The headless runner's decision log as text. A log opens with a header line naming the game it
// belongs to, then holds one decision a line, and closes with the board the game ended with:
//
//   # headless_game map=1 type=world setup=0 length=1 players=3 seats=crr seed=5
//   <player> <kind> <payload field> ...        one line per seat decision; player is 1-based
//   # board <owner>:<troops> ...                the board digest (DescribeBoard)
//
// Other lines starting with '#' and empty lines are comments. A replay takes the game from the
// header and checks the board it ends with against the closing digest.

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

struct CHeadlessOptions;

struct CLoggedDecision {
  int issuer = -1;  // player index (0-based; the text is 1-based)
  int kind = 0;
  std::vector<int32_t> payload;
  int line = 0;  // the line of the log file it was read from; 0 when not read from a file

  // "<issuer + 1> <kind> <payload fields ...>"
  std::string Format() const;
  // False for a line that is not a logged decision.
  static bool Parse(const std::string& line, CLoggedDecision& out);
};

// The game type named "world", "command" or "classic"; false (type unchanged) for any other name.
bool ParseGameTypeName(const char* name, int* type);
// The name ParseGameTypeName takes for a game type; "?" for none.
const char* GetGameTypeShortName(int type);

// "# headless_game map=... seed=...": the game of the options, seats written out for every player.
std::string FormatLogHeader(const CHeadlessOptions& options);
// Fills the game fields of options from a header line; false with the reason otherwise.
bool ParseLogHeader(const std::string& line, CHeadlessOptions* options, std::string* error);

struct CDecisionLog {
  std::vector<CLoggedDecision> decisions;
  std::string board;  // the closing digest, without "# board "
};

// Reads a whole log; the game fields of options come from its header. False with the reason,
// naming the line, for an empty log, a missing or bad header, a line that is not a decision, or a
// log cut short (no closing board line).
bool ReadDecisionLog(std::istream& in, CHeadlessOptions* options, CDecisionLog* log, std::string* error);
