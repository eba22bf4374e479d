/*
 * Lets scripts read and change one player's profile. Each row pops its arguments from the script
 * stack in the order they were given, works on the name or data record, pushes its results and
 * returns how many it pushed. The volume rows change working values that are applied to the sound
 * at once, and SaveChanges or DiscardChanges later settles them. The profile's file is written
 * elsewhere, through the manager and the profile's save store.
 */
#include "game/profiles/player_profile.h"

#include "engine/foundation/time/clock.h"
#include "engine/input/control_wrapper.h"
#include "engine/input/rumble.h"
#include "engine/script/stack.h"
#include "game/sound/game_sound.h"

namespace XK {
namespace {

// The value starts at 0, so a pop that stores nothing yields 0.
int32_t PopInt(IStack& stream) {
  int32_t value = 0;
  stream.PopS32(value);
  return value;
}

// A trailing boolean a script may leave out.
bool PopOptionalBool(IStack& stream, bool fallback) {
  // Looks at what is left on the stack, so the flag has to be a row's last argument and be popped
  // after the others. With a fallback of true, (3) gives true and (3, false) gives false.
  bool value = fallback;
  if (stream.Size() > 0) stream.PopBool(value);
  return value;
}

// Returns the count of pushed values, so a row can end with this call.
int PushBool(IStack& stream, bool value) {
  stream.PushBool(value);
  return 1;
}

// get_/set_ rows over one of the 32-bit "shown" masks.
int GetShown(IStack& stream, uint32_t mask) { return PushBool(stream, CProfileData::GetMaskBit(mask, PopInt(stream))); }

// The number is popped in a statement of its own: C++ does not fix the order in which a call's
// arguments are evaluated, and the flag's pop must come second. It goes to the mask as the script
// gave it, with no 1 taken off as the mission rows do.
int SetShown(IStack& stream, uint32_t* mask) {
  const int32_t n = PopInt(stream);
  CProfileData::SetMaskBit(mask, n, PopOptionalBool(stream, true));
  return 0;
}

// Every rumble from a script has this same shape, as rumble_controller takes no arguments.
constexpr bool kRumbleFades = true;
constexpr float kRumbleStrength = 1.5f;
constexpr float kRumbleSeconds = 0.5f;

} // namespace

const char* const CPlayerProfile::kLuaTypeName = "_PlayerProfile";
// The strings are the names scripts call, so changing one breaks its callers. The null row marks
// the end of a table whose declaration gives no length.
const LuaMethodRow<CPlayerProfile> CPlayerProfile::kLuaMethods[] = {
    {"set_name", &CPlayerProfile::set_name},
    {"get_name", &CPlayerProfile::get_name},
    {"set_options", &CPlayerProfile::set_options},
    {"get_options", &CPlayerProfile::get_options},
    {"set_volume_sound", &CPlayerProfile::set_volume_sound},
    {"get_volume_sound", &CPlayerProfile::get_volume_sound},
    {"set_volume_music", &CPlayerProfile::set_volume_music},
    {"get_volume_music", &CPlayerProfile::get_volume_music},
    {"AreThereChanges", &CPlayerProfile::AreThereChanges},
    {"SaveChanges", &CPlayerProfile::SaveChanges},
    {"DiscardChanges", &CPlayerProfile::DiscardChanges},
    {"get_mission", &CPlayerProfile::get_mission},
    {"set_mission", &CPlayerProfile::set_mission},
    {"get_hint_shown", &CPlayerProfile::get_hint_shown},
    {"set_hint_shown", &CPlayerProfile::set_hint_shown},
    {"reset_hints", &CPlayerProfile::reset_hints},
    {"get_instruction_shown", &CPlayerProfile::get_instruction_shown},
    {"set_instruction_shown", &CPlayerProfile::set_instruction_shown},
    {"reset_instructions", &CPlayerProfile::reset_instructions},
    {"get_tutorial_tip_shown", &CPlayerProfile::get_tutorial_tip_shown},
    {"set_tutorial_tip_shown", &CPlayerProfile::set_tutorial_tip_shown},
    {"reset_tutorial", &CPlayerProfile::reset_tutorial},
    {"get_map_played", &CPlayerProfile::get_map_played},
    {"get_map_won", &CPlayerProfile::get_map_won},
    {"is_valid", &CPlayerProfile::is_valid},
    {"rumble_controller", &CPlayerProfile::rumble_controller},
    {nullptr, nullptr},
};

// Leaves the saved games, achievements and run-time status alone. The manager counts on that: it
// can reset an unused slot and keep the saved games found for it.
void CPlayerProfile::ResetToDefaults() {
  settings.ResetToDefaults();
  name.Clear();
  // SetText and not Set, which would mark the profile as in use.
  name.SetText("?");
  data.ResetToDefaults();
}

// The volumes applied are those for the active controller, whichever profile's row made the call.
// Without a sound manager nothing happens.
void CPlayerProfile::ApplyVolumes() {
  if (CSound* sound = CSound::Instance()) sound->ApplyProfileVolumes(xk_ControlWrapper_GetActiveController());
}

// A null text becomes an empty one, because a string_view must not be built from a null pointer.
int CPlayerProfile::set_name(IStack& stream) {
  const char* text = nullptr;
  stream.PopCString(text);
  SetName(text ? text : "");
  return 0;
}

int CPlayerProfile::get_name(IStack& stream) {
  stream.PushCString(name.Text().c_str());
  return 1;
}

// The mask keeps its low 8 bits, so 257 acts as 1. A flag left out counts as false here, while the
// "shown" setters take it as true.
int CPlayerProfile::set_options(IStack& stream) {
  const auto mask = static_cast<uint8_t>(PopInt(stream));
  data.SetOption(mask, PopOptionalBool(stream, false));
  return 0;
}

int CPlayerProfile::get_options(IStack& stream) {
  return PushBool(stream, data.HasOption(static_cast<uint8_t>(PopInt(stream))));
}

int CPlayerProfile::set_volume_sound(IStack& stream) {
  data.SetWorkingSoundVolume(static_cast<uint32_t>(PopInt(stream)));
  ApplyVolumes();
  return 0;
}

int CPlayerProfile::get_volume_sound(IStack& stream) {
  stream.PushS32(data.GetSoundVolume(PopOptionalBool(stream, false)));
  return 1;
}

int CPlayerProfile::set_volume_music(IStack& stream) {
  data.SetWorkingMusicVolume(static_cast<uint32_t>(PopInt(stream)));
  ApplyVolumes();
  return 0;
}

int CPlayerProfile::get_volume_music(IStack& stream) {
  stream.PushS32(data.GetMusicVolume(PopOptionalBool(stream, false)));
  return 1;
}

int CPlayerProfile::AreThereChanges(IStack& stream) { return PushBool(stream, data.AreThereChanges()); }

int CPlayerProfile::SaveChanges(IStack&) {
  data.SaveChanges();
  ApplyVolumes();
  return 0;
}

// The setters have already applied the working volumes, so the sound must be told again once they
// are dropped.
int CPlayerProfile::DiscardChanges(IStack&) {
  data.DiscardChanges();
  ApplyVolumes();
  return 0;
}

// Scripts count missions from 1 and the record from 0, while the difficulty passes unchanged: (1,
// 2) reads mission 0 at difficulty 2. Both are popped into variables first to keep their order
// certain.
int CPlayerProfile::get_mission(IStack& stream) {
  const int32_t mission = PopInt(stream);
  const int32_t difficulty = PopInt(stream);
  stream.PushS32(data.GetMissionResult(mission - 1, difficulty));
  return 1;
}

int CPlayerProfile::set_mission(IStack& stream) {
  const int32_t mission = PopInt(stream);
  const int32_t difficulty = PopInt(stream);
  data.SetMissionResult(mission - 1, difficulty, PopInt(stream));
  return 0;
}

int CPlayerProfile::get_hint_shown(IStack& stream) { return GetShown(stream, data.hintsShown); }
int CPlayerProfile::set_hint_shown(IStack& stream) { return SetShown(stream, &data.hintsShown); }

int CPlayerProfile::reset_hints(IStack&) {
  data.hintsShown = 0;
  return 0;
}

int CPlayerProfile::get_instruction_shown(IStack& stream) { return GetShown(stream, data.instructionsShown); }
int CPlayerProfile::set_instruction_shown(IStack& stream) { return SetShown(stream, &data.instructionsShown); }

// The scripts rely on this clearing the hints: the instructions stay shown for good.
int CPlayerProfile::reset_instructions(IStack& stream) { return reset_hints(stream); }

int CPlayerProfile::get_tutorial_tip_shown(IStack& stream) { return GetShown(stream, data.tutorialTipsShown); }
int CPlayerProfile::set_tutorial_tip_shown(IStack& stream) { return SetShown(stream, &data.tutorialTipsShown); }

int CPlayerProfile::reset_tutorial(IStack&) {
  data.tutorialTipsShown = 0;
  return 0;
}

// Scripts can only read the two map masks; no row sets them.
int CPlayerProfile::get_map_played(IStack& stream) { return GetShown(stream, data.mapsPlayed); }
int CPlayerProfile::get_map_won(IStack& stream) { return GetShown(stream, data.mapsWon); }

// Reports whether the slot is in use, not the status block's valid field.
int CPlayerProfile::is_valid(IStack& stream) { return PushBool(stream, IsInUse()); }

// Rumbles the controller bound to this profile, which need not be the active one, and does nothing
// when the player has the option off.
int CPlayerProfile::rumble_controller(IStack&) {
  if (data.HasOption(kOptionRumble)) {
    xk_Input_SetRumbleA(xk_ControlWrapper_GetControllerDevice(name.controller), kRumbleFades, xk_Time_GameMs(),
                        kRumbleStrength, kRumbleSeconds);
  }
  return 0;
}

} // namespace XK
