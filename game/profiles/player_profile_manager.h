#pragma once
// CPlayerProfileManager: the five local profiles and the active one; a member of the
// application object and the script global "profile" (type "_PlayerProfileManager").
// Each profile reads and writes files of its own (CSaveGameStore::UseFilesOfProfile), so
// after start-up each holds its stored profile, or a new one when there is none or it is
// damaged. The profile a controller plays with is bound to it in the name record, which the
// file keeps: at start-up the profile bound to the first controller (keyboard and mouse)
// is the active one.
//
// The save indicator: a save raises its request; Update then runs a 1,200 ms countdown
// during which the installed drawer is called once a frame with the manager's font, and
// the in-game exit waits while it runs.
//
// Threads: Init on the loading thread before the front end uses the profiles; everything
// else on the main thread.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/script/lua_class.h"
#include "game/profiles/player_profile.h"

class IStack;
struct xkImage;

// The application object (outside the engine namespace).
class CHalden;

namespace XK {
struct Font;

// Draws the saving message with the manager's font (null when it did not load).
using SaveIndicatorDrawer = void (*)(Font* font);

class CPlayerProfileManager : public CLuaClass<CPlayerProfileManager> {
public:
  static const char* const kLuaTypeName;
  static const LuaMethodRow<CPlayerProfileManager> kLuaMethods[];
  static constexpr int kProfileCount = 5;
  static constexpr int32_t kSaveIndicatorMs = 1200;

  CPlayerProfileManager();
  ~CPlayerProfileManager() override;

  // Reads every profile (a profile not in use afterwards is reset; a clear whose mark stands is
  // finished first), loads the indicator's font and image, and makes profile 0 active.
  void Init();
  void SetApplication(CHalden* application);
  CPlayerProfile* GetActiveProfile() const { return m_active; }
  // The active profile's data, or the default data.
  CProfileData* GetActiveData();
  // Null outside 0-4.
  CPlayerProfile* GetProfile(int index);
  int GetProfileCount() const { return kProfileCount; }
  // Makes the profile active, binds it to controller `index` and names it (in use).
  void SelectProfile(int index, const char* name);
  // The first profile in use bound to the controller, or null.
  CPlayerProfile* FindProfileOfController(int controller);
  // Makes profile `index` the active one and binds it to `controller`; a profile not in use
  // is named `newName`, a named one keeps its name; another profile bound to the controller
  // lets it go. With `write` both are written: false when a write failed (the reason is the
  // store's LastWriteFailure). False, changing nothing, for an index outside 0-4.
  bool UseProfile(int index, int controller, std::string_view newName, bool write);
  // The name a new profile takes when its player signs in: the platform persona name, or
  // "Player" in the running language when the platform knows no person's name.
  static std::string DefaultName();
  // Clears profile `index`, which must not be the active one: the clear's mark is written, its
  // record goes back to a new profile's (not in use) and its file is written so, then its
  // saved-games file, sound or damaged, is replaced by one without games (what goes is logged)
  // and the mark ends; the slot reads as empty. A clear whose mark cannot be written changes
  // nothing; once the mark stands, a later write refused or a run ended finishes the clear at the
  // next start (Init), and only then (save_game_store.h). False when it is the active one or
  // outside 0-4 (nothing changes), or when a write failed (the reason is the store's
  // LastWriteFailure).
  bool PurgeProfile(int index);
  // Writes the active profile when its name is in use; true whenever one is active.
  bool SaveActive();
  // Writes the profile when its name is in use and raises the save indicator; false when
  // the write failed.
  bool SaveProfile(CPlayerProfile& profile);
  void MarkSavesHealthy();
  // The player has been told that the saved games, and the profile files found damaged, are
  // damaged.
  void AcknowledgeDamagedSaves();
  // The profile files found damaged that the player has not been told of, and whether a copy
  // of each is kept aside.
  struct DamagedFile {
    std::string name;
    bool keptAside = false;
  };
  std::vector<DamagedFile> DamagedProfileFiles() const;
  // Gives every profile the platform persona name (the in-use marker stays).
  void RefreshNames();
  // Once a frame: the save indicator.
  void Update();
  bool IsSaveDone() const { return true; }
  bool IsSaveIndicatorShown() const { return m_indicatorCountdown != -1; }
  void SetSaveIndicatorDrawer(SaveIndicatorDrawer drawer) { m_drawer = drawer; }
  // The language id of the active profile (the default settings' when none is active).
  int32_t GetLanguage() const;
  void SetLanguage(int32_t language);
  // Called with the id each time the player chooses a language ("set_language").
  void SetLanguageChosenHook(std::function<void(int32_t)> hook) { m_languageChosen = std::move(hook); }

  // Script rows.
  int set_active(IStack& stream);
  int get_active(IStack& stream);
  int set_active_by_index(IStack& stream);
  int get(IStack& stream);
  int get_just_pressed(IStack& stream);
  int get_active_just_pressed(IStack& stream);
  int get_language(IStack& stream);
  int set_language(IStack& stream);
  int save(IStack& stream);
  int delete_profile(IStack& stream);
  int delete_active(IStack& stream);
  // Rows of our own for the Profiles screen: use(n, name) makes profile n the one the
  // last-input controller plays with (named `name` when new) and writes it, pushing whether it
  // was kept and the storage's reason when not; save_profile(n) the same for a renamed profile;
  // default_name() the name a new profile takes.
  int use(IStack& stream);
  int save_profile(IStack& stream);
  int default_name(IStack& stream);

private:
  void ReleaseResources();
  // The clear's writes after its mark: the profile back to a new one's and written, then the
  // saved games (and the mark); false when a write failed.
  static bool ClearSlot(CPlayerProfile& profile);
  // The first profile bound to the controller that gave the last input (and enabled,
  // when asked); pushes it, or the integer 0.
  int PushJustPressed(IStack& stream, bool enabledOnly);
  CProfileSettings& ActiveSettings();

  CHalden* m_application = nullptr;
  CProfileData m_defaultData;
  CProfileSettings m_defaultSettings;
  std::function<void(int32_t)> m_languageChosen;
  CPlayerProfile* m_active = nullptr;
  std::array<CPlayerProfile, kProfileCount> m_profiles;
  bool m_indicatorRequested = false;
  int32_t m_indicatorCountdown = -1;
  int32_t m_indicatorStart = 0;
  Font* m_font = nullptr;
  xkImage* m_menubar = nullptr;
  SaveIndicatorDrawer m_drawer = nullptr;
};

} // namespace XK
