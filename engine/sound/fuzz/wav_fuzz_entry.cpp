/*
 * Drives one input through the whole WAV path: it is written to a fixed file name, loaded, played
 * once and rendered for 256 frames. A false result means that either the file could not be created
 * or the loader refused the bytes.
 */
#include "engine/sound/fuzz/wav_fuzz_entry.h"

#include "engine/sound/sound.h"
#include "platform/audio/audio.h"

#include <cstdio>
#include <string>
#include <vector>

namespace XK {

bool xk_SoundFuzz_LoadWav(const uint8_t* data, size_t size, const char* folder) {
  const std::string name = std::string(folder) + "/FUZZ_INPUT.WAV";
  const char* path = name.c_str();
  FILE* file = std::fopen(path, "wb");
  if (!file) {
    return false;
  }
  std::fwrite(data, 1, size, file);
  std::fclose(file);
  SoundData* sound = xk_Sound_LoadWav(path);
  if (!sound) {
    return false;
  }
  xk_SoundData_Setup(sound, nullptr);
  xk_Sound_PlayOnce(sound);
  xk_Sound_Update();
  std::vector<float> out(size_t(256) * size_t(xk_Sound_OutputChannels()));
  xk_Sound_GetDevice()->Render(out.data(), 256);
  xk_SoundData_Release(sound);
  xk_Sound_Update();
  return true;
}

} // namespace XK
