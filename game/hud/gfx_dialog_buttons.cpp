// The HUD's button and input state: which button to light, whether the troop selector may go
// up or down, the move dialog's countries, the camera and pointer flags the HUD waits on.
// P is the current player, H the current player as a local human (none otherwise).
#include "game/hud/gfx_dialog.h"

#include "game/hud/gfx_dialog_local.h"
#include "game/players/local_human_player.h"
#include "game/rules/decision.h"
#include "game/rules/game.h"
#include "game/rules/in_game_player.h"

namespace {
// POPULATE_TERRITORIES is also tested ahead of this in get_next_button_highlighted, so there it
// gets this far only while troops are left to place.
bool IsSetupState(int state)
{
  return state == TURNSTATE_PLACE_CAPITAL || state == TURNSTATE_PICK_TERRITORIES || state == TURNSTATE_POPULATE_TERRITORIES;
}
} // namespace

int CGFX_Dialog::is_waiting_for_decision(IStack& stream)
{
  return HudRow::PushFlag(stream, m_game && m_game->GetQueuedDecisionCount() > 0);
}

int CGFX_Dialog::get_attack_button_highlighted(IStack& stream) { return HudRow::PushFlag(stream, false); }

int CGFX_Dialog::get_next_button_highlighted(IStack& stream)
{
  const CLocalHumanPlayer* human = CurrentLocalHuman();
  if (!human) return HudRow::PushFlag(stream, false);
  const int state = human->GetTurnState();
  const bool placedAll = human->GetReinforcements() == 0;
  // This test comes before the pending decision is looked at: once the last troop is placed the
  // button lights whatever is selected. REINFORCE with 3 troops left fails here and then answers
  // false at the setup test.
  if ((state == TURNSTATE_REINFORCE || state == TURNSTATE_TRADE || state == TURNSTATE_POPULATE_TERRITORIES) && placedAll)
    return HudRow::PushFlag(stream, true);
  if (!IsSetupState(state)) return HudRow::PushFlag(stream, false);
  // A pending reinforcement decides alone, and the selected country is not consulted. With 0
  // troops in it the button stays dark.
  if (const CGame_DecisionReinforce* pending = human->GetPendingReinforce())
    return HudRow::PushFlag(stream, pending->GetTroops() > 0);
  const CCountry* selected = SelectedCountry();
  // An unowned country (owner -1) can be chosen at once, the player's own only when no empty
  // country is left. With one empty country remaining, selecting an own country answers false. The
  // game pointer needs no test here because SelectedCountry is null without a game.
  const bool choosable = selected && (selected->GetOwner() == -1 || (m_game->GetBoard().CountEmptyCountries() == 0 &&
                                                                      selected->GetOwner() == human->GetIndex()));
  return HudRow::PushFlag(stream, choosable);
}

int CGFX_Dialog::get_cancel_button_highlighted(IStack& stream)
{
  const CLocalHumanPlayer* human = CurrentLocalHuman();
  const int state = human ? human->GetTurnState() : 0;
  const CGame_DecisionAttack* attack = human ? human->GetCurrentAttack() : nullptr;
  const CInGamePlayer* attacker = attack ? attack->GetIssuingPlayer() : nullptr;
  // The order of the tests matters: an attacker exists only if H exists, so H is not dereferenced
  // when there is none.
  const bool lit = (state == TURNSTATE_ATTACK_SELECT_ATTACKERS || state == TURNSTATE_ATTACK_WAITING_FOR_DEFENDER) &&
                   HudRow::IsLocalHuman(attacker) && human->HasAttackTarget();
  return HudRow::PushFlag(stream, lit);
}

int CGFX_Dialog::get_country_to_move_from(IStack& stream)
{
  const CInGamePlayer* player = CurrentPlayer();
  // This reads P and not H, so the source is also named while a player who is not a local human
  // has a move pending. No player, no move and no such country all end in the empty name.
  const CGame_DecisionMove* move = player ? player->GetPendingMove() : nullptr;
  const CCountry* source = move ? m_game->GetBoard().FindCountry(move->GetFrom()) : nullptr;
  if (!source) {
    stream.PushCString("");
    return 1;
  }
  return HudRow::PushUpperName(stream, source->GetNameId());
}

int CGFX_Dialog::get_is_country_to_move_from_selected(IStack& stream)
{
  const CInGamePlayer* player = CurrentPlayer();
  return HudRow::PushFlag(stream, HudRow::IsLocalHuman(player) && player->HasMoveSource());
}

int CGFX_Dialog::get_is_country_to_move_to_selected(IStack& stream)
{
  const CLocalHumanPlayer* human = CurrentLocalHuman();
  return HudRow::PushFlag(stream, HudRow::IsLocalHuman(human) && human->HasMoveDestination());
}

int CGFX_Dialog::can_add_reinforcements(IStack& stream)
{
  const CLocalHumanPlayer* human = CurrentLocalHuman();
  // Without a game or a local human the selector is not limited, and can_remove_reinforcements
  // answers the same way.
  if (!m_game || !HudRow::IsLocalHuman(human)) return HudRow::PushFlag(stream, true);
  const int state = human->GetTurnState();
  const CGame_DecisionMove* move = human->GetPendingMove();
  if (state == TURNSTATE_REINFORCE) {
    const CCountry* current = CurrentCountry();
    // In REINFORCE the country is the current one, so the last selected country still counts after
    // the selection is cleared.
    return HudRow::PushFlag(stream, human->GetReinforcements() > 0 && current && current->GetOwner() == human->GetIndex() &&
                                        !current->IsFrozen());
  }
  if (HudRow::IsMoveState(state)) {
    // One troop must stay behind in the source. With 5 troops there and 3 in the move, 2 are left
    // and one more may go; with 4 in the move, 1 is left and the answer is false.
    const bool more = move && move->GetFrom().IsValid() &&
                      m_game->GetBoard().GetTroopsAtRef(move->GetFrom()) - move->GetTroops() > 1;
    return HudRow::PushFlag(stream, more);
  }
  // In the remaining states the limit is the number of troops that may move in, the same upper
  // bound set_move_troops clamps to.
  return HudRow::PushFlag(stream, move && move->GetTroops() < human->GetTroopsToMoveIn());
}

int CGFX_Dialog::can_remove_reinforcements(IStack& stream)
{
  const CLocalHumanPlayer* human = CurrentLocalHuman();
  if (!m_game || !HudRow::IsLocalHuman(human)) return HudRow::PushFlag(stream, true);
  if (human->GetTurnState() == TURNSTATE_REINFORCE) {
    const CCountry* current = CurrentCountry();
    // Only troops above the count at the turn start can be taken back: 6 now against 4 then
    // answers true, 4 against 4 false.
    return HudRow::PushFlag(stream, current && current->GetOwner() == human->GetIndex() &&
                                        current->GetTroops() > current->GetTroopsAtTurnStart());
  }
  const CGame_DecisionMove* move = human->GetPendingMove();
  return HudRow::PushFlag(stream, move && move->GetTroops() > 0);
}

int CGFX_Dialog::camera_not_zooming(IStack& stream)
{
  return HudRow::PushFlag(stream, Board().GetCameraState() == HudRow::kCameraResting && Board().IsCameraSettled());
}

int CGFX_Dialog::chosen_attackable(IStack& stream) { return HudRow::PushFlag(stream, Board().IsTargetConfirmed()); }

int CGFX_Dialog::get_arrow_dragged(IStack& stream) { return HudRow::PushFlag(stream, Board().IsDragArmed()); }

// --- the attack and move steps a controller's pointer is in

// A local human current player in `state` (any move state for TURNSTATE_MOVE).
const CLocalHumanPlayer* CGFX_Dialog::HumanInStep(bool moveStep) const
{
  const CLocalHumanPlayer* human = m_game ? CurrentLocalHuman() : nullptr;
  if (!HudRow::IsLocalHuman(human)) return nullptr;
  const int state = human->GetTurnState();
  // The attack step is TURNSTATE_ATTACK alone. While attackers are being chosen or a defender is
  // awaited this is null, so both attack rows answer false.
  return (moveStep ? HudRow::IsMoveState(state) : state == TURNSTATE_ATTACK) ? human : nullptr;
}

bool CGFX_Dialog::IsMoveSelect() const
{
  const CLocalHumanPlayer* human = HumanInStep(true);
  return human && human->HasMoveSource();
}

int CGFX_Dialog::is_manoeuvre_select(IStack& stream) { return HudRow::PushFlag(stream, IsMoveSelect()); }

int CGFX_Dialog::is_manoeuvre_start(IStack& stream)
{
  const CLocalHumanPlayer* human = HumanInStep(true);
  // Within a move state exactly one of this row and is_manoeuvre_select is true; outside the move
  // states both are false.
  return HudRow::PushFlag(stream, human && !human->HasMoveSource());
}

int CGFX_Dialog::X360_is_attack_select(IStack& stream)
{
  const CLocalHumanPlayer* human = HumanInStep(false);
  return HudRow::PushFlag(stream, human && human->HasSelectedCountry());
}

int CGFX_Dialog::X360_is_attack_start(IStack& stream)
{
  const CLocalHumanPlayer* human = HumanInStep(false);
  return HudRow::PushFlag(stream, human && !human->HasSelectedCountry());
}
