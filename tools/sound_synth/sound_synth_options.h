#pragma once
// sound_synth's command line.

#include <string>

struct SoundSynthOptions {
  std::string source;  // the folder holding effects.txt and music.txt
  std::string output;  // the data folder the sounds and music go into
};

// Returns -1 when the program goes on, else its exit status with the help or the error in *text.
int ParseSoundSynthCommandLine(int argc, const char* const* argv, SoundSynthOptions* out, std::string* text);
