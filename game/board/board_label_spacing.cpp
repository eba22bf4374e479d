#include "game/board/board_label_spacing.h"

#include <algorithm>
#include <cmath>

namespace {

// Each round halves what overlap a bound (the shift, the screen's edge) left between two
// labels; twelve leave a four-thousandth of it. A round that moves nothing ends the work early.
constexpr int kRounds = 12;
// Anchors closer than this (pixels) are taken as one point: their line has no direction.
constexpr float kSamePoint = 1.0e-3f;

// Keeps a label within its most shift of its anchor and no further out of the screen than its
// anchor lies (a label half off the screen at its anchor may stay so, but is not pushed out).
void Bound(CLabelPlace* label, const CLabelSpacing& spacing)
{
  const float sx = label->at.x - label->anchor.x, sy = label->at.y - label->anchor.y;
  const float shift = std::sqrt(sx * sx + sy * sy);
  if (shift > spacing.mostShift) {
    const float keep = spacing.mostShift / shift;
    label->at.x = label->anchor.x + sx * keep;
    label->at.y = label->anchor.y + sy * keep;
  }
  const float half = label->half;
  const auto within = [half](float at, float anchor, float extent) {
    if (extent <= 0.0f)
      return at;
    return std::clamp(at, std::min(anchor, half), std::max(anchor, extent - half));
  };
  label->at.x = within(label->at.x, label->anchor.x, spacing.width);
  label->at.y = within(label->at.y, label->anchor.y, spacing.height);
}

// How far apart two points lie along the longer axis.
float Reach(const XK::xkV2& a, const XK::xkV2& b) { return std::max(std::fabs(b.x - a.x), std::fabs(b.y - a.y)); }

} // namespace

void xk_Board_FitLabels(CLabelPlace* labels, size_t count, float leastHalf, float gap)
{
  for (size_t i = 0; i < count; ++i) {
    float room = labels[i].half;
    for (size_t j = 0; j < count; ++j)
      if (j != i)
        room = std::min(room, 0.5f * Reach(labels[i].anchor, labels[j].anchor) - gap);
    labels[i].half = std::max(room, std::min(leastHalf, labels[i].half));
  }
}

float xk_Board_RoomToGrow(const CLabelPlace* labels, size_t count, size_t index, float wanted, float gap)
{
  float room = wanted;
  for (size_t j = 0; j < count; ++j)
    if (j != index)
      room = std::min(room, Reach(labels[index].at, labels[j].at) - labels[j].half - gap);
  return std::max(room, labels[index].half);
}

void xk_Board_SeparateLabels(CLabelPlace* labels, size_t count, const CLabelSpacing& spacing)
{
  for (size_t i = 0; i < count; ++i)
    labels[i].at = labels[i].anchor;
  if (count < 2 || spacing.mostShift <= 0.0f)
    return;
  for (int round = 0; round < kRounds; ++round) {
    bool moved = false;
    for (size_t i = 0; i < count; ++i) {
      for (size_t j = i + 1; j < count; ++j) {
        XK::xkV2& a = labels[i].at;
        XK::xkV2& b = labels[j].at;
        const float side = labels[i].half + labels[j].half;
        const float reach = std::max(std::fabs(b.x - a.x), std::fabs(b.y - a.y));
        if (reach >= side)
          continue;
        // Two labels part along the line between their anchors, not their current places: that
        // line keeps its direction while the camera pans and zooms, so a crowd of labels never
        // flips a label from one side of its neighbour to the other.
        float ux = labels[j].anchor.x - labels[i].anchor.x, uy = labels[j].anchor.y - labels[i].anchor.y;
        const float length = std::sqrt(ux * ux + uy * uy);
        if (length < kSamePoint) {
          ux = 1.0f;
          uy = 0.0f;
        } else {
          ux /= length;
          uy /= length;
        }
        // Each takes half the way that would part two labels lying on that line.
        const float share = 0.5f * (side - reach) / std::max(std::fabs(ux), std::fabs(uy));
        a.x -= ux * share;
        a.y -= uy * share;
        b.x += ux * share;
        b.y += uy * share;
        moved = true;
      }
    }
    if (!moved)
      return;
    for (size_t i = 0; i < count; ++i)
      Bound(&labels[i], spacing);
  }
}
