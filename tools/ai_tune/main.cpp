// ai_tune: tunes the computer players' weights by self-play with the headless runner, and
// measures them.
//
// Tuning is simultaneous-perturbation stochastic approximation. Each step draws a random sign
// for every tuned weight, moves the weights a step forward and a step backward along those
// signs (by --perturb times the weight's scale) and plays the two sets against each other, each
// taking every other seat of --players seats (two by default) and each seed played twice with
// the seats swapped; or, with --against random|uniform,
// each set in three-seat games against two random seats on the same seeds. The difference of
// their win shares moves the weights along the signs, by --rate times the scale, falling off
// over the steps. A weight's scale is its starting size (at least 0.1). The bias weight is not
// tuned: it adds the same amount to every candidate of a search. The weights reached so far are
// written to --out after every step.
//
// --type all and --setup all take the games through every game type and both setups, a seed
// each in turn.
//
// With --measure it only plays: the weights of --start against those of --out (seats and seeds
// as above) or against two random seats, and prints the share of games they won.
//
// `ai_tune --help` lists the options.

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "game/rules/game.h"
#include "game/rules/weights_file.h"
#include "tools/ai_tune/match.h"
#include "tools/headless_game/headless_game.h"
#include "tools/common/command_line.h"
#include "tools/common/replace_file.h"

namespace {

struct CTuneOptions {
  std::string start, out, work;
  CMatchSetup setup;
  // The game types and setup types the games go through, a seed (or a group of seats) each.
  std::vector<int> gameTypes{GAMETYPE_WORLD_CONQUEST}, setupTypes{0};
  int steps = 100, games = 200;
  int players = 2;  // the seats of games between two weight sets, shared out alternately
  uint32_t seed = 1;
  char randomSeat = 0;  // the letter of the random seats; 0 for games between two weight sets
  bool measure = false;
  double perturb = 0.3, rate = 0.3;
};

class CGenerator {
public:
  explicit CGenerator(uint32_t seed) : m_state(seed ? seed : 1) {}
  uint32_t Next() {
    m_state = m_state * 1664525u + 1013904223u;
    return m_state >> 8;
  }

private:
  uint32_t m_state;
};

std::string FormatWeights(int setId, const std::vector<float>& weights) {
  std::ostringstream text;
  text << setId << "\n" << weights.size() << "\n";
  for (float w : weights) text << w << "\n";
  return text.str();
}

bool WriteWeights(const std::string& file, int setId, const std::vector<float>& weights) {
  return xk_Tool_ReplaceFile(file.c_str(), FormatWeights(setId, weights));
}

// The game and setup types of the games of one group: the game types turn fastest.
void SetVariant(const CTuneOptions& options, int group, CMatchGame* game) {
  const size_t types = options.gameTypes.size(), setups = options.setupTypes.size();
  game->gameType = options.gameTypes[static_cast<size_t>(group) % types];
  game->setupType = options.setupTypes[static_cast<size_t>(group) / types % setups];
}

// Games between the `first` and `second` weights, which take every other seat; each seed is
// played twice with the seats swapped. `first` sits at the seats i of game g with (i + g) even.
std::vector<CMatchGame> HeadToHead(const CTuneOptions& options, const std::string& first, const std::string& second, int games,
                                   uint32_t firstSeed) {
  std::vector<CMatchGame> list(static_cast<size_t>(games));
  for (int g = 0; g < games; ++g) {
    CMatchGame& game = list[static_cast<size_t>(g)];
    game.seed = firstSeed + static_cast<uint32_t>(g / 2);
    SetVariant(options, g / 2, &game);
    game.seats = std::string(static_cast<size_t>(options.players), 'c');
    for (int i = 0; i < options.players; ++i) game.weightsFiles.push_back((i + g) % 2 == 0 ? first : second);
  }
  return list;
}

// Three seats: a computer seat with `weights` at seat g % 3 of game g, random seats elsewhere.
std::vector<CMatchGame> AgainstRandom(const CTuneOptions& options, const std::string& weights, int games, uint32_t firstSeed) {
  std::vector<CMatchGame> list(static_cast<size_t>(games));
  for (int g = 0; g < games; ++g) {
    CMatchGame& game = list[static_cast<size_t>(g)];
    game.seed = firstSeed + static_cast<uint32_t>(g);
    SetVariant(options, g / 3, &game);
    game.seats = std::string(3, options.randomSeat);
    game.seats[static_cast<size_t>(g % 3)] = 'c';
    game.weightsFiles = {weights, weights, weights};
  }
  return list;
}

// Games against random seats won by the computer seat (seat g % 3 of game g).
int CountWins(const std::vector<int>& winners) {
  int wins = 0;
  for (size_t g = 0; g < winners.size(); ++g)
    if (winners[g] == static_cast<int>(g % 3)) ++wins;
  return wins;
}

// Head-to-head games won by the `first` weights (side 0) or the `second` (side 1).
int CountSideWins(const std::vector<int>& winners, int side) {
  int wins = 0;
  for (size_t g = 0; g < winners.size(); ++g)
    if (winners[g] >= 0 && (static_cast<size_t>(winners[g] + side) + g) % 2 == 0) ++wins;
  return wins;
}

std::vector<int> Play(const CTuneOptions& options, const std::vector<CMatchGame>& games) {
  std::vector<int> winners;
  std::string error;
  if (!PlayMatch(options.setup, games, &winners, &error)) {
    std::fprintf(stderr, "ai_tune: %s\n", error.c_str());
    std::exit(1);
  }
  return winners;
}

int Measure(const CTuneOptions& options) {
  if (options.randomSeat) {
    const int wins = CountWins(Play(options, AgainstRandom(options, options.start, options.games, options.seed)));
    std::printf("%s won %d of %d games against two random seats (%.1f%%)\n", options.start.c_str(), wins, options.games,
                100.0 * wins / options.games);
    return 0;
  }
  const std::vector<int> winners = Play(options, HeadToHead(options, options.start, options.out, options.games, options.seed));
  const int wins = CountSideWins(winners, 0), losses = CountSideWins(winners, 1);
  std::printf("%s won %d of %d games against %s (%.1f%%), lost %d\n", options.start.c_str(), wins, options.games, options.out.c_str(),
              100.0 * wins / options.games, losses);
  return 0;
}

// The difference of the win shares of `plus` and `minus` over the step's games.
double CompareSets(const CTuneOptions& options, const std::string& plus, const std::string& minus, uint32_t firstSeed, int* plusWins,
                   int* minusWins) {
  if (options.randomSeat) {
    *plusWins = CountWins(Play(options, AgainstRandom(options, plus, options.games, firstSeed)));
    *minusWins = CountWins(Play(options, AgainstRandom(options, minus, options.games, firstSeed)));
  } else {
    const std::vector<int> winners = Play(options, HeadToHead(options, plus, minus, options.games, firstSeed));
    *plusWins = CountSideWins(winners, 0);
    *minusWins = CountSideWins(winners, 1);
  }
  return static_cast<double>(*plusWins - *minusWins) / options.games;
}

int Tune(const CTuneOptions& options) {
  CWeightsFile start;
  if (LoadWeightsFile(options.start.c_str(), &start) != 0 || start.weights.size() < 2) {
    std::fprintf(stderr, "ai_tune: cannot read weights from %s\n", options.start.c_str());
    return 1;
  }
  const std::filesystem::path work = options.work.empty() ? std::filesystem::temp_directory_path() : std::filesystem::path(options.work);
  const std::string tag = std::to_string(getpid());
  const std::string plusFile = (work / ("ai_tune_plus_" + tag + ".txt")).string();
  const std::string minusFile = (work / ("ai_tune_minus_" + tag + ".txt")).string();
  const size_t tuned = start.weights.size() - 1;  // the last weight is the bias
  std::vector<double> weights(start.weights.begin(), start.weights.end()), scale(tuned);
  for (size_t i = 0; i < tuned; ++i) scale[i] = std::max(0.1, std::fabs(weights[i]));
  CGenerator generator(options.seed);
  const double settle = 1.0 + options.steps / 10.0;
  for (int step = 0; step < options.steps; ++step) {
    const double rate = options.rate * std::pow(settle / (settle + step), 0.602);
    const double perturb = options.perturb / std::pow(1.0 + step, 0.101);
    std::vector<double> sign(tuned);
    std::vector<float> plus(start.weights.size()), minus(start.weights.size());
    for (size_t i = 0; i < start.weights.size(); ++i) {
      const double offset = i < tuned ? perturb * scale[i] * (sign[i] = (generator.Next() & 1) ? 1.0 : -1.0) : 0.0;
      plus[i] = static_cast<float>(weights[i] + offset);
      minus[i] = static_cast<float>(weights[i] - offset);
    }
    if (!WriteWeights(plusFile, start.setId, plus) || !WriteWeights(minusFile, start.setId, minus)) {
      std::fprintf(stderr, "ai_tune: cannot write to %s\n", work.string().c_str());
      return 1;
    }
    int plusWins = 0, minusWins = 0;
    const uint32_t firstSeed = options.seed * 100003u + static_cast<uint32_t>(step * options.games);
    const double difference = CompareSets(options, plusFile, minusFile, firstSeed, &plusWins, &minusWins);
    for (size_t i = 0; i < tuned; ++i) weights[i] += rate * scale[i] * difference * sign[i] / (2.0 * perturb);
    std::vector<float> current(weights.begin(), weights.end());
    std::printf("step %d: forward %d, backward %d of %d; weights", step + 1, plusWins, minusWins, options.games);
    for (float w : current) std::printf(" %.3f", w);
    std::printf("\n");
    std::fflush(stdout);
    if (!WriteWeights(options.out, start.setId + 1, current)) {
      std::fprintf(stderr, "ai_tune: cannot write %s\n", options.out.c_str());
      return 1;
    }
  }
  std::remove(plusFile.c_str());
  std::remove(minusFile.c_str());
  return 0;
}

std::vector<int> GameTypes(const std::string& name) {
  int type = GAMETYPE_WORLD_CONQUEST;
  if (name == "all") return {GAMETYPE_WORLD_CONQUEST, GAMETYPE_COMMAND_ROOM, GAMETYPE_CLASSIC};
  ParseGameTypeName(name.c_str(), &type);
  return {type};
}

}  // namespace

int main(int argc, char** argv) {
  CTuneOptions options;
  options.setup.dataRoot = XK_DEFAULT_DATA_ROOT;
  const long cores = sysconf(_SC_NPROCESSORS_ONLN);
  options.setup.jobs = cores > 0 ? static_cast<int>(cores) : 1;
  std::string against = "weights", type = "world", setup = "0";
  CLI::App app{"Tunes the computer players' weights by self-play, or measures them (--measure).", "ai_tune"};
  xk_Tool_SetExitStatus(app, "when every step ran (or the measurement was printed)",
                        "when a weights file could not be read or written or a game could not be played");
  app.add_option("--start", options.start, "the weights file to start from (or to measure)")->required()->check(CLI::ExistingFile);
  app.add_option("--out", options.out, "the weights file written after every step (or measured against); not needed to measure against random seats");
  app.add_option("--against", against, "whom the weights play: another weights set, or two random seats of either style")
      ->check(CLI::IsMember({"weights", "random", "uniform"}))
      ->capture_default_str();
  app.add_flag("--measure", options.measure, "only plays and prints the share of games won");
  app.add_option("--steps", options.steps, "tuning steps")->check(xk_Tool_Range(1, 1000000))->capture_default_str();
  app.add_option("--games", options.games, "games a step (or a measurement)")->check(xk_Tool_Range(2, 10000000))->capture_default_str();
  app.add_option("--seed", options.seed, "the first seed")->capture_default_str();
  app.add_option("--map", options.setup.mapIndex, "the map: a 1-based entry of Board\\maps.txt")->check(xk_Tool_Range(1, 1000))->capture_default_str();
  app.add_option("--type", type, "the game type; all takes the games through every type")
      ->check(CLI::IsMember({"world", "command", "classic", "all"}))
      ->capture_default_str();
  app.add_option("--setup", setup, "the setup type; all takes the games through both")->check(CLI::IsMember({"0", "1", "all"}))->capture_default_str();
  app.add_option("--players", options.players, "seats of games between two weight sets (even)")
      ->check(CLI::IsMember({2, 4, 6}))
      ->capture_default_str();
  app.add_option("--jobs", options.setup.jobs, "games played at once, one process each")->check(xk_Tool_Range(1, 256))->capture_default_str();
  app.add_option("--perturb", options.perturb, "the perturbation, a share of each weight's scale")->check(xk_Tool_Range(1e-6, 100.0))->capture_default_str();
  app.add_option("--rate", options.rate, "the learning rate, a share of each weight's scale")->check(xk_Tool_Range(0.0, 100.0))->capture_default_str();
  app.add_option("--data", options.setup.dataRoot, "the data folder")->capture_default_str();
  app.add_option("--work", options.work, "the folder of the step's weights files (the temporary folder by default)");
  if (const int status = xk_Tool_Parse(app, argc, argv, [&] {
        options.randomSeat = against == "weights" ? 0 : against == "uniform" ? 'u' : 'r';
        if (!(options.measure && options.randomSeat) && options.out.empty())
          throw CLI::ValidationError("--out", "is needed unless --measure runs against random seats");
      });
      status >= 0)
    return status;
  options.gameTypes = GameTypes(type);
  options.setupTypes = setup == "all" ? std::vector<int>{0, 1} : std::vector<int>{std::stoi(setup)};
  return options.measure ? Measure(options) : Tune(options);
}
