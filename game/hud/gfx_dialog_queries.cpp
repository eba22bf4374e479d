// The HUD's queries of the turn, the game and its players, and of the HUD's button and troop
// selector. Each pushes exactly one value (three for colours), its default when there is no
// game, no current player or no entry at the id asked for.
#include "game/hud/gfx_dialog.h"

#include "game/hud/gfx_dialog_local.h"
#include "game/hud/hud_app.h"
#include "game/hud/hud_mappings.h"
#include "game/players/local_human_player.h"
#include "game/rules/decision.h"
#include "game/rules/game.h"
#include "game/rules/in_game_player.h"

#include <algorithm>

namespace {
using HudRow::IsLocalHuman;
using HudRow::PushFlag;
using HudRow::PushInt;
int PopId(IStack& stream) { return HudRow::PopInt(stream); }

// The 1-based list position of the first entry that satisfies the test, else `none`.
template <class Test>
int FindPosition(const CGame* game, int none, Test test)
{
  // Callers may pass m_game unchecked: a null game gives the same answer as a list without a
  // match.
  if (!game) return none;
  const auto& players = game->GetPlayers();
  // An empty entry is skipped but still counts as a place, so positions match the ids the HUD
  // uses. If the second of three entries is null and the third passes, the result is 3. When
  // several pass, the lowest position wins.
  for (size_t i = 0; i < players.size(); ++i)
    if (players[i] && test(*players[i])) return static_cast<int>(i) + 1;
  return none;
}

// Walks every country of every continent and adds up those whose owner equals the index. The index
// is the player's own GetIndex value, which is what countries record, not the player's 1-based
// place in the list. A player without countries gets 0.
int TroopsOfPlayerIndex(const CBoard& board, int index)
{
  int troops = 0;
  for (const CContinent& continent : board.GetContinents())
    for (const CCountry& country : continent.GetCountries())
      if (country.GetOwner() == index) troops += country.GetTroops();
  return troops;
}
} // namespace

// --- turn and game state

int CGFX_Dialog::get_game_state(IStack& stream) { return PushInt(stream, m_game ? m_game->GetGameState() : 0); }

// Answers 0 for a current player who isn't human, and also once the application has a reason to
// leave the game, so the HUD drops its turn display while the game is being left.
int CGFX_Dialog::get_turn_state(IStack& stream)
{
  const CInGamePlayer* player = CurrentPlayer();
  // The order of the tests matters: m_game is only dereferenced after a current player has been
  // found.
  const bool shown = player && player->IsHuman() && m_game->GetServices().application->GetLeaveReason() == kExitNone;
  return PushInt(stream, shown ? player->GetTurnState() : 0);
}

// Unlike get_turn_state, this reports the state of any current player, AI included, and goes on
// doing so while the game is being left.
int CGFX_Dialog::get_all_turn_state(IStack& stream)
{
  const CInGamePlayer* player = CurrentPlayer();
  return PushInt(stream, player ? player->GetTurnState() : 0);
}

int CGFX_Dialog::get_human_current_phase(IStack& stream)
{
  const CInGamePlayer* player = CurrentPlayer();
  // The state is read only after IsLocalHuman has accepted the player, so that test must be false
  // for null. Anyone else's turn gives phase 0.
  return PushInt(stream, IsLocalHuman(player) ? HudMap::HumanPhase(player->GetTurnState()) : 0);
}

int CGFX_Dialog::is_game_classic(IStack& stream) { return PushFlag(stream, m_game && m_game->IsClassic()); }

int CGFX_Dialog::is_game_world_conquest(IStack& stream)
{
  return PushFlag(stream, m_game && m_game->GetSession()->gameType == GAMETYPE_WORLD_CONQUEST);
}

int CGFX_Dialog::is_game_career(IStack& stream) { return PushFlag(stream, m_game && m_game->IsCareerMission()); }

// Places in the standings and the turn order: 0 for an id outside the list.
int CGFX_Dialog::get_player_rank_order_position_by_index(IStack& stream)
{
  const CInGamePlayer* player = PlayerById(PopId(stream));
  return PushInt(stream, player ? player->GetFinishingPlace() : 0);
}

int CGFX_Dialog::get_player_win_order_by_index(IStack& stream)
{
  const CInGamePlayer* player = PlayerById(PopId(stream));
  return PushInt(stream, player ? m_game->GetStandingPosition(player) : 0);
}

int CGFX_Dialog::get_player_turn_order_position_by_index(IStack& stream)
{
  const CInGamePlayer* player = PlayerById(PopId(stream));
  return PushInt(stream, player ? m_game->GetTurnOrderPosition(player) : 0);
}

// --- players

int CGFX_Dialog::get_num_players(IStack& stream)
{
  // Counts empty entries as well, so the result is also the highest id that lies inside the list.
  return PushInt(stream, m_game ? static_cast<int>(m_game->GetPlayers().size()) : 0);
}

int CGFX_Dialog::get_num_local_human_players(IStack& stream)
{
  int count = 0;
  // Empty entries are skipped here, unlike in get_num_players, because each entry is dereferenced.
  if (m_game)
    for (const CInGamePlayer* player : m_game->GetPlayers())
      if (player && player->IsLocalHuman()) ++count;
  return PushInt(stream, count);
}

int CGFX_Dialog::get_current_player_id(IStack& stream)
{
  // 0 can stand for nobody because positions start at 1.
  return PushInt(stream, FindPosition(m_game, 0, [](const CInGamePlayer& p) { return p.IsCurrentPlayer(); }));
}

int CGFX_Dialog::get_first_player_id(IStack& stream)
{
  const CInGamePlayer* first = m_game ? m_game->GetFirstPlayer() : nullptr;
  // Entries are compared by address. If the game has no first player, first is null and no entry
  // can equal it, so the answer is -1, not the 0 that the other position queries use.
  return PushInt(stream, FindPosition(m_game, -1, [first](const CInGamePlayer& p) { return &p == first; }));
}

// Finds the first local human in the list, whoever's turn it is. With several local humans at one
// machine the answer doesn't follow the turn.
int CGFX_Dialog::get_local_human_player_id(IStack& stream)
{
  return PushInt(stream, FindPosition(m_game, 0, [](const CInGamePlayer& p) { return IsLocalHuman(&p); }));
}

int CGFX_Dialog::get_local_human_player_turn(IStack& stream) { return PushFlag(stream, IsLocalHuman(CurrentPlayer())); }

int CGFX_Dialog::get_local_player_turn(IStack& stream)
{
  const CInGamePlayer* player = CurrentPlayer();
  return PushFlag(stream, player && player->IsLocal());
}

int CGFX_Dialog::get_human_player_turn(IStack& stream)
{
  const CInGamePlayer* player = CurrentPlayer();
  // Tests for not being an AI, so a human on another machine counts too, where
  // get_local_human_player_turn wants one at this machine.
  return PushFlag(stream, player && !player->IsAI());
}

int CGFX_Dialog::is_current_player_not_local_human(IStack& stream)
{
  const CInGamePlayer* player = CurrentPlayer();
  // Not the plain opposite of get_local_human_player_turn: without a current player both answer
  // false.
  return PushFlag(stream, player && !IsLocalHuman(player));
}

int CGFX_Dialog::get_player_name_by_id(IStack& stream)
{
  const CInGamePlayer* player = PlayerById(PopId(stream));
  stream.PushCString(player ? player->GetName().c_str() : "NO PLAYER!");
  return 1;
}

int CGFX_Dialog::get_current_player_name(IStack& stream)
{
  const CInGamePlayer* player = CurrentPlayer();
  stream.PushCString(player ? player->GetName().c_str() : "");
  return 1;
}

int CGFX_Dialog::get_player_faction_by_id(IStack& stream)
{
  const CInGamePlayer* player = PlayerById(PopId(stream));
  // Factions are the player's index plus 1, so index 0 reads as 1. An unknown id also reads as 1
  // and can't be told apart from that player.
  return PushInt(stream, player ? player->GetIndex() + 1 : 1);
}

// While an attack is being set up or defended, the faction shown is the attacker's, even if
// another player is current. With a current player of index 4 in TURNSTATE_DEFEND and an attack
// issued by the player of index 2, the result is 3, not 5.
int CGFX_Dialog::get_current_player_faction(IStack& stream)
{
  const CInGamePlayer* player = CurrentPlayer();
  if (!player) return PushInt(stream, -1);
  const int state = player->GetTurnState();
  const bool attackState = state == TURNSTATE_DEFEND || state == TURNSTATE_ATTACK_SELECT_ATTACKERS ||
                           state == TURNSTATE_ATTACK_WAITING_FOR_DEFENDER;
  const CGame_DecisionAttack* attack = m_game->GetCurrentAttack();
  // Without a current attack, or when it has no issuing player, the current player's own faction
  // is used below.
  if (attackState && attack && attack->GetIssuingPlayer()) return PushInt(stream, attack->GetIssuingPlayer()->GetIndex() + 1);
  return PushInt(stream, player->GetIndex() + 1);
}

int CGFX_Dialog::get_player_colour_by_id(IStack& stream)
{
  // An id below 1 names the first player; outside the list the colour is black.
  const int id = std::max(PopId(stream), 1);
  const CInGamePlayer* player = PlayerById(id);
  if (!player) {
    // A colour is three values, and the returned count must match the number pushed.
    stream.PushS32(0).PushS32(0).PushS32(0);
    return 3;
  }
  PushColour(stream, player->GetIndex());
  return 3;
}

int CGFX_Dialog::get_current_player_colour(IStack& stream)
{
  const CInGamePlayer* player = CurrentPlayer();
  // Until the board is ready the player's index isn't used; -1 asks PushColour for its colour for
  // no player. Board() is only reached once a player exists.
  PushColour(stream, player && Board().IsBoardReady() ? player->GetIndex() : -1);
  return 3;
}

int CGFX_Dialog::get_num_player_troops_by_id(IStack& stream)
{
  const CInGamePlayer* player = PlayerById(PopId(stream));
  // The id is a place in the list, while countries are owned by player index. The player is looked
  // up first to turn one into the other, as the two numbers may differ.
  return PushInt(stream, player ? TroopsOfPlayerIndex(m_game->GetBoard(), player->GetIndex()) : 0);
}

int CGFX_Dialog::get_num_player_reinforcements_by_id(IStack& stream)
{
  const CInGamePlayer* player = PlayerById(PopId(stream));
  return PushInt(stream, player ? player->GetReinforcements() : 0);
}

int CGFX_Dialog::get_current_player_num_reinforcements(IStack& stream)
{
  const CInGamePlayer* player = CurrentPlayer();
  return PushInt(stream, player ? player->GetReinforcements() : 0);
}

// Prefers the current player when that is a local human, so with several at one machine the number
// follows the turn. On anyone else's turn it falls back to the local human the game finds.
int CGFX_Dialog::get_human_num_reinforcements(IStack& stream)
{
  const CInGamePlayer* player = CurrentPlayer();
  if (!IsLocalHuman(player)) player = m_game ? m_game->FindLocalHumanPlayer() : nullptr;
  return PushInt(stream, player ? player->GetReinforcements() : 0);
}

int CGFX_Dialog::get_num_player_stars_by_id(IStack& stream)
{
  const CInGamePlayer* player = PlayerById(PopId(stream));
  return PushInt(stream, player ? player->CountStars() : 0);
}

int CGFX_Dialog::get_current_player_num_stars(IStack& stream)
{
  const CInGamePlayer* player = CurrentPlayer();
  return PushInt(stream, player ? player->CountStars() : 0);
}

int CGFX_Dialog::get_human_num_stars(IStack& stream)
{
  // Takes the first local human even during another local human's turn, unlike
  // get_human_num_reinforcements, which follows the turn.
  const CInGamePlayer* player = FirstLocalHuman();
  return PushInt(stream, player ? player->CountStars() : 0);
}

int CGFX_Dialog::get_capital_placed_by_id(IStack& stream)
{
  const CInGamePlayer* player = PlayerById(PopId(stream));
  return PushFlag(stream, player && player->HasPlacedCapital());
}

int CGFX_Dialog::has_everyone_placed_capitals(IStack& stream)
{
  // Starts true and is only cleared by a player without a capital, so no game, an empty list or
  // empty entries all answer true.
  bool all = true;
  if (m_game)
    for (const CInGamePlayer* player : m_game->GetPlayers())
      if (player && !player->HasPlacedCapital()) all = false;
  return PushFlag(stream, all);
}

// --- turn state the board and the rules keep

int CGFX_Dialog::get_skip_attack_anim(IStack& stream) { return PushFlag(stream, m_game && m_game->ShouldSkipAttackAnimation()); }

// A Classic game shows no commanders.
int CGFX_Dialog::get_commander_anim(IStack& stream)
{
  // The argument is a view number, not a player id. It is popped before the game is tested, so it
  // leaves the stack whichever answer follows.
  const int view = PopId(stream);
  return PushInt(stream, m_game && !m_game->IsClassic() ? m_game->GetCommanderAnimation(view) : 0);
}

int CGFX_Dialog::human_faction_changed(IStack& stream) { return PushFlag(stream, m_game && m_game->AcknowledgeHumanFactionChange()); }

// The shared guard of the queries that read the board's dialog, zoom text and refusal. Since it is
// tested before Board() is used, a refusal isn't taken from the board while the game is being
// left.
bool CGFX_Dialog::IsGameShown() const { return m_game && m_game->GetServices().application->GetLeaveReason() == kExitNone; }

int CGFX_Dialog::get_feature_dialog(IStack& stream) { return PushInt(stream, IsGameShown() ? Board().GetFeatureDialog() : 0); }

int CGFX_Dialog::get_zoom_text(IStack& stream) { return PushInt(stream, IsGameShown() ? Board().GetZoomText() : 0); }

int CGFX_Dialog::get_tutorial_drafting_started(IStack& stream)
{
  // Asks only for a game, not for IsGameShown, so the answer stays available while the game is
  // being left.
  return PushFlag(stream, m_game && Board().IsTutorialCountrySelected());
}

// Why the last country the local human clicked in a move step was refused (the move check's
// code, 0 for none); asking clears it.
int CGFX_Dialog::take_refusal(IStack& stream) { return PushInt(stream, IsGameShown() ? Board().TakeRefusal() : 0); }

// The first entry that every other entry ranks below; in a network game also once every other
// human's machine is gone (the players who left rank below the one who stayed).
int CGFX_Dialog::get_winner_by_id(IStack& stream)
{
  const CInGamePlayer* leader = m_game ? m_game->FindLeader() : nullptr;
  // -1 means there is no winner yet; 0 is not used here.
  if (!leader) return PushInt(stream, -1);
  const auto& players = m_game->GetPlayers();
  // Turns the leader's pointer into its 1-based id: the third entry is 2 past the beginning and
  // gives 3. The leader must be an entry of this list, or the result would be one past the last
  // id.
  return PushInt(stream, static_cast<int>(std::find(players.begin(), players.end(), leader) - players.begin()) + 1);
}

// The current local human's turn clock in a network game, in whole seconds; -1 when no clock
// runs. A clock that has run out reads 0: the time left past the limit would read as no clock.
int CGFX_Dialog::get_multiplayer_time_remaining(IStack& stream)
{
  const CLocalHumanPlayer* human = CurrentLocalHuman();
  if (!human || !IsOnlineSession()) return PushInt(stream, -1);
  // The time left is in milliseconds and the cast drops the fraction, so 12500 gives 12 and 999
  // already gives 0. At 1500 past the limit the cast gives -1, which max raises to 0.
  return PushInt(stream, std::max(0, static_cast<int>(static_cast<float>(human->GetTurnTimeLeft()) * 0.001f)));
}

// --- more of the players

int CGFX_Dialog::get_capital_name_by_id(IStack& stream)
{
  const CInGamePlayer* player = PlayerById(PopId(stream));
  // Two lookups: the board first finds which capital the player's index holds, then the country it
  // refers to. If no country is found, the name is an empty string.
  const CCountry* capital = player ? m_game->GetBoard().FindCountry(m_game->GetBoard().FindCapitalHeldBy(player->GetIndex())) : nullptr;
  if (!capital) {
    stream.PushCString("");
    return 1;
  }
  return HudRow::PushUpperName(stream, capital->GetNameId());
}

int CGFX_Dialog::get_human_player_colour(IStack& stream)
{
  const CInGamePlayer* player = CurrentPlayer();
  // On another player's turn the colour is that of the first local human, so the HUD keeps a
  // human's colour throughout the round.
  if (!IsLocalHuman(player)) player = FirstLocalHuman();
  PushColour(stream, player && Board().IsBoardReady() ? player->GetIndex() : -1);
  return 3;
}

// Reward 3 gives a card every turn, so there is no card to earn.
int CGFX_Dialog::get_star_earned(IStack& stream)
{
  const CInGamePlayer* player = CurrentPlayer();
  return PushFlag(stream, player && !player->HasReward(3) && player->HasEarnedStar());
}

int CGFX_Dialog::get_guaranteed_card_by_faction(IStack& stream)
{
  // The argument is a faction, 1-based, and is matched against the player's board id, not the
  // index: faction 3 looks for board id 2. The position found only serves as a yes or no.
  const int boardId = PopId(stream) - 1;
  return PushFlag(stream, FindPosition(m_game, 0, [boardId](const CInGamePlayer& p) {
                            return p.GetBoardId() == boardId && p.HasReward(3);
                          }) != 0);
}

// On a local human's turn the answer is that player's faction. Otherwise it is that of the local
// human who holds the active controller, so with several at one machine the one using the controls
// is chosen.
int CGFX_Dialog::get_human_player_faction(IStack& stream)
{
  const CInGamePlayer* player = CurrentPlayer();
  if (IsLocalHuman(player)) return PushInt(stream, player->GetIndex() + 1);
  const int controller = m_app ? m_app->GetActiveController() : 0;
  const int position = FindPosition(m_game, 0, [controller](const CInGamePlayer& p) {
    return IsLocalHuman(&p) && p.GetControllerIndex() == controller;
  });
  // A position above 0 also proves that there is a game. It is turned back into a list offset:
  // position 2 reads entry 1, and if that player's index is 4 the result is 5. Without a match the
  // result is 1.
  return PushInt(stream, position ? m_game->GetPlayers()[static_cast<size_t>(position - 1)]->GetIndex() + 1 : 1);
}

// Only a call with exactly one id is answered; other arguments are left as they are.
int CGFX_Dialog::has_gamertag(IStack& stream)
{
  if (stream.Size() != 1) return PushFlag(stream, false);
  const CInGamePlayer* player = PlayerById(PopId(stream));
  // With two or more local humans the answer is false for every id. Otherwise local and remote
  // humans qualify by type, and a passive player qualifies whatever the type.
  const bool shown = player && m_game->CountLocalHumanPlayers() < 2 &&
                     (player->GetPlayerType() == PLAYERTYPE_LOCAL_HUMAN || player->GetPlayerType() == PLAYERTYPE_REMOTE_HUMAN ||
                      player->IsPassive());
  return PushFlag(stream, shown);
}

int CGFX_Dialog::player_owns_faction_capital(IStack& stream)
{
  // The owner is popped first and the faction second, both 1-based. Both leave the stack before
  // the test for a game, so the early answer doesn't leave an argument behind.
  const int owner = PopId(stream) - 1;
  const int faction = PopId(stream) - 1;
  if (!m_game) return PushFlag(stream, false);
  const CBoard& board = m_game->GetBoard();
  // Looks up the capital that belongs to the faction, then compares its present owner, so a
  // captured capital answers true for the player who took it.
  const CCountry* capital = board.FindCountry(board.FindPlayerCapital(faction));
  return PushFlag(stream, capital && capital->GetOwner() == owner);
}

// No result for an id outside the list.
int CGFX_Dialog::get_is_player_ai(IStack& stream)
{
  const CInGamePlayer* player = PlayerById(PopId(stream));
  if (!player) return 0;
  // Both must hold: an AI player that isn't passive answers false.
  return PushFlag(stream, player->IsAI() && player->IsPassive());
}

int CGFX_Dialog::get_is_player_disconnected(IStack& stream)
{
  // The argument is a player index plus 1, not a place in the list: 4 asks for the player of index
  // 3. Anything below 1 ends in no player and is not looked up.
  const int index = PopId(stream) - 1;
  const CInGamePlayer* player = m_game && index >= 0 ? m_game->GetPlayerByIndex(index) : nullptr;
  return PushFlag(stream, player && player->GetPlayerType() != PLAYERTYPE_LOCAL_HUMAN);
}

// Answers 3 for a player who is too slow, 2 for a dropped seat whose session entry is
// disconnected, 1 for any other dropped seat, and 0 for the rest. Being too slow is tested first,
// so it hides a dropped seat.
int CGFX_Dialog::get_player_seat_state_by_id(IStack& stream)
{
  const CInGamePlayer* player = PlayerById(PopId(stream));
  if (!player) return PushInt(stream, 0);
  if (player->IsTooSlow()) return PushInt(stream, 3);
  if (!player->IsDroppedSeat()) return PushInt(stream, 0);
  const CSessionPlayer* seat = player->GetSessionPlayer();
  return PushInt(stream, seat && seat->disconnected ? 2 : 1);
}

// --- HUD button state and the board

int CGFX_Dialog::get_hud_button_to_show(IStack& stream)
{
  const CLocalHumanPlayer* human = CurrentLocalHuman();
  HudMap::ButtonInput in;
  // Only a current local human fills in the rest. Otherwise the input keeps its defaults and
  // HudButtonToShow decides from those.
  in.localHuman = IsLocalHuman(human);
  if (in.localHuman) {
    in.turnState = human->GetTurnState();
    in.moveHasSource = human->HasMoveSource();
    in.hasSelectedCountry = human->HasSelectedCountry();
  }
  return PushInt(stream, HudMap::HudButtonToShow(in));
}

// Gathers what TroopMin and TroopRange need from the current local human and the board. Both
// queries build it anew on each call, so they agree only if nothing has changed between them.
HudMap::TroopInput CGFX_Dialog::TroopSelectorInput() const
{
  HudMap::TroopInput in;
  const CLocalHumanPlayer* human = CurrentLocalHuman();
  in.localHuman = IsLocalHuman(human);
  // This return comes before m_game is dereferenced, and the flag tells the mapping that the other
  // fields are unset.
  if (!in.localHuman) return in;
  const CBoard& board = m_game->GetBoard();
  in.turnState = human->GetTurnState();
  in.reinforcementsLeft = human->GetReinforcements();
  // The selection comes from the HUD's board, but the troop counts come from the game's board.
  // With nothing selected the lookup may find no country, and hasCurrentCountry then stays unset.
  const CCountryRef current = Board().GetLastSelectedCountry();
  if (const CCountry* country = board.FindCountry(current)) {
    in.hasCurrentCountry = true;
    in.currentTroops = country->GetTroops();
    // The count at the start of the turn goes along with the present one, so that the mapping can
    // tell troops added this turn from those already there.
    in.currentTroopsAtStart = country->GetTroopsAtTurnStart();
  }
  // For a move the source's troops matter, whichever country was selected last.
  if (const CGame_DecisionMove* move = human->GetPendingMove()) {
    in.hasPendingMove = true;
    in.moveSourceTroops = board.GetTroopsAtRef(move->GetFrom());
  }
  return in;
}

int CGFX_Dialog::get_troop_min(IStack& stream)
{
  stream.PushU32(HudMap::TroopMin(TroopSelectorInput()));
  return 1;
}

int CGFX_Dialog::get_troop_range(IStack& stream)
{
  stream.PushU32(HudMap::TroopRange(TroopSelectorInput()));
  return 1;
}

int CGFX_Dialog::get_point_in_convexpolygon(IStack& stream)
{
  // The five values are taken in the order they come off the stack and passed on in that same
  // order, so the caller's argument order must match RotatedRectangleQuery.
  float values[5] = {};
  for (float& value : values) stream.PopScalar(value);
  return PushFlag(stream, HudMap::RotatedRectangleQuery(values[0], values[1], values[2], values[3], values[4]));
}
