/*
 * Keeps the fixed set of player profiles and the choice of the active one, and gives scripts the
 * rows to pick, name and save them. Init comes first: it reads the files, finishes a clear that
 * was cut short and chooses the active profile. Later changes live in memory until a profile is
 * saved. Saving or purging also requests the save indicator, which Update draws and counts down,
 * so Update has to run each frame.
 */
#include "game/profiles/player_profile_manager.h"

#include <string>

#include "engine/foundation/log/log.h"
#include "engine/foundation/time/clock.h"
#include "engine/images/image.h"
#include "engine/input/control_wrapper.h"
#include "engine/render/text/font.h"
#include "engine/script/stack.h"
#include "game/script/localised_text.h"
#include "platform/online/online_startup.h"

namespace XK {
namespace {

constexpr const char* kIndicatorFont = "\\Textures\\Font\\24pt MAIN";
constexpr const char* kMenubarImage = "\\Textures\\Lube\\frontend\\menubar";
constexpr int32_t kNoFontSlot = -1;
// The controller of the keyboard and mouse, the first one.
constexpr int kFirstController = 0;

// The rows of profile handling that belong to another platform's sign-in.
[[noreturn]] void RaiseUnsupported(IStack& stream, const char* row) {
  stream.Error("function %s() Not supported on x360", row);
  __builtin_unreachable();  // Error unwinds to the script call
}

} // namespace

const char* const CPlayerProfileManager::kLuaTypeName = "_PlayerProfileManager";
// "delete" maps to delete_profile because delete is a C++ keyword.
const LuaMethodRow<CPlayerProfileManager> CPlayerProfileManager::kLuaMethods[] = {
    {"set_active", &CPlayerProfileManager::set_active},
    {"get_active", &CPlayerProfileManager::get_active},
    {"set_active_by_index", &CPlayerProfileManager::set_active_by_index},
    {"get", &CPlayerProfileManager::get},
    {"get_just_pressed", &CPlayerProfileManager::get_just_pressed},
    {"get_active_just_pressed", &CPlayerProfileManager::get_active_just_pressed},
    {"get_language", &CPlayerProfileManager::get_language},
    {"set_language", &CPlayerProfileManager::set_language},
    {"save", &CPlayerProfileManager::save},
    {"delete", &CPlayerProfileManager::delete_profile},
    {"delete_active", &CPlayerProfileManager::delete_active},
    {"use", &CPlayerProfileManager::use},
    {"save_profile", &CPlayerProfileManager::save_profile},
    {"default_name", &CPlayerProfileManager::default_name},
    {nullptr, nullptr},
};

CPlayerProfileManager::CPlayerProfileManager() = default;

CPlayerProfileManager::~CPlayerProfileManager() { ReleaseResources(); }

// Shared by Init and the destructor. The pointers are cleared so that a second call releases
// nothing twice, which lets Init run again.
void CPlayerProfileManager::ReleaseResources() {
  if (m_font) xk_Font_Release(m_font);
  if (m_menubar) xk_Image_Release(m_menubar);
  m_font = nullptr;
  m_menubar = nullptr;
}

void CPlayerProfileManager::Init() {
  ReleaseResources();
  m_active = nullptr;
  for (CPlayerProfile& profile : m_profiles) {
    // The profile's place in the array picks its files, so this must come before any read or write
    // of the slot.
    profile.saves.UseFilesOfProfile(static_cast<int>(&profile - m_profiles.data()));
    profile.saves.InitStorage();
    // A damaged profile or saved-games file is found (and kept aside) before anything can save
    // over it. A clear cut short is finished from its own mark, never guessed from a profile
    // file that holds no profile: a slot used again after its clear may have saved games whose
    // profile never reached its file.
    profile.saves.ReadProfile(&profile);
    if (profile.saves.ReadClearMark()) {
      xk_Log_Printf("SAVES: [%s] the profile's clear did not finish; it is finished now\n", profile.saves.ProfileFileName().c_str());
      ClearSlot(profile);
    } else {
      // Saved games are read only when no clear is pending; in the other case they are about to be
      // removed.
      profile.saves.ReadFile();
    }
    // Drops whatever the read left in a slot that is not in use. Its saved games stay, as the
    // reset does not touch them.
    if (!profile.IsInUse()) profile.ResetToDefaults();
  }
  m_font = xk_Font_Load(kIndicatorFont, kNoFontSlot);
  m_menubar = xk_Image_LoadByName(kMenubarImage);
  // Prefers the used profile bound to the first controller and otherwise takes the first slot, so
  // there is an active profile once Init is done.
  CPlayerProfile* bound = FindProfileOfController(kFirstController);
  m_active = bound ? bound : &m_profiles[0];
}

void CPlayerProfileManager::SetApplication(CHalden* application) {
  m_application = application;
  for (CPlayerProfile& profile : m_profiles) profile.application = application;
}

// Gives the default record when no profile is active, so callers need no null check.
CProfileData* CPlayerProfileManager::GetActiveData() { return m_active ? &m_active->data : &m_defaultData; }

// Takes an index from 0 and returns null outside the range. Rows pass n - 1, so a script's 0
// becomes -1 and finds nothing.
CPlayerProfile* CPlayerProfileManager::GetProfile(int index) {
  return index >= 0 && index < kProfileCount ? &m_profiles[static_cast<size_t>(index)] : nullptr;
}

// Naming the profile also marks it in use. The controller is set to the slot's own index, and
// UseProfile replaces it straight afterwards.
void CPlayerProfileManager::SelectProfile(int index, const char* name) {
  CPlayerProfile* profile = GetProfile(index);
  if (!profile) return;
  m_active = profile;
  profile->SetName(name ? name : "");
  profile->name.controller = index;
}

CPlayerProfile* CPlayerProfileManager::FindProfileOfController(int controller) {
  for (CPlayerProfile& profile : m_profiles)
    if (profile.IsInUse() && profile.name.controller == controller) return &profile;
  return nullptr;
}

// Keeps a controller bound to one profile at a time. If slot 0 holds controller 0 and slot 2 is
// chosen for it, slot 0 drops to -1 and is saved, then slot 2 becomes active, gets controller 0
// and is saved. False means a bad index or a failed write; after a failed write the switch still
// stands in memory.
bool CPlayerProfileManager::UseProfile(int index, int controller, std::string_view newName, bool write) {
  CPlayerProfile* chosen = GetProfile(index);
  if (!chosen) return false;
  bool kept = true;
  for (CPlayerProfile& other : m_profiles) {
    if (&other == chosen || other.name.controller != controller) continue;
    other.name.controller = -1;
    // The save stands before "&& kept" so that an earlier failure does not skip it.
    if (write) kept = SaveProfile(other) && kept;
  }
  // A profile in use keeps its own name; newName serves only a free slot.
  const std::string name = chosen->IsInUse() ? chosen->name.Text() : std::string(newName);
  SelectProfile(index, name.c_str());
  // Has to follow SelectProfile, which has just set the controller to the index.
  chosen->name.controller = controller;
  if (write) kept = SaveProfile(*chosen) && kept;
  return kept;
}

// The name starts empty, so a lookup that stores nothing leads to the localised default.
std::string CPlayerProfileManager::DefaultName() {
  std::string name;
  xk_Steam_GetPersonaName(&name);
  return name.empty() ? InTheRunningLanguage("FE_PROFILE_DEFAULT_NAME", "Player") : name;
}

// Refuses the active profile and a bad index before anything changes. A false result after the
// mark is written is different: the slot is already reset in memory and the clear is still
// pending.
bool CPlayerProfileManager::PurgeProfile(int index) {
  CPlayerProfile* profile = GetProfile(index);
  if (!profile || profile == m_active) return false;
  m_indicatorRequested = true;
  // The clear's mark goes first (a mark that cannot be written changes nothing); from then on
  // the clear is finished, now or, when a write fails or the run ends first, at the next start.
  if (profile->saves.BeginClear() != 0) return false;
  return ClearSlot(*profile);
}

// Callers need a clear mark in storage: PurgeProfile writes one and Init has found one. Returning
// early on a failed write leaves that mark for the next Init. WriteProfile is called directly
// because SaveProfile skips a profile that is not in use, which this one has just become.
bool CPlayerProfileManager::ClearSlot(CPlayerProfile& profile) {
  profile.ResetToDefaults();
  // The profile file first, the saved games last: the clear's mark goes with them.
  if (profile.saves.WriteProfile(profile) != 0) return false;
  return profile.saves.ClearSavedGames() == 0;
}

// True says there was an active profile, not that its write succeeded; SaveProfile's own result
// tells that.
bool CPlayerProfileManager::SaveActive() {
  if (!m_active) return false;
  SaveProfile(*m_active);
  return true;
}

// A slot not in use has nothing to keep, so it counts as saved without a write or an indicator.
bool CPlayerProfileManager::SaveProfile(CPlayerProfile& profile) {
  if (!profile.IsInUse()) return true;
  m_indicatorRequested = true;
  return profile.saves.WriteProfile(profile) == 0;
}

void CPlayerProfileManager::MarkSavesHealthy() {
  for (CPlayerProfile& profile : m_profiles) profile.saves.saveOk = true;
}

void CPlayerProfileManager::AcknowledgeDamagedSaves() {
  for (CPlayerProfile& profile : m_profiles) {
    profile.saves.AcknowledgeCorrupt();
    profile.saves.AcknowledgeProfileDamage();
  }
}

std::vector<CPlayerProfileManager::DamagedFile> CPlayerProfileManager::DamagedProfileFiles() const {
  std::vector<DamagedFile> files;
  for (const CPlayerProfile& profile : m_profiles)
    if (profile.saves.IsProfileDamaged()) files.push_back({profile.saves.ProfileFileName(), profile.saves.IsProfileKeptAside()});
  return files;
}

void CPlayerProfileManager::RefreshNames() {
  for (CPlayerProfile& profile : m_profiles) {
    // Starts from the present name, so a lookup that stores nothing leaves it unchanged. SetText
    // then avoids marking free slots as in use.
    std::string persona = profile.name.Text();
    xk_Steam_GetPersonaName(&persona);
    profile.name.SetText(persona);
  }
}

// A countdown of -1 means idle. Requests made while it runs are absorbed, as the flag is cleared
// at the end and the time is not extended. With 40 ms left and frames of 16 ms it draws at 40, 24
// and 8, reaches -8 and is put back to -1, without which it would never count as idle again.
void CPlayerProfileManager::Update() {
  if (m_indicatorRequested && m_indicatorCountdown == -1) {
    m_indicatorCountdown = kSaveIndicatorMs;
    m_indicatorStart = xk_Time_RealMs();
  }
  if (m_indicatorCountdown == -1) return;
  // Drawn before the time is taken off, so even a frame longer than the whole countdown shows it
  // once.
  if (m_drawer) m_drawer(m_font);
  m_indicatorCountdown -= xk_Time_FrameMs();
  if (m_indicatorCountdown <= 0) {
    m_indicatorRequested = false;
    m_indicatorCountdown = -1;
  }
}

CProfileSettings& CPlayerProfileManager::ActiveSettings() { return m_active ? m_active->settings : m_defaultSettings; }

// Repeats the choice made in ActiveSettings, which is not const and cannot be called from here.
int32_t CPlayerProfileManager::GetLanguage() const {
  return m_active ? m_active->settings.GetLanguage() : m_defaultSettings.GetLanguage();
}

void CPlayerProfileManager::SetLanguage(int32_t language) { ActiveSettings().SetLanguage(language); }

int CPlayerProfileManager::set_active(IStack& stream) { RaiseUnsupported(stream, "set_active"); }

int CPlayerProfileManager::get_active(IStack& stream) {
  CLuaClass<CPlayerProfile>::PushObject(stream, m_active);
  return 1;
}

int CPlayerProfileManager::set_active_by_index(IStack& stream) { RaiseUnsupported(stream, "set_active_by_index"); }

// A number out of range raises no error here, unlike in use and save_profile; PushObject is handed
// null.
int CPlayerProfileManager::get(IStack& stream) {
  int32_t n = 0;
  stream.PopS32(n);
  CLuaClass<CPlayerProfile>::PushObject(stream, GetProfile(n - 1));
  return 1;
}

// Matches on the active controller. When no profile matches it pushes the number 0, which Lua
// treats as true, so scripts must compare the result with 0.
int CPlayerProfileManager::PushJustPressed(IStack& stream, bool enabledOnly) {
  const int controller = xk_ControlWrapper_GetActiveController();
  for (CPlayerProfile& profile : m_profiles) {
    if (profile.name.controller == controller && (!enabledOnly || profile.status.enabled)) {
      CLuaClass<CPlayerProfile>::PushObject(stream, &profile);
      return 1;
    }
  }
  stream.PushS32(0);
  return 1;
}

int CPlayerProfileManager::get_just_pressed(IStack& stream) { return PushJustPressed(stream, true); }
int CPlayerProfileManager::get_active_just_pressed(IStack& stream) { return PushJustPressed(stream, false); }

int CPlayerProfileManager::get_language(IStack& stream) {
  stream.PushS32(GetLanguage());
  return 1;
}

int CPlayerProfileManager::set_language(IStack& stream) {
  int32_t language = 0;
  stream.PopS32(language);
  // Stored first, so the handler called next already finds the new language in the settings.
  SetLanguage(language);
  if (m_languageChosen)
    m_languageChosen(language);
  return 0;
}

int CPlayerProfileManager::save(IStack& stream) {
  stream.PushBool(SaveActive());
  return 1;
}

int CPlayerProfileManager::delete_profile(IStack& stream) { RaiseUnsupported(stream, "delete"); }

int CPlayerProfileManager::delete_active(IStack& stream) { RaiseUnsupported(stream, "delete_active"); }

// Pushes whether the profile was kept and, when not, the reason the storage gave.
static int PushKept(IStack& stream, bool kept, const CPlayerProfile* profile) {
  stream.PushBool(kept);
  stream.PushCString(kept || !profile ? "" : profile->saves.LastWriteFailure().c_str());
  return 2;
}

// Takes a profile number from 1 and an optional name, and pushes two values: whether everything
// was kept, and a reason.
int CPlayerProfileManager::use(IStack& stream) {
  int32_t n = 0;
  const char* text = nullptr;
  stream.PopS32(n);
  stream.PopCString(text);
  if (!GetProfile(n - 1)) stream.Error("use(%d): there are profiles 1 to %d", n, kProfileCount);
  const std::string name = text && *text ? text : DefaultName();
  const int controller = xk_ControlWrapper_GetActiveController();
  // A controller outside the valid range is replaced by the first one. Passing -1 on would bind
  // the profile to no controller.
  const bool kept = UseProfile(n - 1, controller >= 0 && controller < kControllerMax ? controller : kFirstController, name, true);
  return PushKept(stream, kept, GetProfile(n - 1));
}

int CPlayerProfileManager::save_profile(IStack& stream) {
  int32_t n = 0;
  stream.PopS32(n);
  CPlayerProfile* profile = GetProfile(n - 1);
  // Error unwinds to the script call, so the dereference below never sees null.
  if (!profile) stream.Error("save_profile(%d): there are profiles 1 to %d", n, kProfileCount);
  return PushKept(stream, SaveProfile(*profile), profile);
}

// Gives scripts the same name that use falls back to when its text is empty.
int CPlayerProfileManager::default_name(IStack& stream) {
  stream.PushCString(DefaultName().c_str());
  return 1;
}

} // namespace XK
