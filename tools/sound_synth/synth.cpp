/*
 * Renders short text descriptions to float samples by adding sines and filtered noise. An effect
 * recipe becomes mono samples in one call. A music line is first checked and split into a piece,
 * which is then rendered beat by beat into two channels and interleaved; the renderer relies on
 * those checks, such as the lists not being empty. Both paths end by scaling the result to a peak,
 * so levels inside a sound matter only relative to each other. No state is kept between calls.
 */
#include "tools/sound_synth/synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <sstream>

namespace XK {

namespace {

constexpr double kTau = 2.0 * std::numbers::pi;
// An effect's peak unless its recipe gives a lower one.
constexpr double kEffectPeak = 0.8;

// Rises in a straight line to 1 over the attack, then decays so that e^-4, about 0.018, is left at
// length; it does not reach 0. With attack 0.005 and length 1, the level at 0.5025 s is e^-2,
// about 0.14. The lower bound of 1e-3 keeps the division valid when length does not exceed attack.
double Envelope(double t, double attack, double length) {
  if (t < attack) {
    return t / attack;
  }
  return std::exp(-4.0 * (t - attack) / std::max(length - attack, 1e-3));
}

// One-pole low-pass over white noise, seeded so every build makes the same file.
std::vector<float> FilteredNoise(int frames, double corner, int rate, uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> white(-1.0f, 1.0f);
  // The share of the gap to the next random value that y closes per sample. A corner of 3000 at
  // rate 22050 gives about 0.57; a lower corner gives a smaller share and duller noise.
  const double a = 1.0 - std::exp(-kTau * corner / rate);
  std::vector<float> out(static_cast<size_t>(frames));
  double y = 0.0;
  for (float& s : out) {
    y += a * (white(random) - y);
    s = float(y);
  }
  return out;
}

// Note 69 is 440 Hz and 12 notes make an octave, so 57 gives 220.
double MidiHz(double note) {
  return 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
}

// Semitones above the tonic of a scale degree (1-7, above 7 the next octave).
int DegreeSemitones(int degree, bool minor) {
  static const int major[7] = {0, 2, 4, 5, 7, 9, 11};
  static const int natural[7] = {0, 2, 3, 5, 7, 8, 10};
  // Degree 9 gives d = 8, one octave plus the table's second entry: 14 semitones. The degree must
  // be at least 1, or the index would be negative; callers drop the rest, 0, beforehand.
  const int d = degree - 1;
  return 12 * (d / 7) + (minor ? natural : major)[d % 7];
}

// Scales up as well as down, so the loudest sample lands on peak. Silence is left alone, which
// avoids a division by zero. Interleaved channels share one factor and keep their balance.
void Normalise(std::vector<float>& samples, float peak) {
  float high = 0.0f;
  for (float s : samples) {
    high = std::max(high, std::fabs(s));
  }
  if (high > 0.0f) {
    for (float& s : samples) {
      s *= peak / high;
    }
  }
}

} // namespace

// Reads the kind, one number (two for a sweep), the seconds and an optional peak. An empty result
// means the recipe was refused, and a length too short for a single frame looks the same to the
// caller.
std::vector<float> xk_Synth_Effect(const std::string& recipe, int rate) {
  std::istringstream in(recipe);
  std::string kind;
  double a = 0.0;
  double b = 0.0;
  double seconds = 0.0;
  in >> kind >> a;
  if (kind == "sweep") {
    in >> b;
  }
  in >> seconds;
  if (!in || seconds <= 0.0 || seconds > 30.0) {
    return {};
  }
  // The peak level the recipe may end with, else the default.
  double peak = kEffectPeak;
  // A read that fails at the end of the text counts as no peak given; any other failure refuses
  // the recipe. The default is set again because a failed read may overwrite the variable.
  if (!(in >> peak)) {
    if (!in.eof()) {
      return {};
    }
    peak = kEffectPeak;
  } else if (std::string rest; !(peak > 0.0 && peak <= kEffectPeak) || in >> rest) {
    // A peak of 0.9 is refused, not clamped, and so is any word after the peak.
    return {};
  }
  const int frames = int(seconds * rate);
  std::vector<float> out(static_cast<size_t>(frames));
  // Derived from the recipe's numbers: 3000 and 0.5 s give 21500. The peak is left out, so
  // changing only the loudness keeps the same noise.
  const uint32_t seed = uint32_t(a * 7.0 + seconds * 1000.0);
  if (kind == "bell") {
    for (int i = 0; i < frames; ++i) {
      const double t = double(i) / rate;
      const double e = Envelope(t, 0.005, seconds);
      // The upper partials are not whole multiples of the base, which gives the metallic ring.
      out[size_t(i)] = float(e * (std::sin(kTau * a * t) + 0.5 * std::sin(kTau * a * 2.76 * t) +
                                  0.25 * std::sin(kTau * a * 5.4 * t)));
    }
  } else if (kind == "sweep") {
    double phase = 0.0;
    for (int i = 0; i < frames; ++i) {
      const double t = double(i) / rate;
      // Moves by equal ratios: from 200 to 800, the halfway point is 400.
      const double f = a * std::pow(b / a, t / seconds);
      // The phase is summed step by step because the frequency changes; computing it as f * t
      // would bend the pitch away from f.
      phase += kTau * f / rate;
      out[size_t(i)] = float(Envelope(t, 0.02, seconds) * (std::sin(phase) + 0.3 * std::sin(2.0 * phase)));
    }
  } else if (kind == "noise" || kind == "surf") {
    const std::vector<float> noise = FilteredNoise(frames, a, rate, seed);
    for (int i = 0; i < frames; ++i) {
      const double t = double(i) / rate;
      // Surf swells from silence and back over the whole length, with a slow ripple between 0.4
      // and 1 on top.
      const double e = kind == "noise" ? Envelope(t, 0.01, seconds)
                                       : std::sin(std::numbers::pi * t / seconds) * (0.7 + 0.3 * std::sin(kTau * 0.7 * t));
      const double thump = kind == "noise" ? 0.8 * std::exp(-8.0 * t) * std::sin(kTau * 55.0 * t) : 0.0;
      out[size_t(i)] = float(e * noise[size_t(i)] + thump);
    }
  } else if (kind == "chirp") {
    for (int i = 0; i < frames; ++i) {
      const double t = double(i) / rate;
      const double call = std::fmod(t, 0.2) / 0.2; // five calls a second
      const double f = a * (1.0 + 0.4 * std::sin(std::numbers::pi * call));
      // The first sine is 0 at both ends of a call, so the jump where fmod wraps is not heard.
      out[size_t(i)] = float(std::sin(std::numbers::pi * call) * Envelope(t, 0.01, seconds) * std::sin(kTau * f * t));
    }
  } else if (kind == "drums") {
    const std::vector<float> noise = FilteredNoise(frames, 3000.0, rate, seed);
    for (int i = 0; i < frames; ++i) {
      const double t = double(i) / rate;
      // Time since the latest stroke, one every 0.09 s. The body's phase runs on it too, so each
      // stroke starts from zero, at twice the given pitch, and settles towards it.
      const double hit = std::fmod(t, 0.09);
      const double body = std::exp(-30.0 * hit) * std::sin(kTau * a * (1.0 + std::exp(-40.0 * hit)) * hit);
      out[size_t(i)] = float(Envelope(t, 0.001, seconds) * (body + 0.3 * std::exp(-60.0 * hit) * noise[size_t(i)]));
    }
  } else if (kind == "clatter") {
    // A die landing on a table: hits whose spacing and strength shrink as a bouncing body's do,
    // each a short bright click over a knock at HZ.
    const std::vector<float> noise = FilteredNoise(frames, 6000.0, rate, seed);
    std::vector<std::pair<double, double>> hits;  // time, strength
    // For 1 s the hits fall at 0, 0.3, 0.486 and so on. The strength limit ends the loop after
    // ten, and the shrinking gaps keep them all within the first 79% of the length.
    for (double at = 0.0, gap = seconds * 0.3, strength = 1.0; at < seconds && strength > 0.05;
         at += gap, gap *= 0.62, strength *= 0.72)
      hits.push_back({at, strength});
    for (int i = 0; i < frames; ++i) {
      const double t = double(i) / rate;
      double sample = 0.0;
      for (const auto& [at, strength] : hits) {
        // Relies on the hits being in order of time.
        if (t < at) break;
        const double since = t - at;
        sample += strength * (std::exp(-90.0 * since) * noise[size_t(i)] + 0.7 * std::exp(-45.0 * since) * std::sin(kTau * a * since));
      }
      out[size_t(i)] = float(sample);
    }
  } else if (kind == "arp") {
    const int steps[4] = {0, 4, 7, 12};
    const double noteLength = seconds / 4.0;
    for (int i = 0; i < frames; ++i) {
      const double t = double(i) / rate;
      // Rounding near the end could give 4, past the last step, hence the bound.
      const int n = std::min(3, int(t / noteLength));
      const double f = a * std::pow(2.0, steps[n] / 12.0);
      const double local = t - n * noteLength;
      // The first three notes decay over 1.5 note lengths and are cut by the next one; the last
      // fits its decay into the time left.
      const double e = Envelope(local, 0.005, n == 3 ? seconds - 3 * noteLength : noteLength * 1.5);
      out[size_t(i)] = float(e * (std::sin(kTau * f * t) + 0.3 * std::sin(kTau * 2.0 * f * t)));
    }
  } else {
    return {};
  }
  Normalise(out, float(peak));
  return out;
}

// Fills *out while reading, so its contents mean nothing after false. Degrees are appended to the
// lists, so the piece must come in with both empty.
bool xk_Synth_ParsePiece(const std::string& line, MusicPiece* out) {
  std::istringstream in(line);
  std::string mode, progression, melody;
  in >> out->name >> out->tempo >> out->root >> mode >> out->bars >> progression >> melody;
  if (!in || out->tempo < 30.0f || out->tempo > 300.0f || out->bars < 1 || out->bars > 64 ||
      (mode != "major" && mode != "minor")) {
    return false;
  }
  out->minor = mode == "minor";
  const auto parse = [](const std::string& text, std::vector<int>* values, bool allowRest) {
    std::istringstream items(text);
    std::string item;
    while (std::getline(items, item, '-')) {
      const bool up = !item.empty() && item[0] == '+';
      const std::string digits = up ? item.substr(1) : item;
      // An item is one digit with an optional '+' for the octave above: "+5" gives 12. Only the
      // melody may use 0, a rest; an empty item, as in "1--3", is refused.
      if (digits.size() != 1 || digits[0] < (allowRest ? '0' : '1') || digits[0] > '7') {
        return false;
      }
      const int degree = digits[0] - '0';
      values->push_back(degree == 0 ? 0 : degree + (up ? 7 : 0));
    }
    return !values->empty();
  };
  return parse(progression, &out->progression, false) && parse(melody, &out->melody, true);
}

std::vector<float> xk_Synth_Music(const MusicPiece& piece, int rate) {
  // Four beats to the bar: 8 bars at tempo 120 make 32 beats of 0.5 s, 16 s in all.
  const double beat = 60.0 / piece.tempo;
  const int beats = piece.bars * 4;
  const int frames = int(beats * beat * rate);
  std::vector<float> left(size_t(frames), 0.0f);
  std::vector<float> right(size_t(frames), 0.0f);
  const auto add = [&](double start, double length, double hz, double level, double pan, int timbre) {
    const int first = int(start * rate);
    // Cuts a note that would ring past the end of the piece.
    const int count = std::min(int(length * rate), frames - first);
    for (int i = 0; i < count; ++i) {
      const double t = double(i) / rate;
      double v = 0.0;
      switch (timbre) {
        case 0: // pad: soft attack, three detuned partials
          // The second partial lies 0.3% higher and beats slowly against the first, about 1.3
          // times a second at 440 Hz.
          v = (std::sin(kTau * hz * t) + 0.5 * std::sin(kTau * hz * 1.003 * t) + 0.2 * std::sin(kTau * 2 * hz * t)) *
              std::min(1.0, t / 0.08) * std::exp(-1.2 * t);
          break;
        case 1: // plucked bass
          v = (std::sin(kTau * hz * t) + 0.4 * std::sin(kTau * 2 * hz * t)) * std::exp(-5.0 * t);
          break;
        default: // lead: bright, short
          v = (std::sin(kTau * hz * t) + 0.35 * std::sin(kTau * 3 * hz * t) + 0.15 * std::sin(kTau * 5 * hz * t)) *
              std::min(1.0, t / 0.01) * std::exp(-3.0 * t);
          break;
      }
      // Pan runs from -1, left only, to 1, right only; the sum of both sides stays the same.
      left[size_t(first + i)] += float(v * level * (1.0 - pan));
      right[size_t(first + i)] += float(v * level * (1.0 + pan));
    }
  };
  const std::vector<float> hat = FilteredNoise(int(0.05 * rate), 8000.0, rate, 11);
  for (int b = 0; b < beats; ++b) {
    const double at = b * beat;
    const int bar = b / 4;
    // A progression shorter than the piece starts over.
    const int chord = piece.progression[size_t(bar) % piece.progression.size()];
    if (b % 4 == 0) {
      for (int third = 0; third < 3; ++third) { // the triad on the bar's degree
        // Stacks every other scale degree: chord 5 in major takes degrees 5, 7 and 9, which are 7,
        // 11 and 14 semitones above the root.
        const int semis = DegreeSemitones(chord + 2 * third, piece.minor);
        add(at, 4 * beat, MidiHz(piece.root + 12 + semis), 0.12, third - 1.0 == 0 ? 0.0 : (third - 1) * 0.4, 0);
      }
    }
    // Odd beats play 7 semitones higher, a fifth, whatever the scale.
    const int bassSemis = DegreeSemitones(chord, piece.minor) + (b % 2 == 1 ? 7 : 0);
    add(at, beat, MidiHz(piece.root - 12 + bassSemis), 0.35, 0.0, 1);
    // One degree per beat, repeating on its own length and not on the bar's.
    const int degree = piece.melody[size_t(b) % piece.melody.size()];
    if (degree != 0) {
      add(at, beat * 0.95, MidiHz(piece.root + 24 + DegreeSemitones(degree, piece.minor)), 0.22, 0.15, 2);
    }
    // Drums: kick on 1 and 3, a snare-like burst on 2 and 4, hats on every half beat.
    for (int i = 0; i < int(0.25 * rate) && int(at * rate) + i < frames; ++i) {
      const double t = double(i) / rate;
      const size_t at_i = size_t(int(at * rate) + i);
      // b counts from 0, so even values are beats 1 and 3. The kick's pitch drops from 110 Hz
      // towards 50.
      const double kick = (b % 2 == 0) ? std::sin(kTau * (50.0 + 60.0 * std::exp(-30.0 * t)) * t) * std::exp(-12.0 * t) : 0.0;
      const double snare = (b % 2 == 1 && i < int(hat.size())) ? 0.5 * hat[size_t(i)] * std::exp(-25.0 * t) : 0.0;
      left[at_i] += float(0.4 * kick + snare);
      right[at_i] += float(0.4 * kick + snare);
    }
    // The hat falls midway between two beats.
    const int half = int((at + beat / 2) * rate);
    for (int i = 0; i < int(hat.size()) && half + i < frames; ++i) {
      const float h = 0.12f * hat[size_t(i)] * float(std::exp(-60.0 * i / rate));
      left[size_t(half + i)] += h * 0.8f;
      right[size_t(half + i)] += h * 1.2f;
    }
  }
  std::vector<float> out(size_t(frames) * 2);
  for (int i = 0; i < frames; ++i) {
    out[2 * size_t(i)] = left[size_t(i)];
    out[2 * size_t(i) + 1] = right[size_t(i)];
  }
  // Runs over both channels at once, so panning survives.
  Normalise(out, 0.85f);
  return out;
}

} // namespace XK
