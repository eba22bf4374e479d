/*
 * Converts between packed colours and four float components, blends two colours, and samples a
 * gradient table by blending its neighbouring keys channel by channel in packed form.
 */
#include "engine/foundation/core/colour.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kByteToFloat = 1.0f / 255.0f;

float Channel(uint32_t argb, int shift) { return float((argb >> shift) & 0xFF) * kByteToFloat; }

// Expects value in [0, 1]; a larger one would spill into the neighbouring channel's bits.
// Truncation turns 0.5 into 127.
uint32_t PackChannel(float value, int shift) { return uint32_t(value * 255.0f) << shift; }

} // namespace

XK::FloatColour::FloatColour(uint32_t argb) { xk_Colour_FromARGB(argb, this); }

XK::FloatColour& XK::FloatColour::Assign(const FloatColour& other)
{
    red = other.red;
    green = other.green;
    blue = other.blue;
    alpha = other.alpha;
    return *this;
}

void xk_Colour_FromARGB(uint32_t argb, XK::FloatColour* colour)
{
    colour->red = Channel(argb, 16);
    colour->green = Channel(argb, 8);
    colour->blue = Channel(argb, 0);
    colour->alpha = Channel(argb, 24);
}

void xk_Colour_Lerp(const XK::FloatColour* a, const XK::FloatColour* b, float weight, XK::FloatColour* output)
{
    // The weight belongs to a: 1 yields a and 0 yields b.
    const float other = 1.0f - weight;
    for (int i = 0; i < 4; ++i)
        output->GetValues()[i] = a->GetValues()[i] * weight + b->GetValues()[i] * other;
}

uint32_t xk_Colour_Gradient(const int32_t* table, float percent)
{
    const int32_t count = table[0];
    if (count <= 0)
        return 0;
    const auto* keys = reinterpret_cast<const uint32_t*>(table + 1);
    // Stops just short of 100, since 100 itself would make lower equal count, one past the last
    // key.
    percent = std::clamp(percent, 0.0f, std::nextafter(100.0f, 0.0f));
    const int32_t lower = int32_t(float(count) * percent / 100.0f);
    // The last key has no successor, so it blends with itself and the gradient ends flat.
    const int32_t upper = std::min(lower + 1, count - 1);
    // With more than 100 keys the integer step is 0: every percentage then sits on its lower key.
    const int32_t step = 100 / count;
    // With 5 keys and 50 per cent, lower is 2, step is 20 and f is (50 - 40) / 20 = 0.5. With 3
    // keys step is cut to 33, so 66.6 per cent gives f of about 1.02; the clamp below absorbs such
    // overshoot.
    const float f = step ? (percent - float(lower * step)) / float(step) : 0.0f;
    const float g = 1.0f - f;
    uint32_t packed = 0;
    for (int shift : {0, 8, 16, 24}) {
        const float value = Channel(keys[upper], shift) * f + Channel(keys[lower], shift) * g;
        packed |= PackChannel(std::clamp(value, 0.0f, 1.0f), shift);
    }
    return packed;
}
