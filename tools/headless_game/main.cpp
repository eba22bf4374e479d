// headless_game: plays whole games without a display and prints the seats' decision log and the
// result; or replays a decision log and prints the board it ends with.
//
//   headless_game [--map N] [--type world|command|classic] [--setup 0|1] [--players N]
//                 [--seed N] [--pacing X] [--length 0|1|2] [--data DIR] [--quiet]
//                 [--seats LETTERS] [--weights SEAT FILE] [--frames N] [--replay FILE]
//
// --seats gives one letter a seat: r a random scripted seat attacking from strong into weak
// countries (the default), u a random scripted seat choosing uniformly among the legal actions,
// c a computer player;
// --weights gives a computer seat (0-based) its own weights file.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "tools/headless_game/headless_game.h"

namespace {
int Usage() {
  std::fprintf(stderr,
               "usage: headless_game [--map N] [--type world|command|classic] [--setup 0|1] [--players N]\n"
               "                     [--seed N] [--pacing X] [--length 0|1|2] [--data DIR] [--quiet]\n"
               "                     [--seats LETTERS] [--weights SEAT FILE] [--frames N] [--replay FILE]\n");
  return 2;
}
}  // namespace

int main(int argc, char** argv) {
  CHeadlessOptions options;
  options.dataRoot = XK_DEFAULT_DATA_ROOT;
  std::string replayFile;
  bool quiet = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    if (arg == "--quiet") {
      quiet = true;
      continue;
    }
    if (value == nullptr) return Usage();
    ++i;
    if (arg == "--map") options.mapIndex = std::atoi(value);
    else if (arg == "--type") { if (!ParseGameTypeName(value, &options.gameType)) return Usage(); }
    else if (arg == "--setup") options.setupType = std::atoi(value);
    else if (arg == "--players") options.players = std::atoi(value);
    else if (arg == "--seed") options.seed = static_cast<uint32_t>(std::strtoul(value, nullptr, 10));
    else if (arg == "--pacing") options.pacing = static_cast<float>(std::atof(value));
    else if (arg == "--length") options.gameLength = std::atoi(value);
    else if (arg == "--data") options.dataRoot = value;
    else if (arg == "--replay") replayFile = value;
    else if (arg == "--seats") options.seats = value;
    else if (arg == "--frames") options.maxFrames = std::atoi(value);
    else if (arg == "--weights") {
      if (i + 1 >= argc) return Usage();
      const size_t seat = static_cast<size_t>(std::atoi(value));
      if (seat > 5) return Usage();
      if (options.weightsFiles.size() <= seat) options.weightsFiles.resize(seat + 1);
      options.weightsFiles[seat] = argv[++i];
    }
    else return Usage();
  }

  CHeadlessGame game;
  if (!replayFile.empty()) game.SetReplaying();
  std::string error;
  if (!game.Setup(options, &error)) {
    std::fprintf(stderr, "headless_game: %s\n", error.c_str());
    return 1;
  }
  if (!replayFile.empty()) {
    std::ifstream in(replayFile);
    if (!in) {
      std::fprintf(stderr, "headless_game: cannot open %s\n", replayFile.c_str());
      return 1;
    }
    std::vector<CLoggedDecision> log;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      if (line.empty() || line[0] == '#') continue;
      CLoggedDecision logged;
      if (!CLoggedDecision::Parse(line, logged)) {
        std::fprintf(stderr, "headless_game: %s:%d: not a decision: %s\n", replayFile.c_str(), number, line.c_str());
        return 1;
      }
      log.push_back(std::move(logged));
    }
    const bool complete = game.Replay(log);
    std::printf("# board %s\n# %s%s\n", game.DescribeBoard().c_str(), game.DescribeResult().c_str(),
                complete ? "" : " (the log did not fit this game)");
    return complete ? 0 : 1;
  }
  const bool finished = game.Play();
  if (!quiet)
    for (const CLoggedDecision& logged : game.GetLog()) std::printf("%s\n", logged.Format().c_str());
  std::printf("# board %s\n# %s\n", game.DescribeBoard().c_str(), game.DescribeResult().c_str());
  return finished ? 0 : 1;
}
