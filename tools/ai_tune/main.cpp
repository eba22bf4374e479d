// ai_tune: tunes the computer players' weights by self-play with the headless runner. Each step
// perturbs the current weights and plays three-seat games of the candidate against two seats
// of the current weights (the candidate's seat rotating); a candidate that wins clearly more
// than its share replaces the current weights. Prints each step and writes the result in the
// weights-file format.
//
//   ai_tune --start FILE --out FILE [--steps N] [--games N] [--seed N] [--map N] [--data DIR]
//           [--work DIR]

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/rules/in_game_player.h"
#include "game/rules/weights_file.h"
#include "tools/headless_game/headless_game.h"

namespace {

struct CTuneOptions {
  std::string start, out, data = XK_DEFAULT_DATA_ROOT, work;
  int steps = 40, games = 30, map = 1;
  uint32_t seed = 1;
};

class CGenerator {
public:
  explicit CGenerator(uint32_t seed) : m_state(seed ? seed : 1) {}
  float Unit() {
    m_state = m_state * 1664525u + 1013904223u;
    return static_cast<float>(m_state >> 8) / 16777216.0f;
  }
  float Gaussian() {
    const float u = std::max(Unit(), 1e-6f), v = Unit();
    return std::sqrt(-2.0f * std::log(u)) * std::cos(6.2831853f * v);
  }

private:
  uint32_t m_state;
};

bool WriteWeights(const std::string& file, int setId, const std::vector<float>& weights) {
  std::ofstream out(file);
  out << setId << "\n" << weights.size() << "\n";
  for (float w : weights) out << w << "\n";
  return static_cast<bool>(out);
}

// Games the seat with `candidate` weights wins against two seats of `incumbent` weights.
int PlayMatch(const CTuneOptions& options, const std::string& candidate, const std::string& incumbent, uint32_t firstSeed) {
  int wins = 0;
  for (int g = 0; g < options.games; ++g) {
    CHeadlessOptions game;
    game.dataRoot = options.data;
    game.mapIndex = options.map;
    game.seed = firstSeed + static_cast<uint32_t>(g);
    game.seats = "ccc";
    const int seat = g % 3;
    game.weightsFiles = {incumbent, incumbent, incumbent};
    game.weightsFiles[static_cast<size_t>(seat)] = candidate;
    CHeadlessGame headless;
    std::string error;
    if (!headless.Setup(game, &error)) {
      std::fprintf(stderr, "ai_tune: %s\n", error.c_str());
      std::exit(1);
    }
    headless.Play();
    const CInGamePlayer* winner = headless.GetGame().GetWinner();
    if (winner && winner->GetIndex() == seat) ++wins;
  }
  return wins;
}

int Usage() {
  std::fprintf(stderr, "usage: ai_tune --start FILE --out FILE [--steps N] [--games N] [--seed N] [--map N] [--data DIR] [--work DIR]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  CTuneOptions options;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i], value = argv[i + 1];
    if (arg == "--start") options.start = value;
    else if (arg == "--out") options.out = value;
    else if (arg == "--steps") options.steps = std::atoi(value.c_str());
    else if (arg == "--games") options.games = std::atoi(value.c_str());
    else if (arg == "--seed") options.seed = static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
    else if (arg == "--map") options.map = std::atoi(value.c_str());
    else if (arg == "--data") options.data = value;
    else if (arg == "--work") options.work = value;
    else return Usage();
  }
  if (options.start.empty() || options.out.empty() || options.games < 3) return Usage();
  CWeightsFile start;
  if (LoadWeightsFile(options.start.c_str(), &start) != 0) {
    std::fprintf(stderr, "ai_tune: cannot read %s\n", options.start.c_str());
    return 1;
  }
  const std::filesystem::path work = options.work.empty() ? std::filesystem::temp_directory_path() : std::filesystem::path(options.work);
  const std::string incumbentFile = (work / "ai_tune_incumbent.txt").string();
  const std::string candidateFile = (work / "ai_tune_candidate.txt").string();
  std::vector<float> incumbent = start.weights;
  CGenerator generator(options.seed);
  uint32_t gameSeed = options.seed * 100003u;
  for (int step = 0; step < options.steps; ++step) {
    std::vector<float> candidate = incumbent;
    for (float& w : candidate)
      if (generator.Unit() < 0.4f) w += 0.3f * generator.Gaussian() * std::max(0.1f, std::fabs(w));
    if (!WriteWeights(incumbentFile, start.setId, incumbent) || !WriteWeights(candidateFile, start.setId, candidate)) {
      std::fprintf(stderr, "ai_tune: cannot write to %s\n", work.string().c_str());
      return 1;
    }
    const int wins = PlayMatch(options, candidateFile, incumbentFile, gameSeed);
    gameSeed += static_cast<uint32_t>(options.games);
    // A third of the games is the candidate's share; keep it only when it clearly beats that.
    const bool accepted = wins * 100 >= options.games * 45;
    std::printf("step %d: candidate won %d of %d%s\n", step + 1, wins, options.games, accepted ? " - accepted" : "");
    std::fflush(stdout);
    if (accepted) incumbent = candidate;
  }
  if (!WriteWeights(options.out, start.setId + 1, incumbent)) {
    std::fprintf(stderr, "ai_tune: cannot write %s\n", options.out.c_str());
    return 1;
  }
  return 0;
}
