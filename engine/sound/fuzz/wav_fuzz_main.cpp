// libFuzzer target of the WAV reader (built with XK_FUZZ).

#include "engine/sound/fuzz/wav_fuzz_entry.h"
#include "engine/sound/sound.h"
#include "platform/audio/audio.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  XK::xk_Sound_SetDeviceFactory([] { return XK::xk_Audio_CreateNullDevice(2, 48000); });
  XK::xk_Sound_Initialise();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  XK::xk_SoundFuzz_LoadWav(data, size);
  return 0;
}
