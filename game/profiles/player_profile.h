#pragma once
// CPlayerProfile: what the game remembers about one local player between runs: the name
// record, the settings block, the data record (options, volumes, war record, hints, map and
// mission results, ratings), its achievements record and its saved games. Script type
// "_PlayerProfile"; the manager's rows push it (1-based numbers in the rows below).
//
// Threads: main thread (read on the loading thread before the front end starts).

#include <cstdint>
#include <string_view>

#include "engine/script/lua_class.h"
#include "game/profiles/profile_achievements.h"
#include "game/profiles/profile_records.h"
#include "game/profiles/save_game_store.h"

class IStack;

// The application object (outside the engine namespace).
class CHalden;

namespace XK {

// What is known of a profile only while the program runs.
struct CProfileStatus {
  uint8_t guest = 0;         // a hot-seat player made from it under the placeholder name
  uint8_t unused = 0;
  uint8_t enabled = 1;       // matched by the manager's get_just_pressed
  uint8_t valid = 1;
  int32_t voicePrivilege = 2;
  uint8_t unused2 = 0;
};

// The stored records (settings, data, name) come from CProfileRecords.
class CPlayerProfile : public CLuaClass<CPlayerProfile>, public CProfileRecords {
public:
  static const char* const kLuaTypeName;
  static const LuaMethodRow<CPlayerProfile> kLuaMethods[];

  CPlayerProfile() { ResetToDefaults(); }

  // Sets the name text (cut to 32 bytes) and marks the profile in use.
  void SetName(std::string_view text) { name.Set(text); }
  bool IsInUse() const { return name.IsInUse(); }
  // Settings, name ("?", not in use, no controller) and data back to a new profile's.
  void ResetToDefaults();
  // Has the sound manager apply the main player's volumes.
  static void ApplyVolumes();

  // Script rows.
  int set_name(IStack& stream);
  int get_name(IStack& stream);
  int set_options(IStack& stream);
  int get_options(IStack& stream);
  int set_volume_sound(IStack& stream);
  int get_volume_sound(IStack& stream);
  int set_volume_music(IStack& stream);
  int get_volume_music(IStack& stream);
  int AreThereChanges(IStack& stream);
  int SaveChanges(IStack& stream);
  int DiscardChanges(IStack& stream);
  int get_mission(IStack& stream);
  int set_mission(IStack& stream);
  int get_hint_shown(IStack& stream);
  int set_hint_shown(IStack& stream);
  int reset_hints(IStack& stream);
  int get_instruction_shown(IStack& stream);
  int set_instruction_shown(IStack& stream);
  int reset_instructions(IStack& stream);
  int get_tutorial_tip_shown(IStack& stream);
  int set_tutorial_tip_shown(IStack& stream);
  int reset_tutorial(IStack& stream);
  int get_map_played(IStack& stream);
  int get_map_won(IStack& stream);
  int is_valid(IStack& stream);
  int rumble_controller(IStack& stream);

  CHalden* application = nullptr;
  CProfileStatus status;
  CProfileAchievements achievements{this};
  CSaveGameStore saves;
};

} // namespace XK
