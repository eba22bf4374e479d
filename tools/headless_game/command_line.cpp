/*
 * Turns the arguments of the headless game into its options and checks a replay's options against
 * the log it replays. Parsing writes straight into the caller's options, then runs the checks that
 * involve several options, and last notes which game options were really typed. That set of names
 * is what the later comparison with a log's header works from, so parsing has to come first. Both
 * sides of the comparison are turned into text by the same helper, so numbers, type names and seat
 * letters are compared alike.
 */
#include "tools/headless_game/command_line.h"

#include "tools/common/command_line.h"

#include <climits>
#include <utility>
#include <vector>

namespace {

// Shown as the footer of the help text. The adjacent literals join into one string, so each needs
// its own line break and its own indent.
constexpr const char* kOutput =
    "Output: a played game prints its decision log, then comment lines naming the map, every player and every country.\n"
    "  # headless_game map=M type=T setup=S length=L players=N seats=LETTERS seed=X\n"
    "      the header: the game the log belongs to, so --replay needs no other option\n"
    "  P KIND FIELD...\n"
    "      one decision a seat made: P its player (1-based), KIND the decision kind, then the decision's payload as 32-bit\n"
    "      fields in the order the decision writes them (countries are continent and country indices, 0-based)\n"
    "  # map M NAME, game type T, setup S, length L\n"
    "  # P<n> NAME: computer|scripted, faction NAME, C countries\n"
    "  # CONTINENT COUNTRY: P<n>, T troops        one line a country: its owner and troops at the end\n"
    "  # board OWNER:TROOPS ...\n"
    "      the board digest, one owner (1-based, 0 for nobody) and troop count a country in board order; a replay\n"
    "      checks its board against it\n"
    "  # winner P<n> (NAME) after R rounds, end type E, D seat decisions      (or \"no winner ...\")";

// The game options a replayed log's header must agree with when they are given.
const char* const kGameOptions[] = {"--map", "--type", "--setup", "--length", "--players", "--seats", "--seed"};

// The option's value in options; seats written out for `players` players.
std::string ValueOf(const CHeadlessOptions& options, const std::string& name, int players) {
  // Every value becomes text, which lets one comparison and one message serve all the options.
  if (name == "--map") return std::to_string(options.mapIndex);
  if (name == "--type") return GetGameTypeShortName(options.gameType);
  if (name == "--setup") return std::to_string(options.setupType);
  if (name == "--length") return std::to_string(options.gameLength);
  if (name == "--players") return std::to_string(options.players);
  if (name == "--seats") {
    std::string seats = options.seats;
    // Seats without a letter are r seats, so "c" and "crr" mean the same game for three players.
    // Padding both to full length makes them compare equal.
    seats.resize(static_cast<size_t>(players), 'r');
    return seats;
  }
  // The seed is what remains: the names passed in come from kGameOptions, and the other six are
  // handled above.
  return std::to_string(options.seed);
}

}  // namespace

// Returns -1 when the program should go on, or an exit status of 0 or more when it should stop.
// The values already in out serve as the defaults, so the caller must pass an initialised object.
int ParseHeadlessCommandLine(int argc, const char* const* argv, CHeadlessCommandLine* out, std::string* text) {
  CHeadlessOptions& o = out->options;
  CLI::App app{"Plays a whole game without a display and prints its decision log and result, or replays a log.", "headless_game"};
  app.footer(kOutput);
  xk_Tool_SetExitStatus(app, "when the game ended (or the replay reproduced it)", "otherwise");
  // The type is parsed as a word and converted only after a successful parse. Starting from the
  // current type's name gives the help the right default.
  std::string type = GetGameTypeShortName(o.gameType);
  std::vector<std::pair<int, std::string>> weights;
  app.add_option("--map", o.mapIndex, "the map: a 1-based entry of Board\\maps.txt")->check(xk_Tool_Range(1, 1000))->capture_default_str();
  app.add_option("--type", type, "the game type")->check(CLI::IsMember({"world", "command", "classic"}))->capture_default_str();
  app.add_option("--setup", o.setupType, "0 deals the countries out, 1 lets the players pick them")->check(xk_Tool_Range(0, 1))->capture_default_str();
  app.add_option("--length", o.gameLength, "the game length of the objective set: 0 short, 1 medium, 2 long")
      ->check(xk_Tool_Range(0, 2))
      ->capture_default_str();
  app.add_option("--players", o.players, "the number of players; the map sets its own bounds")->check(xk_Tool_Range(2, 6))->capture_default_str();
  app.add_option("--seats", o.seats,
                 "one letter a player, in player order: r a random scripted seat attacking from strong into weak countries, u a "
                 "random scripted seat choosing evenly among the legal actions, c a computer player; players past the letters "
                 "are r seats")
      ->check(CLI::Validator(
          [](std::string& value) {
            // An empty string means the value is accepted, any other is the error message. For
            // "rxc" the first bad letter is at 1, which gives "unknown seat letter 'x' (r, u or
            // c)".
            const size_t bad = value.find_first_not_of("ruc");
            return bad == std::string::npos ? std::string() : "unknown seat letter '" + value.substr(bad, 1) + "' (r, u or c)";
          },
          "LETTERS"));
  app.add_option("--seed", o.seed, "the game's random seed")->capture_default_str();
  app.add_option("--pacing", o.pacing, "the scale of every pause (0 plays at full speed)")->check(xk_Tool_Range(0.0f, 100.0f))->capture_default_str();
  app.add_option("--frames", o.maxFrames, "a game still running after this many frames stops without a winner")
      ->check(xk_Tool_Range(1, INT_MAX))
      ->capture_default_str();
  app.add_option("--weights", weights, "SEAT FILE: the weights file of the computer player at that (1-based) seat; repeatable");
  app.add_option("--data", o.dataRoot, "the data folder holding Board, Cards, Factions and the weights file")->capture_default_str();
  app.add_option("--replay", out->replayFile,
                 "replays a decision log written by this program: the game comes from its header; a game option given as well "
                 "must agree with it");
  app.add_flag("--quiet", out->quiet, "prints no decision log, only the closing lines");
  // These checks look at options together, such as the seat letters against the player count, so
  // they cannot be attached to a single option.
  const int status = xk_Tool_ParseCommandLine(app, argc, argv, text, [&] {
    for (const auto& [seat, file] : weights) {
      if (seat < 1 || seat > 6) throw CLI::ValidationError("--weights", "seat " + std::to_string(seat) + " is not a seat from 1 to 6");
      // Seats count from 1 and the list from 0. A file for seat 3 alone grows the list to three
      // entries and leaves the first two empty. For a seat named twice, the later file wins.
      if (o.weightsFiles.size() < static_cast<size_t>(seat)) o.weightsFiles.resize(static_cast<size_t>(seat));
      o.weightsFiles[static_cast<size_t>(seat - 1)] = file;
    }
    // Too few letters are fine, as the rest become r seats, but "rcu" for two players is refused
    // with "3 letters for 2 players".
    if (o.seats.size() > static_cast<size_t>(o.players))
      throw CLI::ValidationError("--seats", std::to_string(o.seats.size()) + " letters for " + std::to_string(o.players) + " players");
  });
  if (status >= 0) return status;
  // IsMember has already limited the word to the three known names, so the result is not checked.
  ParseGameTypeName(type.c_str(), &o.gameType);
  // Only options present on the command line are recorded. A default must not count as a wish, or
  // replaying a log of any other game would be refused.
  for (const char* name : kGameOptions)
    if (app.count(name) > 0) out->given.insert(name);
  return -1;
}

// Returns an empty string when every option given agrees with the log, otherwise a message about
// the first that differs. Pacing, the frame limit and the data folder are not compared, as they
// are not among the recorded names.
std::string CompareWithLogHeader(const CHeadlessCommandLine& commandLine, const CHeadlessOptions& header) {
  for (const std::string& name : commandLine.given) {
    // Both sides use the header's player count, so the seat letters are padded to the same length.
    const std::string asked = ValueOf(commandLine.options, name, header.players), logged = ValueOf(header, name, header.players);
    // Taking the name from its third character drops the dashes, as in "--seed 5: the log is of a
    // game with seed 7".
    if (asked != logged) return name + " " + asked + ": the log is of a game with " + name.substr(2) + " " + logged;
  }
  return "";
}
