// The HUD's queries of objectives and rewards. "Position i" is active objective i - 1; the
// objective panel's ids and slots map to positions through HudMap. A position outside the
// active list answers the row's default; in a Classic game (no objectives) the rows that say so
// answer 0 or 1 without looking.
#include "game/hud/gfx_dialog.h"

#include "game/hud/gfx_dialog_local.h"
#include "game/hud/hud_mappings.h"
#include "game/rules/game.h"
#include "game/rules/in_game_player.h"

#include <bit>

// Resolves what a script names, whether a position, id, slot or player, to an objective or a
// player and pushes numbers about it. Most rows go through this lookup, which gives null both for
// no game and for a position out of range, so a row needs only one null test before pushing its
// default. Rows that differ only in the value they read pass a small function to
// ObjectiveAtPosition or SlotValue. A row returns the number of values it pushed, so its failure
// path must push as many as its success path.
const CGame_Objective* CGFX_Dialog::ActiveObjective(int position) const
{
  if (!m_game) return nullptr;
  const CGameObjectives& list = m_game->GetObjectiveList();
  // Positions are 0-based here: with 8 active objectives 0 to 7 are valid, and the -1 that callers
  // get from a script's 0 is refused. The pointer refers to the list's own entry, so the caller
  // does not own it.
  return position >= 0 && position < list.GetActiveCount() ? &list.GetActive(position) : nullptr;
}

// The first alive entry of the list whose player index is `index`.
const CInGamePlayer* CGFX_Dialog::AlivePlayerOfIndex(int index) const
{
  if (!m_game) return nullptr;
  // Null entries are skipped, and a player who is no longer alive is treated as not found, so rows
  // built on this give their default for them.
  for (const CInGamePlayer* player : m_game->GetPlayers())
    if (player && player->IsAlive() && player->GetIndex() == index) return player;
  return nullptr;
}

int CGFX_Dialog::get_num_objectives(IStack& stream)
{
  return HudRow::PushInt(stream, m_game ? m_game->GetObjectiveList().GetActiveCount() : 0);
}

int CGFX_Dialog::get_num_objectives_by_id(IStack& stream)
{
  const CInGamePlayer* player = AlivePlayerOfIndex(HudRow::PopInt(stream) - 1);
  int claimed = 0;
  if (player) {
    // The mask is handled as 32 bits, so at most 32 objectives can be counted.
    const int active = std::min(m_game->GetObjectiveList().GetActiveCount(), 32);
    // Keeps only the bits of active objectives: 8 active give 0xFF. A full 32 needs its own case
    // because shifting a 32-bit value by 32 is undefined.
    const uint32_t mask = active >= 32 ? ~0u : (1u << active) - 1u;
    claimed = std::popcount(static_cast<uint32_t>(player->GetClaimedObjectiveMask()) & mask);
  }
  return HudRow::PushInt(stream, claimed);
}

int CGFX_Dialog::CountObjectivesWonBy(IStack& stream, bool major) const
{
  // Id 0 becomes -1, the value GetAchievedBy gives for an objective nobody has achieved, so it
  // counts the open ones.
  const int winner = HudRow::PopInt(stream) - 1;
  int count = 0;
  if (m_game) {
    const CGameObjectives& list = m_game->GetObjectiveList();
    for (int i = 0; i < list.GetActiveCount(); ++i)
      if (list.GetActive(i).IsMajor() == major && list.GetActive(i).GetAchievedBy() == winner) ++count;
  }
  return HudRow::PushInt(stream, count);
}

int CGFX_Dialog::get_num_major_objectives_by_id(IStack& s) { return CountObjectivesWonBy(s, true); }
int CGFX_Dialog::get_num_minor_objectives_by_id(IStack& s) { return CountObjectivesWonBy(s, false); }

// --- the active list by position

int CGFX_Dialog::ObjectiveAtPosition(IStack& stream, int (*value)(const CGame_Objective&)) const
{
  // Popped before the Classic test so that the argument is consumed on every path.
  const int position = HudRow::PopInt(stream) - 1;
  if (!m_game || m_game->IsClassic()) return HudRow::PushInt(stream, 0);
  const CGame_Objective* objective = ActiveObjective(position);
  // A missing objective gives 0; the callers' functions add 1 so that an id, kind or reward of 0
  // stays distinct from it.
  return HudRow::PushInt(stream, objective ? value(*objective) : 0);
}

int CGFX_Dialog::get_objective_by_index(IStack& s)
{
  return ObjectiveAtPosition(s, [](const CGame_Objective& o) { return o.GetId() + 1; });
}

int CGFX_Dialog::get_current_objective(IStack& s)
{
  return ObjectiveAtPosition(s, [](const CGame_Objective& o) { return o.GetKind() + 1; });
}

// Only a capture-this-continent objective names a continent (its parameter).
int CGFX_Dialog::get_cont_to_flash(IStack& s)
{
  // Parameter 3 gives 4. Other kinds give 1, which is also the answer for parameter 0.
  return ObjectiveAtPosition(s, [](const CGame_Objective& o) {
    return (o.GetKind() == OBJECTIVE_CAPTURE_SPECIFIC_CONTINENT ? o.GetParameter() : 0) + 1;
  });
}

int CGFX_Dialog::get_reward_by_objective_index(IStack& s)
{
  return ObjectiveAtPosition(s, [](const CGame_Objective& o) { return HudRow::RewardId(o) + 1; });
}

int CGFX_Dialog::get_reward_by_objective_id(IStack& stream)
{
  // The id is compared with GetId() as popped, without the subtraction of 1 that positions get.
  const int id = HudRow::PopInt(stream);
  // The default 1 equals RewardId 0 plus 1, so a Classic game, an unknown id and an objective
  // without a reward all answer 1.
  int reward = 1;
  if (m_game && !m_game->IsClassic()) {
    const CGameObjectives& list = m_game->GetObjectiveList();
    for (int i = 0; i < list.GetActiveCount(); ++i)
      if (list.GetActive(i).GetId() == id) {
        reward = HudRow::RewardId(list.GetActive(i)) + 1;
        break;
      }
  }
  return HudRow::PushInt(stream, reward);
}

int CGFX_Dialog::is_objective_major_by_index(IStack& stream)
{
  const CGame_Objective* objective = ActiveObjective(HudRow::PopInt(stream) - 1);
  return HudRow::PushFlag(stream, objective && objective->IsMajor());
}

int CGFX_Dialog::is_objective_minor_by_index(IStack& stream)
{
  const CGame_Objective* objective = ActiveObjective(HudRow::PopInt(stream) - 1);
  // A missing objective is false here and in the major row too, so one row is not simply the
  // opposite of the other.
  return HudRow::PushFlag(stream, objective && !objective->IsMajor());
}

int CGFX_Dialog::get_colour_id_of_objective_by_index(IStack& stream)
{
  const CGame_Objective* objective = ActiveObjective(HudRow::PopInt(stream) - 1);
  // The answer is -1 both for an objective nobody has achieved and for a position outside the
  // list.
  return HudRow::PushInt(stream, objective ? objective->GetAchievedBy() : -1);
}

int CGFX_Dialog::get_objective_by_index_achieved(IStack& stream)
{
  const CGame_Objective* objective = ActiveObjective(HudRow::PopInt(stream) - 1);
  const CInGamePlayer* player = CurrentPlayer();
  // True means the objective can still be won and its condition holds now; once someone has
  // achieved it the answer is false. A forced objective skips the test. A non-null objective
  // implies a game, so m_game may be used here.
  const bool ready = objective && player && objective->GetAchievedBy() == -1 &&
                     (objective->IsForced() || objective->Test(*player, m_game->GetBoard()));
  return HudRow::PushFlag(stream, ready);
}

// --- the current player's objectives

int CGFX_Dialog::get_obj_earned(IStack& stream)
{
  const int n = HudRow::PopInt(stream);
  const CInGamePlayer* player = CurrentPlayer();
  // The player's n-th available objective is itself a position in the active list; without a
  // player, -1 makes the lookup below fail.
  const int position = player ? player->GetAvailableObjective(n - 1) : -1;
  const CGame_Objective* objective = ActiveObjective(position);
  if (!objective) {
    // Same four values and order as the success path: id, reward, major flag, position. Here the
    // position is -1, while a found position 2 is pushed as 3.
    stream.PushS32(0).PushS32(0).PushBool(false).PushS32(-1);
    return 4;
  }
  stream.PushS32(objective->GetId() + 1).PushS32(HudRow::RewardId(*objective) + 1).PushBool(objective->IsMajor());
  stream.PushS32(position + 1);
  return 4;
}

int CGFX_Dialog::get_num_obj_earned(IStack& stream)
{
  const CInGamePlayer* player = CurrentPlayer();
  return HudRow::PushInt(stream, player ? static_cast<int>(player->GetAvailableObjectives().size()) : 0);
}

int CGFX_Dialog::are_rewards_available(IStack& stream)
{
  const CInGamePlayer* player = CurrentPlayer();
  // An earned star counts only while the player does not hold reward 3; an available objective is
  // enough by itself.
  const bool available =
      player && (!player->GetAvailableObjectives().empty() || (player->HasEarnedStar() && !player->HasReward(3)));
  return HudRow::PushFlag(stream, available);
}

int CGFX_Dialog::get_player_objective_by_id(IStack& stream)
{
  const int index = HudRow::PopInt(stream) - 1;
  const int n = HudRow::PopInt(stream);
  const CInGamePlayer* player = AlivePlayerOfIndex(index);
  // The player test also guards the claimed-objective lookup, so a dead or unknown player gives
  // the three defaults.
  const CGame_Objective* objective = player ? ActiveObjective(player->GetClaimedObjective(n - 1)) : nullptr;
  if (!objective) {
    stream.PushS32(0).PushS32(0).PushBool(false);
    return 3;
  }
  const int reward = HudRow::RewardId(*objective);
  // The reward is reported only while the player holds it: reward 5 is pushed as 6 if held and as
  // 0 if not.
  stream.PushS32(objective->GetId() + 1).PushS32(player->HasReward(reward) ? reward + 1 : 0).PushBool(objective->IsMajor());
  return 3;
}

// --- the objective panel's ids and slots

int CGFX_Dialog::get_obj_name(IStack& stream)
{
  const int position = HudMap::ObjectivePositionFromId(HudRow::PopInt(stream));
  // The slot limit is an upper bound only; negative positions are refused by ActiveObjective.
  const CGame_Objective* objective = position < HudMap::kObjectiveSlots ? ActiveObjective(position) : nullptr;
  if (!objective) {
    stream.PushCString("");
    return 1;
  }
  // A continent's objective serves every map: its text names the continent of the board being
  // played in place of "%0".
  const CContinent* continent =
    objective->GetKind() == OBJECTIVE_CAPTURE_SPECIFIC_CONTINENT ? ContinentById(objective->GetParameter() + 1) : nullptr;
  // Null for every other kind of objective, and also when the continent lookup finds nothing; the
  // text is then pushed with no name put in.
  if (!continent)
    return HudRow::PushLocalised(stream, objective->GetTextKey(), false);
  xkText text = HudRow::Localised(objective->GetTextKey());
  const xkText name = HudRow::Localised(continent->GetNameId());
  xk_Text_ReplaceAll(&text, "%0", &name);
  stream.PushText(text);
  return 1;
}

int CGFX_Dialog::SlotValue(IStack& stream, bool major, int (*value)(const CGame_Objective&)) const
{
  const int slot = HudRow::PopInt(stream);
  // An unused slot answers 1, not the 0 of ObjectiveAtPosition, and there is no separate Classic
  // test.
  const CGame_Objective* objective = ActiveObjective(major ? HudMap::MajorSlotPosition(slot) : HudMap::MinorSlotPosition(slot));
  return HudRow::PushInt(stream, objective ? value(*objective) : 1);
}

int CGFX_Dialog::get_major_objective_id(IStack& s)
{
  // Major ids are shifted so that id 6 becomes 1, while the minor row below maps id 0 to 1.
  return SlotValue(s, true, [](const CGame_Objective& o) { return o.GetId() - 5; });
}

int CGFX_Dialog::get_minor_objective_id(IStack& s)
{
  return SlotValue(s, false, [](const CGame_Objective& o) { return o.GetId() + 1; });
}

int CGFX_Dialog::get_major_reward_id(IStack& s)
{
  // Reward 4 becomes 1 here; an objective without a reward counts as 0 and gives -3.
  return SlotValue(s, true, [](const CGame_Objective& o) { return HudRow::RewardId(o) - 3; });
}

int CGFX_Dialog::get_minor_reward_id(IStack& s)
{
  return SlotValue(s, false, [](const CGame_Objective& o) { return HudRow::RewardId(o) + 1; });
}

int CGFX_Dialog::get_faction_of_obj(IStack& stream)
{
  const CGame_Objective* objective = ActiveObjective(HudMap::ObjectivePositionFromId(HudRow::PopInt(stream)));
  // An objective nobody has achieved holds -1 and so gives 0, the same as a missing one.
  return HudRow::PushInt(stream, objective ? objective->GetAchievedBy() + 1 : 0);
}

int CGFX_Dialog::get_colour_of_obj(IStack& stream)
{
  const CGame_Objective* objective = ActiveObjective(HudMap::ObjectivePositionFromId(HudRow::PopInt(stream)));
  // Both a missing objective and an unachieved one ask for the colour of player -1.
  PushColour(stream, objective ? objective->GetAchievedBy() : -1);
  return 3;
}
