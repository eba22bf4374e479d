// WAV sound files: the bytes loaded as a sound, played into the mixer for a moment and released.
// The file is written in the scratch folder; the current folder stays where libFuzzer reads
// its corpus.

#include "engine/foundation/files/file_io.h"
#include "engine/sound/fuzz/wav_fuzz_entry.h"
#include "engine/sound/sound.h"
#include "fuzz/fuzz_support.h"
#include "platform/audio/audio.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  xk_FileIO_Init();
  XK::Fuzz::Folder(); // made before the handler that removes it is registered, so it outlives it
  std::atexit([] { std::filesystem::remove_all(XK::Fuzz::Folder()); });
  XK::xk_Sound_SetDeviceFactory([] { return XK::xk_Audio_CreateNullDevice(2, 48000); });
  XK::xk_Sound_Initialise();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (XK::xk_Sound_IsInitialised()) {
    XK::xk_SoundFuzz_LoadWav(data, size, XK::Fuzz::Folder().c_str());
  }
  return 0;
}
