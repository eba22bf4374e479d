/*
 * Evaluates periodic waves at a given time or at the current game time. Time becomes a fraction of
 * the period, duty bends that fraction, the shape turns it into a level, and the level is scaled
 * by the amplitude and added to the minimum. Constant and pointer waves skip these steps.
 */
#include "engine/physics/waveform.h"

#include "engine/foundation/time/clock.h"
#include "engine/maths/scalar.h"

#include <cmath>

namespace {

float SineShape(float c) { return (XK::xk_SinDeg((c - 0.25f) * 360.0f) + 1.0f) * 0.5f; }

// The fraction of the period, with the first half stretched over the duty's share of it.
float ApplyDuty(float c, float duty)
{
    if (duty == 0.0f)
        return c;
    // With duty 0.5 the middle g is 0.75, so c = 0.6 becomes 0.4 and c = 0.9 becomes 0.8. Duty -1
    // puts g at 0, where the first branch, which would divide by it, is not taken.
    const float g = (duty + 1.0f) * 0.5f;
    if (c < g)
        return c / g * 0.5f;
    // Duty 1 puts g at 1, which would divide by zero here when c has rounded up to 1.
    if (g != 1.0f)
        return (c - g) / (1.0f - g) * 0.5f + 0.5f;
    return 0.5f;
}

float Shape(int32_t kind, float c, float mix)
{
    switch (kind) {
    case XK::WAVE_RAMP:
        return c;
    case XK::WAVE_TRIANGLE:
        if (c < 0.25f)
            return 4.0f * c;
        if (c < 0.75f)
            return 1.0f - 4.0f * (c - 0.25f);
        return -4.0f * (1.0f - c);
    case XK::WAVE_SQUARE:
        return c < 0.5f ? 0.0f : 1.0f;
    case XK::WAVE_SINE:
        return SineShape(c);
    case XK::WAVE_MIX: {
        // This triangle runs 0, 1, 0, unlike WAVE_TRIANGLE, to match the range of the sine; the
        // two weights add up to 1.
        const float triangle = c < 0.5f ? 2.0f * c : 2.0f * (1.0f - c);
        return (mix + 1.0f) * 0.5f * triangle + (1.0f - mix) * 0.5f * SineShape(c);
    }
    default:
        return 0.0f;
    }
}

} // namespace

xkWaveform xk_Waveform_FromDesc(const xkWaveformDesc& desc)
{
    return xkWaveform{desc.kind,    desc.period,
                      desc.phase,   desc.minimum,
                      desc.maximum, desc.maximum - desc.minimum,
                      desc.duty,    desc.mix,
                      desc.value};
}

float xk_Waveform_Evaluate(const xkWaveform& wave, float t)
{
    if (wave.kind == XK::WAVE_CONSTANT)
        return wave.minimum + wave.amplitude * 0.5f;
    if (wave.kind == XK::WAVE_POINTER)
        return wave.minimum + wave.amplitude * (wave.value ? *wave.value : 0.0f);
    const float e = wave.period != 0.0f ? t / wave.period + wave.phase : wave.phase;
    // floor rounds down, so negative positions wrap too: -0.25 becomes 0.75.
    float c = e - std::floor(e);
    c = ApplyDuty(c, wave.duty);
    return wave.minimum + wave.amplitude * Shape(wave.kind, c, wave.mix);
}

float xk_Waveform_Now()
{
    return static_cast<float>(XK::xk_Time_GameMs()) * 0.001f;
}

float xk_Waveform_EvaluateNow(const xkWaveform& wave)
{
    return xk_Waveform_Evaluate(wave, xk_Waveform_Now());
}
