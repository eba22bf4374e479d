/*
 * Checks the waveform evaluator against worked values: the shape of several kinds over one period,
 * how duty moves the split between the halves, and how the pointer kind follows a live variable.
 * The cases build a waveform through one helper, evaluate it at a chosen time and compare the
 * result. Nothing is shared between the tests.
 */
#include "engine/physics/waveform.h"

#include <gtest/gtest.h>

namespace {

xkWaveform Wave(int32_t kind, float period, float minimum, float maximum, float duty = 0.0f,
                float phase = 0.0f, float mix = 0.0f, const float* value = nullptr)
{
    // The descriptor takes phase straight after period, while the helper takes it after duty, so
    // the arguments are reordered here. Passing them through in the helper's order would compile
    // and silently mix up four floats.
    return xk_Waveform_FromDesc(
        xkWaveformDesc{kind, period, phase, minimum, maximum, duty, mix, value});
}

TEST(Waveform, ShapesAtChosenTimes)
{
    struct Case {
        const char* name;
        xkWaveform wave;
        float t;
        float expected;
    };
    // A ramp gives minimum + (maximum - minimum) * position: at t = 5 with period 4 the position
    // wraps to 0.25, so 10 + 10 * 0.25 = 12.5. At t = -1 it wraps up to 0.75, giving 17.5. The
    // triangle swings a full range either side of the minimum, so it reaches -1 here.
    const Case cases[] = {
        {"constant", Wave(XK::WAVE_CONSTANT, 1, 2, 6), 0.0f, 4.0f},
        {"constant later", Wave(XK::WAVE_CONSTANT, 1, 2, 6), 17.3f, 4.0f},
        {"sine start", Wave(XK::WAVE_SINE, 2, 0, 1), 0.0f, 0.0f},
        {"sine quarter", Wave(XK::WAVE_SINE, 2, 0, 1), 0.5f, 0.5f},
        {"sine middle", Wave(XK::WAVE_SINE, 2, 0, 1), 1.0f, 1.0f},
        {"ramp", Wave(XK::WAVE_RAMP, 4, 10, 20), 1.0f, 12.5f},
        {"ramp wraps", Wave(XK::WAVE_RAMP, 4, 10, 20), 5.0f, 12.5f},
        {"ramp before zero", Wave(XK::WAVE_RAMP, 4, 10, 20), -1.0f, 17.5f},
        {"ramp phase", Wave(XK::WAVE_RAMP, 4, 10, 20, 0, 0.5f), 1.0f, 17.5f},
        {"triangle peak", Wave(XK::WAVE_TRIANGLE, 1, 0, 1), 0.25f, 1.0f},
        {"triangle half", Wave(XK::WAVE_TRIANGLE, 1, 0, 1), 0.5f, 0.0f},
        {"triangle trough", Wave(XK::WAVE_TRIANGLE, 1, 0, 1), 0.75f, -1.0f},
        {"square low", Wave(XK::WAVE_SQUARE, 1, 0, 1), 0.49f, 0.0f},
        {"square high", Wave(XK::WAVE_SQUARE, 1, 0, 1), 0.5f, 1.0f},
        {"mix all triangle", Wave(XK::WAVE_MIX, 1, 0, 1, 0, 0, 1.0f), 0.25f, 0.5f},
        {"mix all sine", Wave(XK::WAVE_MIX, 1, 0, 1, 0, 0, -1.0f), 0.25f, 0.5f},
        {"mix even", Wave(XK::WAVE_MIX, 1, 0, 1, 0, 0, 0.0f), 0.5f, 1.0f},
        {"unknown kind", Wave(7, 1, 3, 9), 0.3f, 3.0f},
        {"zero period holds the phase", Wave(XK::WAVE_RAMP, 0, 0, 1, 0, 0.25f), 5.0f, 0.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(xk_Waveform_Evaluate(c.wave, c.t), c.expected, 1e-5f);
    }
}

TEST(Waveform, DutyStretchesTheFirstHalf)
{
    // duty 0.5: the square is low for the first 75 percent of each period.
    const xkWaveform square = Wave(XK::WAVE_SQUARE, 2, 0, 1, 0.5f);
    // With period 2 the switch falls at 1.5; 3.4 wraps to 1.4 and is still low.
    for (float t : {0.0f, 0.5f, 1.0f, 1.49f, 2.0f, 3.4f})
        EXPECT_EQ(xk_Waveform_Evaluate(square, t), 0.0f) << t;
    for (float t : {1.5f, 1.9f, 3.5f, 3.99f})
        EXPECT_EQ(xk_Waveform_Evaluate(square, t), 1.0f) << t;

    // duty 1: the first half fills the whole period and the value stays below the middle.
    const xkWaveform ramp = Wave(XK::WAVE_RAMP, 1, 0, 1, 1.0f);
    // The ramp is at half its first half here, a quarter of the way up.
    EXPECT_NEAR(xk_Waveform_Evaluate(ramp, 0.5f), 0.25f, 1e-6f);
    EXPECT_LT(xk_Waveform_Evaluate(ramp, 0.999f), 0.5f);
}

TEST(Waveform, PointerKindReadsTheValueEachTime)
{
    float value = 0.25f;
    const xkWaveform wave = Wave(XK::WAVE_POINTER, 1, 10, 30, 0, 0, 0, &value);
    EXPECT_FLOAT_EQ(xk_Waveform_Evaluate(wave, 0.0f), 15.0f);
    value = 1.0f;
    EXPECT_FLOAT_EQ(xk_Waveform_Evaluate(wave, 0.0f), 30.0f);
    // Without a pointer the result is the minimum.
    EXPECT_FLOAT_EQ(xk_Waveform_Evaluate(Wave(XK::WAVE_POINTER, 1, 10, 30), 0.0f), 10.0f);
}

} // namespace
