#pragma once
// The asset check's sound test: a sound file decoded whole through the engine's own readers (the
// Ogg Vorbis decoder, the RIFF reader), as the game would play it, without an audio device.

#include <string>

// `path` is a sound's data path without its extension and `kind` what the data-path lookup found
// (9 a .WAV, 10 an .OGG). False with the reason when the file does not decode to the end.
bool xk_Lint_SoundDecodes(const std::string& path, int kind, std::string* why);
