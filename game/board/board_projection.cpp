#include "game/board/board_projection.h"

#include <cmath>

namespace {

// Clip w of the nearest point still treated as in front of the camera.
constexpr float kNearestW = 1e-4f;

} // namespace

bool ProjectBoardPoint(const XK::xkM44& m, const XK::xkV3& p, float width, float height, XK::xkV2* out)
{
  *out = {0.0f, 0.0f};
  const float cx = p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0];
  const float cy = p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1];
  const float cw = p.x * m.m[0][3] + p.y * m.m[1][3] + p.z * m.m[2][3] + m.m[3][3];
  if (!(cw > kNearestW) || !std::isfinite(cx) || !std::isfinite(cy))
    return false;
  *out = {width * 0.5f * (1.0f + cx / cw), height * 0.5f * (1.0f - cy / cw)};
  return true;
}
