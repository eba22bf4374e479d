/*
 * Measures how different colours look to a given kind of vision. xk_ColourVision_Lab undoes the
 * sRGB curve, applies the matrix of the vision and converts the result to CIELAB;
 * xk_ColourVision_Difference compares two such results. xk_ColourVision_ClosestPair joins the two,
 * converting each colour once and then trying each pair.
 */
#include "tools/content_lint/colour_vision.h"

#include <algorithm>
#include <cmath>

namespace {

using Matrix = std::array<std::array<double, 3>, 3>;

constexpr double kPi = 3.14159265358979323846;

// Full-severity dichromat simulation matrices on linear RGB.
constexpr Matrix kProtanopia{{{0.152286, 1.052583, -0.204868}, {0.114503, 0.786281, 0.099216}, {-0.003882, -0.048116, 1.051998}}};
// Each row of the three matrices sums to 1 within rounding (here 0.367322 + 0.860646 - 0.227968),
// so greys and white come through unchanged.
constexpr Matrix kDeuteranopia{{{0.367322, 0.860646, -0.227968}, {0.280085, 0.672501, 0.047413}, {-0.011820, 0.042940, 0.968881}}};
constexpr Matrix kTritanopia{{{1.255528, -0.076749, -0.178779}, {-0.078411, 0.930809, 0.147602}, {0.004733, 0.691367, 0.303900}}};

// Undoes the sRGB curve, for the matrices work on linear light: 0.5 becomes about 0.214.
double Linear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

double LabCurve(double t)
{
  // Below e the cube root grows too steep, so a straight line takes over. At 0 it gives 16/116,
  // which makes the lightness of black exactly 0.
  constexpr double e = 216.0 / 24389.0, k = 24389.0 / 27.0;
  return t > e ? std::cbrt(t) : (k * t + 16.0) / 116.0;
}

double Radians(double degrees) { return degrees * kPi / 180.0; }

// Takes b before a, like atan2, and returns 0 to 360: b = -1 with a = 0 gives 270. A grey has no
// hue and gets 0.
double HueDegrees(double b, double a)
{
  if (a == 0 && b == 0)
    return 0;
  const double h = std::atan2(b, a) * 180.0 / kPi;
  return h < 0 ? h + 360.0 : h;
}

} // namespace

const char* xk_ColourVision_Name(CColourVision vision)
{
  switch (vision) {
  case CColourVision::Deuteranopia: return "deuteranopia";
  case CColourVision::Protanopia: return "protanopia";
  case CColourVision::Tritanopia: return "tritanopia";
  default: return "normal vision";
  }
}

CLab xk_ColourVision_Lab(const CRgb& colour, CColourVision vision)
{
  std::array<double, 3> rgb{Linear(colour[0]), Linear(colour[1]), Linear(colour[2])};
  const Matrix* m = vision == CColourVision::Protanopia     ? &kProtanopia
                    : vision == CColourVision::Deuteranopia ? &kDeuteranopia
                    : vision == CColourVision::Tritanopia   ? &kTritanopia
                                                            : nullptr;
  if (m) {
    std::array<double, 3> seen{};
    // Fills a second array because each row needs all three old values. The clamp is needed for
    // negative terms: pure red under protanopia gives a blue of -0.003882, which becomes 0.
    for (int i = 0; i < 3; ++i)
      seen[size_t(i)] = std::clamp((*m)[size_t(i)][0] * rgb[0] + (*m)[size_t(i)][1] * rgb[1] + (*m)[size_t(i)][2] * rgb[2], 0.0, 1.0);
    rgb = seen;
  }
  // Dividing by the white point makes x, y and z all 1 for white, so white lands at 100, 0, 0.
  const double x = (0.4124564 * rgb[0] + 0.3575761 * rgb[1] + 0.1804375 * rgb[2]) / 0.95047;
  const double y = 0.2126729 * rgb[0] + 0.7151522 * rgb[1] + 0.0721750 * rgb[2];
  const double z = (0.0193339 * rgb[0] + 0.1191920 * rgb[1] + 0.9503041 * rgb[2]) / 1.08883;
  const double fx = LabCurve(x), fy = LabCurve(y), fz = LabCurve(z);
  return {float(116.0 * fy - 16.0), float(500.0 * (fx - fy)), float(200.0 * (fy - fz))};
}

float xk_ColourVision_Difference(const CLab& first, const CLab& second)
{
  const double l1 = first[0], a1 = first[1], b1 = first[2];
  const double l2 = second[0], a2 = second[1], b2 = second[2];
  // g stretches a for dull colours: it is 0.5 at zero chroma and falls towards 0 for vivid ones.
  // The constant 25 to the 7th keeps the divisor above zero.
  const double c7 = std::pow((std::hypot(a1, b1) + std::hypot(a2, b2)) / 2.0, 7.0);
  const double g = 0.5 * (1.0 - std::sqrt(c7 / (c7 + std::pow(25.0, 7.0))));
  const double a1p = (1.0 + g) * a1, a2p = (1.0 + g) * a2;
  const double c1p = std::hypot(a1p, b1), c2p = std::hypot(a2p, b2);
  const double h1 = HueDegrees(b1, a1p), h2 = HueDegrees(b2, a2p);
  double dh = 0;
  // Takes the shorter way round the circle: from 350 to 10 is -340 + 360 = 20. If either colour is
  // grey the hue difference stays 0.
  if (c1p * c2p != 0)
    dh = std::fabs(h2 - h1) <= 180.0 ? h2 - h1 : h2 - h1 > 180.0 ? h2 - h1 - 360.0 : h2 - h1 + 360.0;
  const double dL = l2 - l1, dC = c2p - c1p;
  const double dH = 2.0 * std::sqrt(c1p * c2p) * std::sin(Radians(dh / 2.0));
  const double lMean = (l1 + l2) / 2.0, cMean = (c1p + c2p) / 2.0;
  double hMean = h1 + h2;
  // The mean must cross 0 the same way: 350 and 10 give (360 - 360) / 2 = 0, not 180. With a grey,
  // whose hue is 0, the plain sum is the other colour's hue.
  if (c1p * c2p != 0)
    hMean = std::fabs(h1 - h2) <= 180.0 ? (h1 + h2) / 2.0 : h1 + h2 < 360.0 ? (h1 + h2 + 360.0) / 2.0 : (h1 + h2 - 360.0) / 2.0;
  const double t = 1.0 - 0.17 * std::cos(Radians(hMean - 30.0)) + 0.24 * std::cos(Radians(2.0 * hMean)) +
                   0.32 * std::cos(Radians(3.0 * hMean + 6.0)) - 0.20 * std::cos(Radians(4.0 * hMean - 63.0));
  // Largest at hue 275, in the blues, and fades quickly to either side; rt uses it to tie the
  // chroma and hue terms together.
  const double rotation = 30.0 * std::exp(-std::pow((hMean - 275.0) / 25.0, 2.0));
  const double cMean7 = std::pow(cMean, 7.0);
  const double rc = 2.0 * std::sqrt(cMean7 / (cMean7 + std::pow(25.0, 7.0)));
  const double sl = 1.0 + 0.015 * (lMean - 50.0) * (lMean - 50.0) / std::sqrt(20.0 + (lMean - 50.0) * (lMean - 50.0));
  const double sc = 1.0 + 0.045 * cMean, sh = 1.0 + 0.015 * cMean * t;
  const double rt = -std::sin(Radians(2.0 * rotation)) * rc;
  const double l = dL / sl, c = dC / sc, h = dH / sh;
  return float(std::sqrt(l * l + c * c + h * h + rt * c * h));
}

CColourPairDistance xk_ColourVision_ClosestPair(const std::vector<CRgb>& colours, CColourVision vision)
{
  std::vector<CLab> labs;
  for (const CRgb& colour : colours)
    labs.push_back(xk_ColourVision_Lab(colour, vision));
  CColourPairDistance closest;
  for (size_t i = 0; i < labs.size(); ++i)
    for (size_t j = i + 1; j < labs.size(); ++j) {
      const float d = xk_ColourVision_Difference(labs[i], labs[j]);
      // The index -1 lets the first pair in whatever its distance. Strict comparison keeps the
      // earliest pair on a tie.
      if (closest.first < 0 || d < closest.distance)
        closest = {d, int(i), int(j)};
    }
  return closest;
}
