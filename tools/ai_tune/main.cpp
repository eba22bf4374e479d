// ai_tune: tunes the computer players' weights with the headless runner, and measures them.
// Each tuning step perturbs the current weights and plays the same seeded games with the
// candidate and with the current weights: two-seat games against the current weights (the
// seats alternating; the candidate must win 55% of them) or, with --against random,
// three-seat games against two random seats (the candidate must win more games than the
// current weights did); --against uniform uses random seats that choose uniformly among the
// legal actions instead of the biased ones. Prints each step and writes the result in the
// weights-file format. With --measure it only plays: the weights of --start against those of
// --out (or random seats) and prints the share of games they won.
//
//   ai_tune --start FILE --out FILE [--against weights|random|uniform] [--measure] [--steps N]
//           [--games N] [--seed N] [--map N] [--data DIR] [--work DIR]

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
  bool againstRandom = false;
  char randomSeat = 'r';  // the letter of the random seats
  bool measure = false;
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

// Games the `candidate` weights win: two seats against `opponent` weights (seats alternating),
// or, with opponent empty, three seats against two random seats (the computer seat rotating).
int PlayMatch(const CTuneOptions& options, const std::string& candidate, const std::string& opponent, uint32_t firstSeed) {
  int wins = 0;
  for (int g = 0; g < options.games; ++g) {
    CHeadlessOptions game;
    game.dataRoot = options.data;
    game.mapIndex = options.map;
    game.seed = firstSeed + static_cast<uint32_t>(g);
    int seat = 0;
    if (opponent.empty()) {
      game.players = 3;
      seat = g % 3;
      game.seats = std::string(3, options.randomSeat);
      game.seats[static_cast<size_t>(seat)] = 'c';
      game.weightsFiles = {candidate, candidate, candidate};
    } else {
      game.players = 2;
      seat = g % 2;
      game.seats = "cc";
      game.weightsFiles = {opponent, opponent};
      game.weightsFiles[static_cast<size_t>(seat)] = candidate;
    }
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
  std::fprintf(stderr, "usage: ai_tune --start FILE --out FILE [--against weights|random|uniform] [--measure] [--steps N] [--games N]\n"
               "               [--seed N] [--map N] [--data DIR] [--work DIR]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  CTuneOptions options;
  for (int i = 1; i < argc; i += 2) {
    const std::string arg = argv[i];
    if (arg == "--measure") {
      options.measure = true;
      --i;
      continue;
    }
    if (i + 1 >= argc) return Usage();
    const std::string value = argv[i + 1];
    if (arg == "--against") {
      if (value != "weights" && value != "random" && value != "uniform") return Usage();
      options.againstRandom = value != "weights";
      options.randomSeat = value == "uniform" ? 'u' : 'r';
    } else if (arg == "--start") options.start = value;
    else if (arg == "--out") options.out = value;
    else if (arg == "--steps") options.steps = std::atoi(value.c_str());
    else if (arg == "--games") options.games = std::atoi(value.c_str());
    else if (arg == "--seed") options.seed = static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
    else if (arg == "--map") options.map = std::atoi(value.c_str());
    else if (arg == "--data") options.data = value;
    else if (arg == "--work") options.work = value;
    else return Usage();
  }
  if (options.start.empty() || (options.out.empty() && !(options.measure && options.againstRandom)) || options.games < 2) return Usage();
  if (options.measure) {
    const int wins = PlayMatch(options, options.start, options.againstRandom ? "" : options.out, options.seed);
    std::printf("%s won %d of %d games (%.1f%%)\n", options.start.c_str(), wins, options.games, 100.0 * wins / options.games);
    return 0;
  }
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
  int incumbentWins = -1;  // against random seats, on the current seeds
  for (int step = 0; step < options.steps; ++step) {
    std::vector<float> candidate = incumbent;
    for (float& w : candidate)
      if (generator.Unit() < 0.4f) w += 0.3f * generator.Gaussian() * std::max(0.1f, std::fabs(w));
    if (!WriteWeights(incumbentFile, start.setId, incumbent) || !WriteWeights(candidateFile, start.setId, candidate)) {
      std::fprintf(stderr, "ai_tune: cannot write to %s\n", work.string().c_str());
      return 1;
    }
    bool accepted = false;
    if (options.againstRandom) {
      // Every few steps the seeds change, so the weights do not fit one set of games.
      if (step % 5 == 0) {
        gameSeed += static_cast<uint32_t>(options.games);
        incumbentWins = PlayMatch(options, incumbentFile, "", gameSeed);
      }
      const int wins = PlayMatch(options, candidateFile, "", gameSeed);
      accepted = wins > incumbentWins;
      std::printf("step %d: candidate won %d of %d against random seats, current %d%s\n", step + 1, wins, options.games, incumbentWins,
                  accepted ? " - accepted" : "");
      if (accepted) incumbentWins = wins;
    } else {
      const int wins = PlayMatch(options, candidateFile, incumbentFile, gameSeed);
      gameSeed += static_cast<uint32_t>(options.games);
      accepted = wins * 100 >= options.games * 55;
      std::printf("step %d: candidate won %d of %d against the current weights%s\n", step + 1, wins, options.games, accepted ? " - accepted" : "");
    }
    std::fflush(stdout);
    if (accepted) incumbent = candidate;
  }
  if (!WriteWeights(options.out, start.setId + 1, incumbent)) {
    std::fprintf(stderr, "ai_tune: cannot write %s\n", options.out.c_str());
    return 1;
  }
  return 0;
}
