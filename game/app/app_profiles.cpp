// The application's profile steps: the loading thread reads the five profiles, the data
// thread starts the active profile's achievements, the main thread ticks them and answers
// the saved-game questions from the active profile's store.
#include "game/app/halden.h"

#include "game/profiles/player_profile.h"

namespace {

XK::CPlayerProfile* ActiveProfile(const CHalden& app)
{
  return app.GetProfileManager().GetActiveProfile();
}

} // namespace

void xk_App_ProfileHooks(CHaldenHooks* hooks)
{
  hooks->prepareProfiles = [](CHalden& app) {
    XK::CPlayerProfileManager& profiles = app.GetProfileManager();
    profiles.Init();
    profiles.SetApplication(&app);
  };
  hooks->setupAchievements = [](CHalden& app) {
    if (XK::CPlayerProfile* profile = ActiveProfile(app))
      profile->achievements.Init(CHalden::kAppId);
  };
  hooks->updateProfiles = [](CHalden& app) { app.GetProfileManager().Update(); };
  hooks->updateActiveProfile = [](CHalden& app) {
    if (XK::CPlayerProfile* profile = ActiveProfile(app)) {
      profile->achievements.Update();
      profile->saves.UpdateStorage();
    }
  };
  // Every profile reads the same file under the same persona, so all take the name.
  hooks->refreshProfileName = [](CHalden& app) {
    if (ActiveProfile(app))
      app.GetProfileManager().RefreshNames();
  };
  hooks->isSaveSlotValid = [](CHalden& app, int slot) {
    XK::CPlayerProfile* profile = ActiveProfile(app);
    return profile && profile->saves.IsSlotValid(slot);
  };
  hooks->deleteSaveSlot = [](CHalden& app, int slot) {
    XK::CPlayerProfile* profile = ActiveProfile(app);
    return profile && profile->saves.DeleteSlot(slot) == 0;
  };
  hooks->isSaveStorageCorrupt = [](const CHalden& app) {
    const XK::CPlayerProfile* profile = ActiveProfile(app);
    return profile && profile->saves.IsSaveCorrupt();
  };
  hooks->damagedProfileFiles = [](const CHalden& app) { return app.GetProfileManager().DamagedProfileFiles(); };
  hooks->acknowledgeSaveStorageCorrupt = [](CHalden& app) { app.GetProfileManager().AcknowledgeDamagedSaves(); };
}
