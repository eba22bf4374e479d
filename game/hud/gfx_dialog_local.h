#pragma once
// Helpers the HUD object's row files share: popping arguments, pushing results, the player and
// turn-state tests the rows make again and again. Private to game/hud.

#include "engine/script/stack.h"
#include "game/rules/game_session.h"
#include "game/rules/in_game_player.h"
#include "game/rules/objective.h"
#include "game/rules/reward.h"
#include "game/rules/turn_state.h"

#include <cstdint>
#include <string>

class CBoard;
class CCountry;
struct CCountryRef;

namespace HudRow {

// Board camera states the rows test: resting, and zooming onto one country (the board input
// stays locked through that zoom).
constexpr int kCameraResting = 1;
constexpr int kCameraZoomingToCountry = 3;

inline int PushInt(IStack& stream, int value)
{
  stream.PushS32(value);
  return 1;
}

inline int PushFlag(IStack& stream, bool value)
{
  stream.PushBool(value);
  return 1;
}

inline int PopInt(IStack& stream)
{
  int32_t value = 0;
  stream.PopS32(value);
  return value;
}

inline bool PopFlag(IStack& stream)
{
  bool value = false;
  stream.PopBool(value);
  return value;
}

// An optional integer argument: popped when the stream holds one, else `absent`.
inline int PopOptionalInt(IStack& stream, int absent)
{
  return stream.Size() > 0 ? PopInt(stream) : absent;
}

inline bool IsLocalHuman(const CInGamePlayer* player) { return player && player->GetPlayerType() == PLAYERTYPE_LOCAL_HUMAN; }

inline bool IsMoveState(int state)
{
  return state == TURNSTATE_REWARD_STARTING_MOVE || state == TURNSTATE_MOVE || state == TURNSTATE_REWARD_ADDITIONAL_MOVE;
}

// An objective's reward id (its reward's kind, 0 to 7); 0 for one without a reward.
inline int RewardId(const CGame_Objective& objective) { return objective.GetReward() ? objective.GetReward()->kind : 0; }

// The localised text of a text id (the id itself when no text table is loaded).
xkText Localised(const std::string& textId);
// Pushes the localised text of a text id, upper-cased when asked.
int PushLocalised(IStack& stream, const std::string& textId, bool upper);
inline int PushUpperName(IStack& stream, const std::string& textId) { return PushLocalised(stream, textId, true); }

// The n-th (1-based) country linked to `country` over links freezing has not closed whose
// owner differs from its own; null when there is none.
const CCountry* HostileNeighbour(const CBoard& board, const CCountry& country, int n);

} // namespace HudRow
