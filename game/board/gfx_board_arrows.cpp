// The attack and move arrows: laid out between two end points and turned to point along them.

#include "game/board/gfx_board.h"

#include <cmath>

#include "engine/maths/matrix.h"
#include "engine/render/viewport.h"
#include "engine/scene/lump.h"
#include "game/state/application.h"
#include "game/board/gfx.h"
#include "game/board/gfx_board_local.h"
#include "game/rules/game.h"
#include "game/rules/game_session.h"
#include "game/rules/in_game_player.h"
#include "game/rules/turn_state.h"

namespace {

constexpr float kRadiansToDegrees = 57.29578f;
// Gap left between the source point and the arrow's near end; the gap at the far end is passed in
// by the caller.
constexpr float kStartClearance = 0.15f;
// Length of the head at scale 1, to which the layout relates its scales; the tail's length below
// serves the same way.
constexpr float kHeadLength = 0.44f;
constexpr float kTailLength = 0.44f;
// Points closer than this give no usable direction, and the division by their distance is avoided.
constexpr float kMinimumEndDistance = 1e-4f;

// acos with its argument held inside [-1, 1]: rounding can push a unit dot product past 1.
float AngleDegrees(float cosine)
{
  return std::acos(cosine > 1.0f ? 1.0f : cosine < -1.0f ? -1.0f : cosine) * kRadiansToDegrees;
}

XK::xkV3 EndPoint(const XK::Lump* lump)
{
  XK::xkM34 toWorld;
  XK::Lump_GetRelativeMatrix(&toWorld, lump, nullptr);
  return toWorld.t;
}

// Walks up the parents, so root counts as part of its own subtree. A null lump or a null root
// gives false.
bool IsInSubtree(const XK::Lump* lump, const XK::Lump* root)
{
  for (; lump; lump = lump->parent) {
    if (lump == root)
      return true;
  }
  return false;
}

// Only x is scaled, so the arrow changes in length but not in thickness. A model lacking the part
// is passed over.
void SetScaleX(XK::Lump* lump, float scaleX, float offsetX)
{
  if (!lump)
    return;
  XK::xk_M34_SetScale(&lump->local, scaleX, 1.0f, 1.0f);
  lump->local.t = {offsetX, 0.0f, 0.0f};
}

} // namespace

// Works out angle, part scales and offset without touching the scene. The offset equals the start
// gap plus the scaled tail, which is where tail and head meet.
CArrowLayout xk_Board_LayOutArrow(const XK::xkV3& from, const XK::xkV3& to, float endClearance)
{
  CArrowLayout layout;
  const XK::xkV3 d{from.x - to.x, from.y - to.y, from.z - to.z};
  const float distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  // Written as a negated comparison so that a NaN distance is rejected too.
  if (!(distance >= kMinimumEndDistance))
    return layout;
  layout.valid = true;
  layout.angle = AngleDegrees(d.z / distance);
  // acos gives 0 to 180 degrees, so the side comes from x. From (1, 0, 0) to the origin the cosine
  // is 0 and the angle becomes -90.
  if (from.x > to.x)
    layout.angle = -layout.angle;
  layout.length = std::fmax(distance - kStartClearance - endClearance, 0.0f);
  // Too short for both parts at full size, so they shrink alike. A distance of 0.64 with an end
  // gap of 0.05 leaves 0.44: both scales are 0.5 and the offset is 0.22 + 0.15 = 0.37.
  if (layout.length < kHeadLength + kTailLength) {
    layout.headScaleX = layout.tailScaleX = layout.length / (kHeadLength + kTailLength);
    layout.offsetX = layout.length / 2.0f + kStartClearance;
  } else {
    // The head keeps its size and the tail takes the rest. A length of 1.8 leaves 1.36 for the
    // tail, a scale of about 3.09.
    const float extra = layout.length - kHeadLength;
    layout.tailScaleX = extra / kTailLength;
    layout.offsetX = kStartClearance + extra;
  }
  return layout;
}

// Finds the lump's own turn about Y by sending +z through the inverse matrix and flattening the
// result. PlaceArrowAlong subtracts it, because the arrow becomes a child of that lump and would
// otherwise be turned twice. An axis left vertical counts as no turn.
float xk_Board_OwnTurn(const XK::xkM34& local)
{
  XK::xkM34 inverse;
  XK::xk_M34_Invert(&inverse, local);
  XK::xkV3 v;
  XK::xk_M34_RotateVector(&v, {0.0f, 0.0f, 1.0f}, inverse);
  v.y = 0.0f;
  const float length = std::sqrt(v.x * v.x + v.z * v.z);
  if (!(length >= kMinimumEndDistance))
    return 0.0f;
  const float own = -AngleDegrees(v.z / length);
  return v.x < 0.0f ? -own : own;
}

void CGFX_Board::PlaceArrowAlong(XK::Lump* arrow, XK::Lump* from, const XK::xkV3& fromPoint, const XK::xkV3& toPoint,
                                 float endClearance)
{
  // Where the map wraps the arrow takes the short way, to the target's copy across the edge.
  XK::xkV3 to = toPoint;
  to.x += WrapShift(fromPoint.x, to.x);
  const CArrowLayout layout = xk_Board_LayOutArrow(fromPoint, to, endClearance);
  // Points too close together leave the arrow exactly as it was, including its parent.
  if (!arrow || !layout.valid)
    return;
  SetScaleX(XK::Lump_FindByName(arrow, "head"), layout.headScaleX, layout.offsetX);
  SetScaleX(XK::Lump_FindByName(arrow, "tail"), layout.tailScaleX, layout.offsetX);
  // A turn by t about Y carries +x to (cos t, 0, -sin t): the layout angle is measured the other
  // way round, so it enters negated.
  XK::xk_M34_SetRotationY(&arrow->local, 90.0f - layout.angle - xk_Board_OwnTurn(from->local));
  // The arrow starts at its parent's origin; the gap before it comes from the offset of its parts.
  arrow->local.t = {0.0f, 0.0f, 0.0f};
  XK::Lump_AttachToParent(arrow, from);
}

// Points the arrow at the spot on the map under the pointer, or at the lump to if the pick finds
// nothing.
void CGFX_Board::PlaceArrow(XK::Lump* from, XK::Lump* to, int index)
{
  if (!from || !to || index < 0 || index >= 8)
    return;
  const XK::xkV3 fromPoint = EndPoint(from);
  XK::xkV3 toPoint = EndPoint(to);
  XK::Viewport* viewport = GetViewport();
  XK::PickRay ray;
  if (viewport && mapModel && XK::xk_Viewport_PickRay(viewport, pointerPosition.x, pointerPosition.y, &ray)) {
    if (background)
      XK::Lump_ClearFlagsOnTree(background, XK::XK_LUMP_FLAG_NO_PICK);
    float distance = 0.0f;
    XK::Lump* hit = nullptr;
    const bool picked = XK::xk_Viewport_Pick(viewport, pointerPosition.x, pointerPosition.y, 0, mapModel, &distance, &hit);
    // The flag has to go back on after the pick, or the background would answer later picks as
    // well.
    if (background)
      XK::Lump_SetFlagsOnTree(background, XK::XK_LUMP_FLAG_NO_PICK);
    const XK::xkV3& dir = ray.direction;
    const float length = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
    if (picked && length > 0.0f) {
      // The direction is normalised because distance is measured along the ray. Only x and z are
      // replaced, so the end keeps the height of the target lump.
      toPoint.x = ray.origin.x + dir.x / length * distance;
      toPoint.z = ray.origin.z + dir.z / length * distance;
    }
  }
  PlaceArrowAlong(attackArrows[index], from, fromPoint, toPoint, 0.05f);
}

void CGFX_Board::PlaceTurnArrow(XK::Lump* from, XK::Lump* to, int index)
{
  if (!targetConfirmed)
    dragArmed = false;
  const CInGamePlayer* player = CurrentPlayer();
  const int state = player ? player->GetTurnState() : TURNSTATE_NONE;
  const bool human = player && (player->GetPlayerType() == PLAYERTYPE_LOCAL_HUMAN ||
                                player->GetPlayerType() == PLAYERTYPE_REMOTE_HUMAN);
  // While a human's confirmed attack is framed, the first reachable country replaces the target
  // passed in.
  if (targetConfirmed && GetCameraState() == kCameraStateFraming && human && !BoardIsMoveState(state) && !reachableCountries.empty() &&
      reachableCountries.front())
    to = reachableCountries.front()->lump;
  if (arrowsHidden || !from || !to || from == to)
    return;
  // With a country highlighted, the arrow is placed only if its target belongs to that country.
  if (highlightedLump && !IsInSubtree(to, highlightedLump))
    return;
  if (index < 0 || index >= 8)
    return;
  // Move states share one arrow, while attacks have one per index.
  XK::Lump* arrow = BoardIsMoveState(state) ? moveArrow : attackArrows[index];
  PlaceArrowAlong(arrow, from, EndPoint(from), EndPoint(to), 0.25f);
}
