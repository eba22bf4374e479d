#pragma once
// How far apart two owner colours look, to people with normal colour vision and to those with
// one of the three dichromacies: each colour is simulated for the vision (a linear-light matrix
// of full severity, from Machado, Oliveira and Fernandes' model), taken to CIELAB (D65) and
// compared by the CIEDE2000 difference. A difference of about 2 is just noticeable; owners told
// apart at a glance need well over 10. Pure functions; any thread.

#include <array>
#include <vector>

enum class CColourVision { Normal, Deuteranopia, Protanopia, Tritanopia };
inline constexpr CColourVision kColourVisions[] = {CColourVision::Normal, CColourVision::Deuteranopia,
                                                   CColourVision::Protanopia, CColourVision::Tritanopia};
const char* xk_ColourVision_Name(CColourVision vision);

using CRgb = std::array<float, 3>;  // sRGB, 0 to 1
using CLab = std::array<float, 3>;  // L*, a*, b*

// The CIELAB coordinates of an sRGB colour as a person of the given vision sees it.
CLab xk_ColourVision_Lab(const CRgb& colour, CColourVision vision);
// The CIEDE2000 colour difference.
float xk_ColourVision_Difference(const CLab& a, const CLab& b);

struct CColourPairDistance {
  float distance = 0;
  int first = -1, second = -1;  // the closest pair's indices
};
// The closest pair of the colours under the vision (distance 0 and no pair for fewer than two).
CColourPairDistance xk_ColourVision_ClosestPair(const std::vector<CRgb>& colours, CColourVision vision);
