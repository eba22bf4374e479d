#pragma once
// Reference-counted float colours and the packed 0xAARRGGBB form (blue in bits 0-7, green 8-15,
// red 16-23, alpha 24-31). Bytes convert to floats by x 1/255 and back by x 255 truncated.
// Pure functions; any thread.

#include "engine/foundation/core/reference_count.h"

#include <cstdint>

namespace XK {

class FloatColour : public ReferenceCount {
public:
    FloatColour() = default;
    FloatColour(float r, float g, float b, float a) : red(r), green(g), blue(b), alpha(a) {}
    explicit FloatColour(uint32_t argb);

    // Copies the four components (not the count); returns this colour.
    FloatColour& Assign(const FloatColour& other);
    // The four components in the order red, green, blue, alpha, as an array of four floats.
    float* GetValues() { return &red; }
    const float* GetValues() const { return &red; }

    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
    float alpha = 0.0f;
};

} // namespace XK

// Sets the four components of colour from a packed value; the count is untouched.
void xk_Colour_FromARGB(uint32_t argb, XK::FloatColour* colour);
// output = a x weight + b x (1 - weight), per component, without clamping.
void xk_Colour_Lerp(const XK::FloatColour* a, const XK::FloatColour* b, float weight, XK::FloatColour* output);
// The packed colour at percent (0 to under 100) of a gradient table: a signed 32-bit key count n
// followed by n packed colours, key i standing at i x (100 / n) per cent (integer division).
// Percentages outside [0, 100) are clamped into it; a table without keys gives 0.
uint32_t xk_Colour_Gradient(const int32_t* table, float percent);
