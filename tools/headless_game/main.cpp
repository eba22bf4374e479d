// headless_game: plays whole games without a display and prints the seats' decision log and the
// result; or replays a decision log and checks the board it ends with. `headless_game --help`
// describes the options and the output.

#include <cstdio>
#include <fstream>
#include <string>

#include "tools/common/command_line.h"
#include "tools/headless_game/command_line.h"
#include "tools/headless_game/decision_log.h"
#include "tools/headless_game/headless_game.h"

namespace {

// Writes to stderr, which keeps the message out of a log redirected from stdout.
int Fail(const std::string& message) {
  std::fprintf(stderr, "headless_game: %s\n", message.c_str());
  return 1;
}

int Replay(const CHeadlessCommandLine& commandLine) {
  std::ifstream in(commandLine.replayFile);
  if (!in) return Fail("cannot open " + commandLine.replayFile);
  // Starts from the command line's options because the log header does not carry them all, the
  // data root for one; ReadDecisionLog then fills in the logged ones.
  CHeadlessOptions options = commandLine.options;
  CDecisionLog log;
  std::string error;
  if (!ReadDecisionLog(in, &options, &log, &error)) return Fail(commandLine.replayFile + ": " + error);
  // An option given on the command line can be checked against the header only once the log has
  // been read.
  if (const std::string mismatch = CompareWithLogHeader(commandLine, options); !mismatch.empty())
    return Fail(commandLine.replayFile + ": " + mismatch);
  CHeadlessGame game;
  // Set before Setup, so the game is built for a replay and not for live seats.
  game.SetReplaying();
  if (!game.Setup(options, &error)) return Fail(error);
  const bool complete = game.Replay(log.decisions, &error);
  // Printed before the checks below, so a replay that fails still shows the board it reached.
  std::printf("%s\n%s# board %s\n# %s\n", FormatLogHeader(options).c_str(), game.DescribeNames().c_str(), game.DescribeBoard().c_str(),
              game.DescribeResult().c_str());
  if (!complete) return Fail(commandLine.replayFile + ": " + error);
  if (game.DescribeBoard() != log.board) return Fail(commandLine.replayFile + ": the replay ends with another board than the log's");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CHeadlessCommandLine commandLine;
  commandLine.options.dataRoot = XK_DEFAULT_DATA_ROOT;
  std::string text;
  // A status of 0 or more ends the run here, 0 after --help and 2 after a bad option; -1 means go
  // on.
  if (const int status = ParseHeadlessCommandLine(argc, argv, &commandLine, &text); status >= 0)
    return xk_Tool_PrintParseResult(status, text);
  if (!commandLine.replayFile.empty()) return Replay(commandLine);

  CHeadlessGame game;
  std::string error;
  if (!game.Setup(commandLine.options, &error)) return Fail(error);
  // An unfinished game still prints its log and board; the exit code of 1 marks it.
  const bool finished = game.Play();
  std::printf("%s\n", FormatLogHeader(commandLine.options).c_str());
  if (!commandLine.quiet)
    for (const CLoggedDecision& logged : game.GetLog()) std::printf("%s\n", logged.Format().c_str());
  std::printf("%s# board %s\n# %s\n", game.DescribeNames().c_str(), game.DescribeBoard().c_str(), game.DescribeResult().c_str());
  return finished ? 0 : 1;
}
