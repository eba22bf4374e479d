#pragma once
// CHaldenSoundApplication: the application's face towards the game's sound manager
// (XK::ISoundApplication): the screen mode by the application state, the window's activity, the
// active profile's volumes, the main controller, the current game's tension and whether anyone
// is heard on voice chat. Main thread.

#include "game/sound/game_sound.h"

class CHalden;

class CHaldenSoundApplication final : public XK::ISoundApplication {
public:
  explicit CHaldenSoundApplication(CHalden& app) : m_app(app) {}

  int GetScreenMode() const override;
  bool IsWindowActive() const override;
  bool GetProfileVolumes(int* effects, int* music) const override;
  int GetMainController() const override;
  int GetTensionLevel() const override;
  bool IsAnyoneTalking() const override;
  float GetFrameSeconds() const override;

private:
  CHalden& m_app;
};
