#pragma once
// The headless runner's command line: every option with its range, checked before a game is set
// up, so a bad number, a value out of range, an unknown seat letter, a missing value or an
// unknown option is refused with a message naming it.

#include <set>
#include <string>

#include "tools/headless_game/headless_game.h"

struct CHeadlessCommandLine {
  CHeadlessOptions options;
  std::string replayFile;
  bool quiet = false;
  // The game options given on the command line ("--map", ...), which a replayed log must match.
  std::set<std::string> given;
};

// Parses argv into out (whose options hold the defaults on entry). Returns -1 when the program
// goes on; otherwise the exit status, 0 after --help (the help in *text) or non-zero after an
// error (the message in *text).
int ParseHeadlessCommandLine(int argc, const char* const* argv, CHeadlessCommandLine* out, std::string* text);

// The first game option given on the command line whose value differs from the log's header, as
// "--<name>: this log is of a game with <name> <value>"; empty when they agree.
std::string CompareWithLogHeader(const CHeadlessCommandLine& commandLine, const CHeadlessOptions& header);
