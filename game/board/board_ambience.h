#pragma once
// CBoardAmbience: the board's ambient sound during a game: two endless loops (effects 30 and 31)
// and two channels that now and then play one of three short effects (32-34 every 1 to 10 s,
// 35-37 every 2 to 18 s; a draw of 3 leaves the channel silent for one more interval). Pausing
// stops and releases all four at once; the loops restart from their beginning on resume. The
// volume follows the camera: it drops while the camera zooms into a battle and comes back when
// it rests zoomed out.
//
// One for the whole program (xk_Board_Ambience), as the volume and the channels outlive a board.
// Main thread only.

#include "game/board/board_camera_host.h"

#include <random>

namespace XK {
struct SoundInstance;
}

// What the volume rule reads of the game and the camera each frame.
struct CAmbienceView {
  bool currentPlayerHuman = false;
  int turnState = 0;
  int cameraState = kCameraStateResting;
  bool cameraZoomingIn = false;
  bool cameraZoomingOut = false;
  float zoomProgress = 1.0f; // the camera transition's progress p, 0 to 1
};

// The next ambient volume from the current one.
float xk_Board_AmbientVolume(float volume, const CAmbienceView& view);

class CBoardAmbience {
public:
  static constexpr int kLoopEffects[2] = {30, 31};
  static constexpr int kChannelEffects[2][3] = {{32, 33, 34}, {35, 36, 37}};
  static constexpr float kIntervals[2][2] = {{1.0f, 10.0f}, {2.0f, 18.0f}};

  CBoardAmbience() = default;
  virtual ~CBoardAmbience() = default;
  CBoardAmbience(const CBoardAmbience&) = delete;
  CBoardAmbience& operator=(const CBoardAmbience&) = delete;

  // One frame: paused stops everything; else the loops keep playing, the channels count the
  // previous frame's seconds and the volume follows the view.
  void Update(bool paused, float previousFrameSeconds, const CAmbienceView& view);
  // Stops and releases the four instances (the board's destruction and the pause).
  void StopAll();
  // Back to the start of a game: full volume, both timers at 0, intervals drawn anew.
  void Reset();
  void Seed(unsigned seed) { m_random.seed(seed); }

  float GetVolume() const { return m_volume; }
  XK::SoundInstance* GetLoop(int i) const { return m_loops[i]; }
  XK::SoundInstance* GetChannel(int i) const { return m_channels[i]; }
  float GetInterval(int i) const { return m_intervals[i]; }

protected:
  // Plays the in-game effect into the handle (looping or once); null when it cannot play.
  virtual XK::SoundInstance* Play(int effect, bool loop, XK::SoundInstance** handle);
  virtual void Stop(XK::SoundInstance** handle);
  virtual bool HasFinished(const XK::SoundInstance* instance) const;
  virtual void SetVolume(XK::SoundInstance* instance, float volume);

private:
  float DrawInterval(int channel);

  float m_volume = 1.0f;
  XK::SoundInstance* m_loops[2] = {};
  XK::SoundInstance* m_channels[2] = {};
  float m_timers[2] = {};
  float m_intervals[2] = {};
  bool m_intervalsDrawn = false;
  std::mt19937 m_random{std::random_device{}()};
};

// The program's ambience.
CBoardAmbience& xk_Board_Ambience();
