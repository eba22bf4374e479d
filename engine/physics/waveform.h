#pragma once
// Waveforms: small periodic functions of time scaled between a minimum and a maximum, used by
// the attribute behaviours and the sound system's modulation.
//
// Kinds: 0 constant (the middle of the range), 1 ramp, 2 triangle (0, 1, -1, 0 over a period,
// so it spans minimum - amplitude to maximum), 3 square, 4 sine (0 at the start of a period,
// 1 at its middle), 5 mix of triangle and sine, 6 the value behind a pointer; any other kind
// gives the minimum. Duty (-1 to 1, 0 even) moves the middle of the period to (duty + 1) / 2.
// Any thread; kind 6 reads its pointer without a lock.

#include <cstdint>

namespace XK {
enum : int32_t {
    WAVE_CONSTANT = 0,
    WAVE_RAMP = 1,
    WAVE_TRIANGLE = 2,
    WAVE_SQUARE = 3,
    WAVE_SINE = 4,
    WAVE_MIX = 5,
    WAVE_POINTER = 6,
};
} // namespace XK

// The parameters a caller gives.
struct xkWaveformDesc {
    int32_t kind;
    float period;        // seconds
    float phase;         // in periods
    float minimum;
    float maximum;
    float duty;          // -1 to 1; 0 = even
    float mix;           // -1 (all sine) to 1 (all triangle)
    const float* value;  // kind 6: the value read, 0 at the minimum and 1 at the maximum
};

// The form kept in a behaviour's data.
struct xkWaveform {
    int32_t kind;
    float period;
    float phase;
    float minimum;
    float maximum;
    float amplitude; // maximum - minimum
    float duty;
    float mix;
    const float* value;
};

// The kept form of a description.
xkWaveform xk_Waveform_FromDesc(const xkWaveformDesc& desc);
// The value at time t in seconds. A period of 0 holds the wave at its phase.
float xk_Waveform_Evaluate(const xkWaveform& wave, float t);
// The current time in seconds that waveforms and the behaviours driven by time read: the game
// time (main thread).
float xk_Waveform_Now();
// The value at xk_Waveform_Now() (main thread).
float xk_Waveform_EvaluateNow(const xkWaveform& wave);
