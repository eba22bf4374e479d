// The HUD's queries of map features: how many of each the map and each player hold, the
// deposits collected, what the collect objectives ask, and the temple's and dam's last change
// of owner. Player ids are 1-based player indices.
#include "game/hud/gfx_dialog.h"

#include "game/hud/gfx_dialog_local.h"
#include "game/rules/game.h"
#include "game/rules/in_game_player.h"

// Answers script questions about map features by turning a popped 1-based player id into a 0-based
// index, reading the board or the player, and pushing one result. The argument is popped before
// m_game is tested, so it leaves the stream even with no game running, when the answer is 0 or
// false. Rows that differ only in the count they want pass a CBoard member pointer to a shared
// helper.
int CGFX_Dialog::PlayerBoardCount(IStack& stream, int (CBoard::*count)(int) const) const
{
  const int player = HudRow::PopInt(stream) - 1;
  return HudRow::PushInt(stream, m_game ? (m_game->GetBoard().*count)(player) : 0);
}

int CGFX_Dialog::get_max_num_barracks(IStack& s) { return BoardCount(s, &CBoard::CountBarracks); }
int CGFX_Dialog::get_max_num_crypts(IStack& s) { return BoardCount(s, &CBoard::CountCrypts); }
int CGFX_Dialog::get_max_num_ore_mines(IStack& s) { return BoardCount(s, &CBoard::CountOreMines); }
int CGFX_Dialog::get_max_num_refineries(IStack& s) { return BoardCount(s, &CBoard::CountRefineries); }
int CGFX_Dialog::get_num_barracks_owned_by_player(IStack& s) { return PlayerBoardCount(s, &CBoard::CountPlayerBarracks); }
int CGFX_Dialog::get_num_crypts_owned_by_player(IStack& s) { return PlayerBoardCount(s, &CBoard::CountPlayerCrypts); }
int CGFX_Dialog::get_num_ore_mines_owned_by_player(IStack& s) { return PlayerBoardCount(s, &CBoard::CountPlayerOreMines); }
int CGFX_Dialog::get_num_refineries_owned_by_player(IStack& s) { return PlayerBoardCount(s, &CBoard::CountPlayerRefineries); }

int CGFX_Dialog::get_num_ore_mined_by_player(IStack& stream)
{
  const int index = HudRow::PopInt(stream) - 1;
  // The && binds tighter than the ?:, so both tests guard the lookup: id 0 becomes index -1 and
  // never reaches GetPlayerByIndex, and the row answers 0.
  const CInGamePlayer* player = m_game && index >= 0 ? m_game->GetPlayerByIndex(index) : nullptr;
  return HudRow::PushInt(stream, player ? player->GetOreDeposits() : 0);
}

int CGFX_Dialog::get_num_minerals_mined_by_player(IStack& stream)
{
  const int index = HudRow::PopInt(stream) - 1;
  const CInGamePlayer* player = m_game && index >= 0 ? m_game->GetPlayerByIndex(index) : nullptr;
  return HudRow::PushInt(stream, player ? player->GetMineralDeposits() : 0);
}

// The parameter of the last active objective of the kind; 0 when none is active.
int CGFX_Dialog::LastObjectiveParameter(IStack& stream, int kind) const
{
  int parameter = 0;
  if (m_game) {
    const CGameObjectives& list = m_game->GetObjectiveList();
    // The loop has no break, so a later match overwrites an earlier one: parameters 10 and then 15
    // push 15.
    for (int i = 0; i < list.GetActiveCount(); ++i)
      if (list.GetActive(i).GetKind() == kind) parameter = list.GetActive(i).GetParameter();
  }
  return HudRow::PushInt(stream, parameter);
}

int CGFX_Dialog::get_max_num_ore_needed(IStack& s) { return LastObjectiveParameter(s, OBJECTIVE_COLLECT_ORE_DEPOSITS); }
int CGFX_Dialog::get_max_num_minerals_needed(IStack& s) { return LastObjectiveParameter(s, OBJECTIVE_COLLECT_MINERAL_DEPOSITS); }

int CGFX_Dialog::get_temple_previous_owner(IStack& stream)
{
  // Adding 1 turns the board's index back into a script id: index 2 is pushed as 3, and -1 would
  // come out as 0, the same answer as with no game.
  return HudRow::PushInt(stream, m_game ? Board().GetFeaturePreviousOwner(EHudFeature::Temple) + 1 : 0);
}

int CGFX_Dialog::get_dam_previous_owner(IStack& stream)
{
  return HudRow::PushInt(stream, m_game ? Board().GetFeaturePreviousOwner(EHudFeature::Dam) + 1 : 0);
}

// The && keeps the board from being asked when there is no game.
int CGFX_Dialog::is_dam_flooding(IStack& stream) { return HudRow::PushFlag(stream, m_game && Board().IsFloodPending()); }
