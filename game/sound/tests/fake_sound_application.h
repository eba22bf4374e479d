#pragma once
// What the sound manager's tests answer in the application's place: a player whose volumes,
// screen and game the test sets.

#include "game/sound/game_sound.h"

namespace XK::Test {

class FakeApplication : public ISoundApplication {
 public:
  int GetScreenMode() const override { return screen; }
  bool IsWindowActive() const override { return active; }
  bool GetProfileVolumes(int* e, int* m) const override {
    *e = effects;
    *m = music;
    return true;
  }
  int GetMainController() const override { return 0; }
  int GetTensionLevel() const override { return tension; }
  bool IsAnyoneTalking() const override { return talking; }
  float GetFrameSeconds() const override { return 0.1f; }

  int screen = kScreenFrontEnd;
  bool active = true;
  int effects = 5;
  int music = 5;
  int tension = 0;
  bool talking = false;
};

} // namespace XK::Test
