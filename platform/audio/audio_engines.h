// The music-engine and 3D-audio objects the sound system keeps beside its voices. Music
// plays through ordinary streamed voices and the sound system computes its own attenuation
// and panning, so both only record what they were given.
#pragma once

#include <cstdint>

namespace XK {

class AudioMusicEngine {
 public:
  bool Initialise(int lookAheadMs) {
    m_lookAheadMs = lookAheadMs;
    return true;
  }
  void DoWork() {}
  int LookAheadMs() const { return m_lookAheadMs; }

 private:
  int m_lookAheadMs = 0;
};

struct Audio3DHandle {
  uint32_t channelMask = 0;
  float speedOfSound = 0.0f;
};

inline bool xk_Audio3D_Initialise(uint32_t channelMask, float speedOfSound, Audio3DHandle* out) {
  out->channelMask = channelMask;
  out->speedOfSound = speedOfSound;
  return true;
}

} // namespace XK
