#pragma once
// One fuzzing step of the WAV reader: the bytes are written as a sound file, loaded, played
// into the mixer for a moment and released. The sound system must be running (on a null
// device) and the current folder writable.

#include <cstddef>
#include <cstdint>

namespace XK {

// True when the bytes loaded as a sound.
bool xk_SoundFuzz_LoadWav(const uint8_t* data, size_t size);

} // namespace XK
