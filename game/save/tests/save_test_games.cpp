/*
 * Drives seeded headless games to a moment at which a save is accepted, and builds games from
 * records. Reaching such a moment takes two runs of the same options: a complete one that yields
 * the length in frames, and a second that halts at a fraction of it and then creeps on until the
 * state test passes. Restoring hands the record over through a callback in the options, which has
 * to be in place before setup.
 */
#include "game/save/tests/save_test_games.h"

#include "game/save/save_record_restore.h"
#include "game/rules/decision.h"
#include "game/rules/in_game_player.h"

#include <gtest/gtest.h>

namespace SaveTestGames {

std::vector<CCountry*> AllCountries(CBoard& board)
{
  std::vector<CCountry*> out;
  for (int c = 0; c < board.GetNumContinents(); ++c)
    for (int n = 0; n < board.GetContinent(c).GetNumCountries(); ++n)
      out.push_back(&board.GetCountry(c, n));
  return out;
}

CHeadlessOptions Options(int mapIndex, int gameType, int players, uint32_t seed)
{
  CHeadlessOptions options;
  options.dataRoot = XK_TEST_DATA_ROOT;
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
    // Only the frame count leaves this block; the first game is destroyed before the second is
    // created.
    CHeadlessGame whole;
    if (!whole.Setup(options, &error) || !whole.Play()) {
      ADD_FAILURE() << "the seeded game does not play to its end: " << error;
      return nullptr;
    }
    length = whole.GetFrames();
  }
  auto game = std::make_unique<CHeadlessGame>();
  CHeadlessOptions limited = options;
  // The cast drops the part after the point: 1001 frames at 0.5 give a limit of 500.
  limited.maxFrames = static_cast<int>(static_cast<float>(length) * fraction);
  if (!game->Setup(limited, &error)) {
    ADD_FAILURE() << error;
    return nullptr;
  }
  // Play returning true means the game ended, which stops the loop; otherwise the limit grows by a
  // single frame, so the first savable one is not stepped over.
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
  // The callback keeps a reference, so the record must outlive its use.
  options.restore = [&record](CGameRevised& game, std::string* why) { return RestoreSaveRecord(record, game, why) == SAVE_RESTORE_OK; };
  auto game = std::make_unique<CHeadlessGame>();
  if (replaying)
    game->SetReplaying();
  if (!game->Setup(options, error))
    return nullptr;
  return game;
}

} // namespace SaveTestGames
