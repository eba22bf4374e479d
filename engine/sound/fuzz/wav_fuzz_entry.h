#pragma once
// One fuzzing step of the WAV reader: the bytes are written as a sound file in `folder`,
// loaded, played into the mixer for a moment and released. The sound system must be running
// (on a null device).

#include <cstddef>
#include <cstdint>

namespace XK {

// True when the bytes loaded as a sound.
bool xk_SoundFuzz_LoadWav(const uint8_t* data, size_t size, const char* folder);

} // namespace XK
