// The HUD's debug rows: kept in the row table for testers' scripts; a normal game's HUD does
// not call them. Every index is checked: a debug call never reaches outside a list.
#include "game/hud/gfx_dialog.h"

#include "game/hud/gfx_dialog_local.h"
#include "game/rules/game.h"
#include "game/rules/in_game_player.h"

#include <algorithm>

namespace {
// The rewards of the extra attack and defence dice.
constexpr int kRewardAttackDie = 5;
constexpr int kRewardDefenceDie = 6;
// Rewards that are an airfield to place at once.
constexpr int kRewardAirfield = 0;
constexpr int kRewardMajorAirfield = 4;

void GrantBonusDice(CInGamePlayer* player)
{
  if (!player) return;
  player->GrantReward(kRewardAttackDie);
  player->GrantReward(kRewardDefenceDie);
}
} // namespace

// The special dice results are the rules' own: these rows force nothing.
int CGFX_Dialog::cheat_attacker_overkill(IStack&) { return 0; }
int CGFX_Dialog::cheat_attacker_superoverkill(IStack&) { return 0; }
int CGFX_Dialog::cheat_attacker_bigkill(IStack&) { return 0; }
int CGFX_Dialog::cheat_defender_overkill(IStack&) { return 0; }
int CGFX_Dialog::cheat_defender_bigkill(IStack&) { return 0; }

int CGFX_Dialog::cheat_give_bonus_dice(IStack& stream)
{
  uint32_t id = 0;
  if (stream.Size() > 0) stream.PopU32(id);
  if (!m_game) return 0;
  const auto& players = m_game->GetPlayers();
  if (id == 0)
    std::for_each(players.begin(), players.end(), GrantBonusDice);
  else if (id <= players.size())
    GrantBonusDice(players[id - 1]);
  return 0;
}

// At most the cards left on the draw pile: dealing more would refill the pile with cards that
// are already in hands.
int CGFX_Dialog::cheat_give_stars(IStack& stream)
{
  const int count = HudRow::PopOptionalInt(stream, 1);
  CInGamePlayer* player = CurrentPlayer();
  if (!player) return 0;
  m_game->DealCards(player, std::clamp(count, 0, m_game->GetDeck().GetDrawPileSize()));
  m_game->RefreshMenus();
  return 0;
}

int CGFX_Dialog::cheat_earn_obj_by_index(IStack& stream)
{
  const int position = HudRow::PopInt(stream) - 1;
  CInGamePlayer* player = CurrentPlayer();
  if (!player) return 0;
  if (position >= 0 && position < m_game->GetObjectiveList().GetActiveCount())
    m_game->GetObjectiveList().GetActive(position).SetForced(true);
  player->CheckObjectives();
  return 0;
}

int CGFX_Dialog::cheat_give_objective(IStack& stream)
{
  const int position = HudRow::PopInt(stream);
  const bool named = stream.Size() > 0;
  const int entry = named ? HudRow::PopInt(stream) : -1;
  if (!m_game) return 0;
  const auto& players = m_game->GetPlayers();
  if (named && (entry < 0 || entry >= static_cast<int>(players.size()))) return 0;
  CInGamePlayer* player = named ? players[static_cast<size_t>(entry)] : CurrentPlayer();
  CGameObjectives& list = m_game->GetObjectiveList();
  if (!player || position < 0 || position >= list.GetActiveCount()) return 0;
  CGame_Objective& objective = list.GetActive(position);
  objective.SetAchievedBy(player->GetIndex());
  player->ClaimObjective(position);
  const int reward = HudRow::RewardId(objective);
  player->GrantReward(reward);
  if (reward == kRewardAirfield || reward == kRewardMajorAirfield) {
    player->SetTurnState(TURNSTATE_PLACE_AIRFIELD);
    LockBoardInput(false);
  }
  return 0;
}
