/*
 * Sets up seeded headless games for save tests: plays one to a moment where it can be saved, and
 * builds another from a save record. The games read a trimmed copy of the test data that DataRoot
 * makes on first use. PlayToSavableMoment plays the same options twice, so it relies on a seed
 * giving the same game each time.
 */
#include "game/app/save/tests/save_test_games.h"

#include "game/app/save/save_record_restore.h"
#include "game/rules/decision.h"
#include "game/rules/in_game_player.h"
#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace SaveTestGames {

namespace {

namespace fs = std::filesystem;

// Keeps the text up to the 43rd "[CARD]" section.
void TrimCards(const fs::path& file)
{
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  std::string s = text.str();
  size_t at = 0;
  // Each pass finds the next section, and the last lands on the first one past kMaxCards, where
  // the text is cut. A file with fewer sections reaches npos and is written back whole.
  for (int card = 0; card <= CSaveRecord::kMaxCards && at != std::string::npos; ++card)
    at = s.find("[CARD]", card == 0 ? 0 : at + 1);
  if (at != std::string::npos)
    s.resize(at);
  std::ofstream(file, std::ios::trunc) << s;
}

} // namespace

std::vector<CCountry*> AllCountries(CBoard& board)
{
  std::vector<CCountry*> out;
  for (int c = 0; c < board.GetNumContinents(); ++c)
    for (int n = 0; n < board.GetContinent(c).GetNumCountries(); ++n)
      out.push_back(&board.GetCountry(c, n));
  return out;
}

const std::string& DataRoot()
{
  // Removed with everything in it when the test program ends.
  static const XK::Test::TempDir folder;
  static const std::string root = [] {
    const fs::path dir = folder.Path() / "data";
    // Works on a copy, since TrimCards rewrites the card files in place.
    fs::copy(XK_TEST_DATA_ROOT, dir, fs::copy_options::recursive);
    TrimCards(dir / "Cards" / "reinvented_cards.txt");
    TrimCards(dir / "Cards" / "classic_cards.txt");
    return dir.string();
  }();
  return root;
}

CHeadlessOptions Options(int mapIndex, int gameType, int players, uint32_t seed)
{
  CHeadlessOptions options;
  options.dataRoot = DataRoot();
  options.mapIndex = mapIndex;
  options.gameType = gameType;
  options.players = players;
  options.seed = seed;
  options.maxFrames = 200000;
  return options;
}

bool IsSavable(CGameRevised& game)
{
  const CInGamePlayer* player = game.GetCurrentPlayer();
  if (game.GetGameState() != GAMESTATE_PLAYING || game.IsFinished() || !player || game.GetCurrentAttack() ||
      player->GetCurrentDecision())
    return false;
  const int state = player->GetTurnState();
  return state != TURNSTATE_NONE && state != TURNSTATE_CHOOSE_REWARD && state != TURNSTATE_TRADE_FINISH &&
         state != TURNSTATE_TRADE_CLASSIC_FINISH && state != TURNSTATE_FINISHING_TURN;
}

std::unique_ptr<CHeadlessGame> PlayToSavableMoment(const CHeadlessOptions& options, float fraction)
{
  std::string error;
  int length = 0;
  {
    CHeadlessGame whole;
    if (!whole.Setup(options, &error) || !whole.Play()) {
      ADD_FAILURE() << "the seeded game does not play to its end: " << error;
      return nullptr;
    }
    length = whole.GetFrames();
  }
  auto game = std::make_unique<CHeadlessGame>();
  CHeadlessOptions limited = options;
  // For a game of 1000 frames and a fraction of 0.5 the second run first stops at frame 500.
  limited.maxFrames = static_cast<int>(static_cast<float>(length) * fraction);
  if (!game->Setup(limited, &error)) {
    ADD_FAILURE() << error;
    return nullptr;
  }
  // Play gives false at the frame limit, so the limit moves one frame at a time, 501, 502, until
  // IsSavable holds; a game that ends first fails below.
  while (!game->Play() && !IsSavable(game->GetGame()))
    game->SetFrameLimit(game->GetFrames() + 1);
  if (game->GetGame().IsFinished()) {
    ADD_FAILURE() << "no savable moment between frame " << limited.maxFrames << " and the end at " << length;
    return nullptr;
  }
  return game;
}

std::unique_ptr<CHeadlessGame> Restore(CHeadlessOptions options, const CSaveRecord& record, bool replaying, std::string* error)
{
  // The hook holds record by reference, so the record must outlive each use of the hook.
  options.restore = [&record](CGameRevised& game, std::string* why) { return RestoreSaveRecord(record, game, why) == SAVE_RESTORE_OK; };
  auto game = std::make_unique<CHeadlessGame>();
  if (replaying)
    game->SetReplaying();
  if (!game->Setup(options, error))
    return nullptr;
  return game;
}

} // namespace SaveTestGames
