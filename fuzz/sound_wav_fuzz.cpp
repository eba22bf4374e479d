// WAV sound files: the bytes loaded as a sound, played into the mixer for a moment and released.

#include "engine/sound/fuzz/wav_fuzz_entry.h"
#include "engine/sound/sound.h"
#include "fuzz/fuzz_support.h"
#include "platform/audio/audio.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = [] {
    XK::Fuzz::Init();
    XK::xk_Sound_SetDeviceFactory([] { return XK::xk_Audio_CreateNullDevice(2, 48000); });
    XK::xk_Sound_Initialise();
    return XK::xk_Sound_IsInitialised();
  }();
  if (started) {
    XK::xk_SoundFuzz_LoadWav(data, size);
  }
  return 0;
}
