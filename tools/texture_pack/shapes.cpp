// Flat shapes for HUD pictures: outlines (point lists around the origin, from -1 to 1, y down,
// several contours filled by the even-odd rule so that a contour inside another is a hole),
// drawn anti-aliased over a picture at a place and size.
#include <algorithm>
#include <cmath>

#include "tools/texture_pack/texture_write.h"

namespace XK::TexturePack {
namespace {

// Samples a pixel is split into along each axis.
constexpr int kSamples = 4;

// Whether the point lies inside the outline by the even-odd rule.
bool Inside(const Outline& outline, float x, float y) {
  bool inside = false;
  for (const std::vector<OutlinePoint>& contour : outline.contours) {
    const size_t n = contour.size();
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
      const OutlinePoint& a = contour[i];
      const OutlinePoint& b = contour[j];
      if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) inside = !inside;
    }
  }
  return inside;
}

}  // namespace

uint32_t CoverOver(uint32_t below, uint32_t colour, float cover) {
  const float sa = float(colour >> 24) / 255.0f * cover;
  const float da = float(below >> 24) / 255.0f;
  const float oa = sa + da * (1.0f - sa);
  if (oa <= 0.0f) return below & 0x00FFFFFFu;
  uint32_t out = uint32_t(std::lround(oa * 255.0f)) << 24;
  for (int k = 0; k < 24; k += 8) {
    const float c = (float(colour >> k & 255) * sa + float(below >> k & 255) * da * (1.0f - sa)) / oa;
    out |= uint32_t(std::clamp(std::lround(c), 0L, 255L)) << k;
  }
  return out;
}

Outline RegularOutline(int sides, float turnDegrees) {
  Outline outline;
  outline.contours.emplace_back();
  const float turn = turnDegrees * 3.14159265f / 180.0f;
  for (int i = 0; i < sides; ++i) {
    // The first corner straight up (y down), then clockwise on the picture.
    const float angle = turn + float(i) * 2.0f * 3.14159265f / float(sides);
    outline.contours.back().push_back({std::sin(angle), -std::cos(angle)});
  }
  return outline;
}

void DrawOutline(const Outline& outline, uint32_t argb, float centreX, float centreY, float sizeX, float sizeY,
                 Picture* picture) {
  if (sizeX <= 0 || sizeY <= 0) return;
  const float w = float(picture->width), h = float(picture->height);
  const float cx = centreX * w, cy = centreY * h, rx = sizeX * w, ry = sizeY * h;
  // Only the pixels the outline's box touches are sampled.
  float minX = 0, maxX = 0, minY = 0, maxY = 0;
  for (const std::vector<OutlinePoint>& contour : outline.contours)
    for (const OutlinePoint& p : contour) {
      minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
      minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
  const int x0 = std::max(0, int(std::floor(cx + minX * rx))), x1 = std::min(int(w) - 1, int(std::ceil(cx + maxX * rx)));
  const int y0 = std::max(0, int(std::floor(cy + minY * ry))), y1 = std::min(int(h) - 1, int(std::ceil(cy + maxY * ry)));
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      int hits = 0;
      for (int sy = 0; sy < kSamples; ++sy)
        for (int sx = 0; sx < kSamples; ++sx) {
          const float px = (float(x) + (float(sx) + 0.5f) / kSamples - cx) / rx;
          const float py = (float(y) + (float(sy) + 0.5f) / kSamples - cy) / ry;
          hits += Inside(outline, px, py) ? 1 : 0;
        }
      if (!hits) continue;
      uint32_t& pixel = picture->argb[size_t(y) * picture->width + size_t(x)];
      pixel = CoverOver(pixel, argb, float(hits) / float(kSamples * kSamples));
    }
}

}  // namespace XK::TexturePack
