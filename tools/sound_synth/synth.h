#pragma once
// The sound synthesiser's voices: effects from a one-line recipe and music pieces from a
// chord progression and a melody. Samples are floats in -1..1.

#include <string>
#include <vector>

namespace XK {

// Mono samples of one effect recipe ("bell 880 0.25", or "surf 600 4.0 0.15" with its peak level,
// above 0 and at most the default 0.8); empty for an unknown recipe.
std::vector<float> xk_Synth_Effect(const std::string& recipe, int rate);

struct MusicPiece {
  std::string name;
  float tempo = 100.0f;  // beats a minute
  int root = 57;         // MIDI note of the tonic
  bool minor = false;
  int bars = 4;          // four beats a bar
  std::vector<int> progression; // scale degree of each bar's chord
  std::vector<int> melody;      // scale degree a beat, 0 a rest, +7 an octave up
};

// Parses "NAME TEMPO ROOT MODE BARS PROGRESSION MELODY"; false for a malformed line.
bool xk_Synth_ParsePiece(const std::string& line, MusicPiece* out);
// Interleaved stereo samples of the piece: bass, chords, melody and drums.
std::vector<float> xk_Synth_Music(const MusicPiece& piece, int rate);

} // namespace XK
