#pragma once
// The keyword values of the XML material file: exact, case-sensitive matches.

#include <cstdint>
#include <string>

namespace XK {

uint32_t xk_Mat2Keyword_Comparison(const std::string& text); // "NEVER" 1 .. "ALWAYS" 8, else 0
int32_t xk_Mat2Keyword_BlendFactor(const std::string& text); // "ZERO" 1 .. "INV_BLEND_FACTOR" 15, else -1
int32_t xk_Mat2Keyword_BlendOperation(const std::string& text); // "ADD" 1 .. "MAX" 5, else -1
int32_t xk_Mat2Keyword_Address(const std::string& text);        // "WRAP" 1 .. "MIRROR_ONCE" 5, else -1
int32_t xk_Mat2Keyword_Filter(const std::string& text);         // "NONE" 0 .. "ANISOTROPIC" 3, else -1
uint32_t xk_Mat2Keyword_WriteMask(const std::string& text);     // "NONE" 0, else R 1 + G 2 + B 4 + A 8
inline bool xk_Mat2Keyword_Boolean(const std::string& text) { return text == "TRUE"; }

// A decimal integer (0 when there is none); floats separated by white space, at most `count`.
int32_t xk_Mat2_ReadInt(const std::string& text);
int xk_Mat2_ReadFloats(const std::string& text, float* out, int count);

} // namespace XK
