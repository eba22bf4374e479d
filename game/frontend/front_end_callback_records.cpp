// The "game" object's rows of the war record, achievements and the debug and cheat rows.
#include "game/frontend/front_end_callback.h"

#include "game/session/cheat_controls.h"
#include "game/app/halden.h"
#include "game/profiles/player_profile.h"
#include "game/frontend/front_end.h"

#include "engine/input/control_wrapper.h"

#include <cmath>
#include <cstdio>

namespace {

// The value starts at 0, so a row gets 0 rather than an indeterminate number if the pop writes
// nothing.
int32_t PopRowInt(IStack& stream)
{
  int32_t value = 0;
  stream.PopS32(value);
  return value;
}

// The cheat sequences keep their progress between calls for the whole program.
CCheatControls& CheatSequences()
{
  static CCheatControls sequences;
  return sequences;
}

} // namespace

// ---- war record (the active profile's statistics; 0 without a profile)

int CFrontEndCallBack::wr_wins(IStack& stream)
{
  // The number a row returns is how many values it pushed: wr_percent_wins pushes one scalar and
  // returns 1, wr_time_played pushes two strings and returns 2. A row that pushes nothing returns
  // 0.
  const XK::CProfileData& data = ActiveData();
  return PushInt(stream, data.gamesWon);
}

int CFrontEndCallBack::wr_losses(IStack& stream)
{
  const XK::CProfileData& data = ActiveData();
  return PushInt(stream, data.gamesLost);
}

int CFrontEndCallBack::wr_plays(IStack& stream)
{
  const XK::CProfileData& data = ActiveData();
  return PushInt(stream, data.gamesPlayed);
}

int CFrontEndCallBack::wr_percent_wins(IStack& stream)
{
  // The division is done in float and pushed as a scalar, so the fraction survives: 3 wins in 4
  // games give 75, 1 win in 3 gives about 33.3.
  const XK::CProfileData& data = ActiveData();
  // No game played reads as 0 per cent, not a division by zero.
  const float percent = data.gamesPlayed ? float(data.gamesWon) / float(data.gamesPlayed) * 100.0f : 0.0f;
  stream.PushScalar(percent);
  return 1;
}

int CFrontEndCallBack::wr_overkills(IStack& stream)
{
  const XK::CProfileData& data = ActiveData();
  return PushInt(stream, data.overkills);
}

int CFrontEndCallBack::wr_super_overkills(IStack& stream)
{
  const XK::CProfileData& data = ActiveData();
  return PushInt(stream, data.superOverkills);
}

int CFrontEndCallBack::wr_num_obj(IStack& stream)
{
  const XK::CProfileData& data = ActiveData();
  return PushInt(stream, data.objectivesCompleted);
}

int CFrontEndCallBack::wr_total_units_lost(IStack& stream)
{
  const XK::CProfileData& data = ActiveData();
  return PushInt(stream, data.unitsLost);
}

int CFrontEndCallBack::wr_faction_units_destroyed(IStack& stream)
{
  // The argument comes off the stack before the result goes on. Its range is not checked here:
  // GetFactionUnitsDestroyed gets the number as the script gave it.
  const int faction = PopRowInt(stream);
  const XK::CProfileData& data = ActiveData();
  return PushInt(stream, data.GetFactionUnitsDestroyed(faction));
}

int CFrontEndCallBack::wr_total_units_destroyed(IStack& stream)
{
  const XK::CProfileData& data = ActiveData();
  // The counters are 16 bits wide and the sum 32, so 40000 and 30000 add up to 70000 instead of
  // wrapping at 65536.
  int32_t total = 0;
  for (uint16_t count : data.factionUnitsDestroyed)
    total += count;
  return PushInt(stream, total);
}

int CFrontEndCallBack::wr_fav_faction(IStack& stream)
{
  const XK::CProfileData& data = ActiveData();
  // The strict comparison keeps the lower index on a tie, and the script gets it counted from 1:
  // times of 5, 9 and 9 with the rest at 0 choose index 1 and push 2. A profile with no time at
  // all pushes 1.
  int favourite = 0;
  for (int i = 1; i < XK::kProfileFactions; ++i)
    if (data.factionTime[size_t(i)] > data.factionTime[size_t(favourite)])
      favourite = i;
  return PushInt(stream, favourite + 1);
}

// Answers in two forms. A non-zero argument pushes the count for that value alone; no argument, or
// 0, pushes the counts of all faces in order from 1 and returns kDieFaces as the number of
// results.
int CFrontEndCallBack::wr_dice_results(IStack& stream)
{
  int32_t value = 0;
  // The size check lets a script leave the argument out without a pop from an empty stack.
  if (stream.Size() > 0)
    value = PopRowInt(stream);
  const XK::CProfileData& data = ActiveData();
  if (value != 0)
    return PushInt(stream, data.GetDiceCount(value));
  for (int face = 1; face <= XK::kDieFaces; ++face)
    stream.PushS32(data.GetDiceCount(face));
  return XK::kDieFaces;
}

int CFrontEndCallBack::wr_wins_per_map(IStack& stream)
{
  const int map = PopRowInt(stream);
  const XK::CProfileData& data = ActiveData();
  // Maps are counted from 0 here, unlike the faction pushed by wr_fav_faction. The check must come
  // before the array is indexed; a map outside the range reads as 0 wins.
  const bool inRange = map >= 0 && map < XK::kProfileMaps;
  return PushInt(stream, inRange ? data.winsPerMap[size_t(map)] : 0);
}

int CFrontEndCallBack::wr_loses_pre_map(IStack& stream)
{
  const int map = PopRowInt(stream);
  const XK::CProfileData& data = ActiveData();
  const bool inRange = map >= 0 && map < XK::kProfileMaps;
  return PushInt(stream, inRange ? data.lossesPerMap[size_t(map)] : 0);
}

int CFrontEndCallBack::wr_time_played(IStack& stream)
{
  const XK::CProfileData& data = ActiveData();
  // The time is held in hours and split into two strings, whole hours and two-digit minutes: 1.125
  // gives "1" and "07", as 0.125 * 60 = 7.5 is cut to 7. Cutting rather than rounding keeps the
  // minutes below 60. A negative or NaN time fails the comparison and reads as 0.
  const double hours = data.timePlayed > 0.0f ? double(data.timePlayed) : 0.0;
  const long whole = long(hours);
  const long minutes = long((hours - std::floor(hours)) * 60.0);
  char text[32];
  std::snprintf(text, sizeof text, "%ld", whole);
  stream.PushCString(text);
  std::snprintf(text, sizeof text, "%02ld", minutes);
  stream.PushCString(text);
  return 2;
}

// ---- leaderboards (the screens' rows are in front_end_callback_leaderboards.cpp)

int CFrontEndCallBack::postRandomScoresToLB(IStack& stream)
{
  PopRowInt(stream);
  return 0;
}

// ---- achievements

int CFrontEndCallBack::giveThisCheevo(IStack& stream)
{
  // No check is needed here: AwardAchievement ignores numbers outside 0 to 11, does nothing
  // without an active profile, and turns the number into a bit, so 3 becomes 8.
  m_owner->AwardAchievement(PopRowInt(stream));
  return 0;
}

int CFrontEndCallBack::doWeHaveThisCheevo(IStack& stream)
{
  // The number is popped before the profile is looked at, so the stack is left the same with or
  // without one. The && then keeps a null profile from being dereferenced.
  const int n = PopRowInt(stream);
  XK::CPlayerProfile* profile = ActiveProfile();
  return PushBool(stream, profile && XK::HasAchievement(&profile->achievements, ProfileController(), n, true));
}

int CFrontEndCallBack::removeThisCheevo(IStack& stream)
{
  const int n = PopRowInt(stream);
  if (XK::CPlayerProfile* profile = ActiveProfile())
    XK::ClearAchievement(&profile->achievements, ProfileController(), n);
  return 0;
}

int CFrontEndCallBack::show_achievements(IStack&)
{
  XK::ShowAchievements();
  return 0;
}

int CFrontEndCallBack::process_cheat_codes(IStack&)
{
  // At most one key name is handled a call. With no name the row returns before the matcher, so a
  // call without a key leaves the progress of the sequences as it was.
  const char* name = XK::xk_ControlWrapper_GetPressedKeyName(-1, false);
  if (!name)
    return 0;
  const int achievement = CheatSequences().MatchCheatControl(name);
  // The match result is itself the achievement number, so kNoMatch has to be filtered out before
  // the award.
  if (achievement != CCheatControls::kNoMatch)
    m_owner->AwardAchievement(achievement);
  return 0;
}

// ---- debug and build rows

int CFrontEndCallBack::dbg_print(IStack& stream)
{
  // Every argument is consumed whatever its type; nothing is printed.
  stream.DropBottom(stream.Size());
  return 0;
}

int CFrontEndCallBack::is_debug(IStack& stream)
{
  return PushBool(stream, false);
}

int CFrontEndCallBack::is_cheat_version(IStack& stream)
{
  return PushBool(stream, false);
}

int CFrontEndCallBack::is_steam_internal_version(IStack& stream)
{
  return PushBool(stream, false);
}

int CFrontEndCallBack::PrintSavedStat(IStack&)
{
  if (XK::CPlayerProfile* profile = ActiveProfile())
    XK::GetAchievementStat(&profile->achievements, ProfileController(), 1);
  return 0;
}

// A developer build's row that makes up a rating; here statistic 1 follows the ranked rating
// alone, so the row leaves it as it is.
int CFrontEndCallBack::SaveStats(IStack&)
{
  return 0;
}

// Developer rows of other builds: they do nothing here.
int CFrontEndCallBack::SetMemoryDiagnosticToMax(IStack&) { return 0; }
// None of these rows touches the stack, so a script gets no value back, not even from
// Cheat_GetObjective.
int CFrontEndCallBack::PostToTwitter(IStack&) { return 0; }
int CFrontEndCallBack::PostToFacebook(IStack&) { return 0; }
int CFrontEndCallBack::Cheat_AddCards(IStack&) { return 0; }
int CFrontEndCallBack::Cheat_ToggleCountryLinkArrows(IStack&) { return 0; }
int CFrontEndCallBack::Cheat_ToggleCountryArrowWrapping(IStack&) { return 0; }
int CFrontEndCallBack::Cheat_ShowAllAirfields(IStack&) { return 0; }
int CFrontEndCallBack::Cheat_RemoveAllAirfields(IStack&) { return 0; }
int CFrontEndCallBack::Cheat_EarnObjective(IStack&) { return 0; }
int CFrontEndCallBack::Cheat_WinGame(IStack&) { return 0; }
int CFrontEndCallBack::Cheat_NextObjective(IStack&) { return 0; }
int CFrontEndCallBack::Cheat_PrevObjective(IStack&) { return 0; }
int CFrontEndCallBack::Cheat_GetObjective(IStack&) { return 0; }
int CFrontEndCallBack::Cheat_SetObjective(IStack&) { return 0; }
