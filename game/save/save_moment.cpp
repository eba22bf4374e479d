#include "game/save/save_moment.h"

#include "game/save/save_record.h"
#include "game/save/save_record_capture.h"
#include "game/save/save_record_restore.h"
#include "game/rules/game.h"
#include "game/rules/in_game_player.h"
#include "game/rules/turn_state.h"

namespace {

bool Refuse(const std::string& text, std::string* why)
{
  if (why)
    *why = "SAVE: not now: " + text;
  return false;
}

} // namespace

bool IsSavableMoment(CGame& game, std::string* why)
{
  if (!game.IsInPlay())
    return Refuse("the game is not under way", why);
  const CInGamePlayer* current = game.GetCurrentPlayer();
  if (!current)
    return Refuse("no player has the turn", why);
  const int turnState = current->GetTurnState();
  // A battle's dice, once thrown, stand until its round is finished: the record holds the troops
  // from before the roll, so a save then would let a load throw them again.
  if (turnState == TURNSTATE_CHOOSE_REWARD || turnState == TURNSTATE_TRADE_FINISH || turnState == TURNSTATE_TRADE_CLASSIC_FINISH ||
      turnState == TURNSTATE_ATTACK_WAITING_FOR_DEFENDER)
    return Refuse(std::string("the current player is in ") + GetTurnStateName(turnState), why);
  if (current->GetCurrentDecision())
    return Refuse("a decision is being applied", why);
  // A game beyond the record's capacity is not a matter of the moment: the write says so.
  CSaveRecord record;
  if (CaptureSaveRecord(game, true, &record) != SAVE_CAPTURE_OK)
    return true;
  std::string reason;
  if (CheckSaveRecord(record, game, &reason) != SAVE_RESTORE_OK)
    return Refuse("a load would refuse this moment (" + reason + ")", why);
  return true;
}
