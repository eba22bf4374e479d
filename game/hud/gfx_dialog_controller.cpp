// The controller rows: the same play as the pointer's, through the country a controller's
// pointer has picked, with the troop count stepped by the shoulder buttons.
#include "game/hud/gfx_dialog.h"

#include "game/hud/gfx_dialog_local.h"
#include "game/players/local_human_player.h"
#include "game/rules/decision.h"
#include "game/rules/game.h"
#include "game/rules/in_game_player.h"

#include <cstdlib>

namespace {
// The rules variant whose board shows where an action starts.
constexpr int kRevisedRules = 2;
} // namespace

int CGFX_Dialog::X360_select_country(IStack&)
{
  if (m_game) Board().ActOnSelectedCountry();
  return 0;
}

// Whether the controller's troop buttons may change the current country: it exists, is not
// frozen, the set-up has troops left to place, and it is the player's (or empty); while a move
// is being chosen the move must have a destination and not start at that country.
bool CGFX_Dialog::CanAdjustTroops() const
{
  const CCountry* current = CurrentCountry();
  const CInGamePlayer* player = CurrentPlayer();
  if (!current || !player || current->IsFrozen()) return false;
  const int state = player->GetTurnState();
  const bool setup =
      state == TURNSTATE_PLACE_CAPITAL || state == TURNSTATE_PICK_TERRITORIES || state == TURNSTATE_POPULATE_TERRITORIES;
  if (setup && player->GetReinforcements() == 0) return false;
  if (current->GetOwner() != player->GetIndex() && current->GetTroops() != 0) return false;
  if (!IsMoveSelect()) return true;
  const CLocalHumanPlayer* human = CurrentLocalHuman();
  const CGame_DecisionMove* move = human ? human->GetPendingMove() : nullptr;
  return move && move->GetFrom() != current->GetRef() && human->HasMoveDestination();
}

// The count is taken whatever the state, so a script's call never fails by the state it meets.
int CGFX_Dialog::AdjustTroops(IStack& stream, bool add)
{
  const int troops = std::abs(HudRow::PopOptionalInt(stream, 1));
  if (!m_game) return 0;
  Board().ActOnSelectedCountry();
  if (!CanAdjustTroops()) return 0;
  if (add)
    Board().AddTroops(troops);
  else
    Board().RemoveTroops(troops);
  return 0;
}

int CGFX_Dialog::X360_add_reinforcements(IStack& s) { return AdjustTroops(s, true); }
int CGFX_Dialog::X360_remove_reinforcements(IStack& s) { return AdjustTroops(s, false); }

int CGFX_Dialog::X360_place_airstrip(IStack&)
{
  const CCountry* current = CurrentCountry();
  if (!current || current->HasAirfield()) return 0;
  Board().ActOnSelectedCountry();
  NextStep(false, -1);
  return 0;
}

// The country an action of a local human starts from: in the move states the pending move's
// source, in ATTACK and MOVE_AFTER_ATTACK the country a drag started from.
const CCountry* CGFX_Dialog::ActionSourceCountry() const
{
  const CLocalHumanPlayer* human = m_game ? CurrentLocalHuman() : nullptr;
  if (!HudRow::IsLocalHuman(human) || m_game->GetRulesVariant() != kRevisedRules) return nullptr;
  const int state = human->GetTurnState();
  if (HudRow::IsMoveState(state)) {
    const CGame_DecisionMove* move = human->GetPendingMove();
    return move ? m_game->GetBoard().FindCountry(move->GetFrom()) : nullptr;
  }
  if (state == TURNSTATE_ATTACK || state == TURNSTATE_MOVE_AFTER_ATTACK) return m_game->GetBoard().FindCountry(Board().GetDragSource());
  return nullptr;
}

int CGFX_Dialog::X360_get_source_country_name(IStack& stream)
{
  const CCountry* source = ActionSourceCountry();
  if (!source) {
    stream.PushCString("NO COUNTRY");
    return 1;
  }
  return HudRow::PushUpperName(stream, source->GetNameId());
}

int CGFX_Dialog::X360_get_source_country_troops(IStack& stream)
{
  const CCountry* source = ActionSourceCountry();
  return HudRow::PushInt(stream, source ? source->GetTroops() : 0);
}

int CGFX_Dialog::X360_is_source_country_capital(IStack& stream)
{
  const CCountry* source = ActionSourceCountry();
  return HudRow::PushFlag(stream, source && source->IsCapital());
}

int CGFX_Dialog::X360_is_source_country_city(IStack& stream)
{
  const CCountry* source = ActionSourceCountry();
  return HudRow::PushFlag(stream, source && source->IsCity());
}

int CGFX_Dialog::X360_is_source_country_airstrip(IStack& stream)
{
  const CCountry* source = ActionSourceCountry();
  return HudRow::PushFlag(stream, source && source->HasAirfield());
}
