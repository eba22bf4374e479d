/*
 * Plays one recorded throw of a die using two copies of its scene, one rolling and one sliding,
 * each with a face lump under its pivot. Throw links the rolling copy into the tree and turns its
 * face to the rolled value, Update then moves the sound position and drops trail marks, StartSlide
 * swaps the sliding copy in at the same place, and Hide unlinks both. Whether rollCopy has a
 * parent is the state that gates Update and StartSlide, so both do nothing before Throw or after
 * the swap.
 */
#include "game/board/gfx_dice.h"

#include <cmath>

#include "engine/maths/matrix.h"
#include "engine/physics/rb2.h"
#include "engine/scene/lump.h"
#include "engine/sound/sound.h"
#include "game/sound/game_sound.h"
#include "game/board/dice_results.h"
#include "game/board/dice_trail.h"

namespace {

// A trail mark every half unit of the table the die crosses.
constexpr float kTrailSpacing = 0.5f;
// The face lump stands this much above the recorded pivot; marks lie just above the table.
constexpr float kFaceLift = 0.08f;
constexpr float kTrailLift = 0.01f;

// Falls back to the copy itself, so a model without the node still has a pivot to hang the face
// under.
XK::Lump* PivotOf(XK::Lump* copy)
{
  XK::Lump* pivot = XK::Lump_FindByName(copy, "dice-node_PIVOT");
  return pivot ? pivot : copy;
}

XK::Lump* NewFace(XK::Lump* pivot)
{
  auto* face = new XK::Lump(XK::XK_LUMP_TYPE_MODEL, "Rotated");
  face->flags |= XK::XK_LUMP_FLAG_NO_PICK;
  XK::Lump_AttachToParent(face, pivot);
  return face;
}

void StartPlayback(xkRB2Instance* playback, uint32_t extraFlags)
{
  if (!playback)
    return;
  xk_RB2_SetInstanceTime(playback, 0.0f);
  xk_RB2_SetInstanceSpeed(playback, 1.0f);
  // Cleared along with the rewind so that an instance that has already stopped can play again on
  // the next throw.
  xk_RB2_ClearInstanceFlags(playback, XK::RB2_STOPPED);
  if (extraFlags)
    xk_RB2_SetInstanceFlags(playback, extraFlags);
}

} // namespace

XK::LumpObject* xk_Dice_ModelOf(const XK::Lump* scene)
{
  auto* root = const_cast<XK::Lump*>(scene);
  for (XK::Lump* lump = root; lump; lump = XK::Lump_NextInTree(lump, root))
    if (lump->object && (lump->type == XK::XK_LUMP_TYPE_MODEL || lump->type == XK::XK_LUMP_TYPE_SKINNED_MODEL))
      return lump->object;
  return nullptr;
}

// Values adding up to seven are opposite turns or half a turn apart: 2 is -90 about Z and 5 is
// +90. A 1, or a value outside 1 to 6, leaves the face unturned.
void xk_Dice_FaceRotation(int value, XK::xkM34* out)
{
  switch (value) {
  case 2: XK::xk_M34_SetRotationZ(out, -90.0f); break;
  case 3: XK::xk_M34_SetRotationX(out, 90.0f); break;
  case 4: XK::xk_M34_SetRotationX(out, -90.0f); break;
  case 5: XK::xk_M34_SetRotationZ(out, 90.0f); break;
  case 6: XK::xk_M34_SetRotationX(out, 180.0f); break;
  default: XK::xk_M34_SetIdentity(out); break;
  }
}

CGFX_Die::CGFX_Die(int recordingIndex, xkRB2Anim* rollAnim, const XK::Lump* rollModel, xkRB2Anim* slideAnim,
                   const XK::Lump* slideModel)
    : recording(recordingIndex)
{
  // A missing model gets an empty lump, so the later methods can use both copies without null
  // checks.
  rollCopy = rollModel ? new XK::Lump(*rollModel) : new XK::Lump(XK::XK_LUMP_TYPE_NULL, "roll");
  slideCopy = slideModel ? new XK::Lump(*slideModel) : new XK::Lump(XK::XK_LUMP_TYPE_NULL, "slide");
  rollPivot = PivotOf(rollCopy);
  slidePivot = PivotOf(slideCopy);
  rollFace = NewFace(rollPivot);
  slideFace = NewFace(slidePivot);
  if (rollAnim) {
    rollPlayback = xk_RB2_CreateInstance(rollAnim, rollCopy);
    xk_RB2_SetInstanceFlags(rollPlayback, XK::RB2_PLAY_ONCE);
    rollLength = rollAnim->duration;
  }
  if (slideAnim) {
    slidePlayback = xk_RB2_CreateInstance(slideAnim, slideCopy);
    xk_RB2_SetInstanceFlags(slidePlayback, XK::RB2_PLAY_ONCE);
  }
  if (rollPlayback)
    xk_RB2_SetInstanceTime(rollPlayback, 0.0f);
  // Kept relative to rollCopy, so that Throw and Update can carry it through rollCopy->local to
  // find where this throw began.
  XK::xkM34 start;
  XK::Lump_GetRelativeMatrix(&start, rollPivot, rollCopy);
  pivotStart = start.t;
}

CGFX_Die::~CGFX_Die()
{
  // The playbacks were created on the copies, so they are freed before the copies are deleted.
  if (rollPlayback)
    xk_RB2_FreeInstance(rollPlayback);
  if (slidePlayback)
    xk_RB2_FreeInstance(slidePlayback);
  delete deathCopy;
  delete rollCopy;
  delete slideCopy;
}

bool CGFX_Die::IsOnTable() const { return rollCopy->parent != nullptr; }

void CGFX_Die::Throw(XK::Lump* diceRoot, const XK::Lump* model, const XK::xkM34& placement, const XK::xkV3& offset,
                     int value, const std::vector<XK::Lump*>* trailList, XK::SoundData* const* sounds)
{
  soundPosition = soundStart;
  if (sounds && sounds[recording])
    if (XK::CSound* sound = XK::CSound::Instance())
      sound->PlayOneShotWithParams(sounds[recording], &soundPosition);
  // Only the pointer is kept: the list must outlive every Update of this roll.
  trails = trailList;
  rollCopy->local = placement;
  rollCopy->local.t = {placement.t.x + offset.x, placement.t.y + offset.y, placement.t.z + offset.z};
  throwPosition = rollCopy->local.t;
  XK::Lump_AttachToParent(rollCopy, diceRoot);
  StartPlayback(rollPlayback, 0);
  XK::LumpObject* object = xk_Dice_ModelOf(model);
  XK::Lump_SetObject(rollFace, object);
  XK::Lump_SetObject(slideFace, object);
  xk_Dice_FaceRotation(value, &rollFace->local);
  rollFace->local.t.y += kFaceLift;
  XK::xk_M34_TransformPoint(&lastPivot, pivotStart, rollCopy->local);
  trailDistance = 0.0f;
}

void CGFX_Die::Update(XK::Lump* diceRoot, XK::Lump* trailRoot)
{
  if (!IsOnTable())
    return;
  // Share of the roll played, at most 1. At a quarter of rollLength the sound sits at 0.25 of the
  // end plus 0.75 of the start; without a playback it goes straight to the end.
  const float f = rollPlayback && rollLength > 0.0f ? std::fmin(xk_RB2_GetInstanceTime(rollPlayback) / rollLength, 1.0f) : 1.0f;
  soundPosition = {soundEnd.x * f + soundStart.x * (1.0f - f), soundEnd.y * f + soundStart.y * (1.0f - f),
                   soundEnd.z * f + soundStart.z * (1.0f - f)};
  XK::xkM34 relative;
  XK::Lump_GetRelativeMatrix(&relative, rollFace, diceRoot);
  const XK::xkV3 p = relative.t;
  // Measured in x and z only, so bouncing adds nothing. Steps of 0.2 reach 0.6 on the third call,
  // which places one mark; the count then restarts at 0 and the extra 0.1 is dropped.
  trailDistance += std::sqrt((lastPivot.x - p.x) * (lastPivot.x - p.x) + (lastPivot.z - p.z) * (lastPivot.z - p.z));
  if (trailDistance > kTrailSpacing) {
    // Along the last step, unless that points back towards where the throw began.
    XK::xkV3 d = {p.x - lastPivot.x, p.y - lastPivot.y, p.z - lastPivot.z};
    XK::xkV3 s;
    XK::xk_M34_TransformPoint(&s, pivotStart, rollCopy->local);
    // With the start at x = 0, the die at 1 and the last pivot at 1.3, the product is -0.3, so the
    // mark points from the start to the die instead.
    if ((p.x - s.x) * d.x + (p.y - s.y) * d.y + (p.z - s.z) * d.z < 0.0f)
      d = {p.x - s.x, p.y - s.y, p.z - s.z};
    d.y = 0.0f;
    if (trails && !trails->empty() && (d.x != 0.0f || d.z != 0.0f)) {
      XK::xkM34 along;
      XK::xk_M34_LookAlong(&along, {0.0f, 1.0f, 0.0f}, d, true);
      // Takes the throw's height, not the die's, so marks stay level while the die bounces. The
      // position is relative to diceRoot, so a separate trailRoot must share its space.
      along.t = {p.x, throwPosition.y, p.z};
      const XK::Lump* model = (*trails)[size_t(xk_Board_PresentationRandom(0, int(trails->size()) - 1))];
      if (model) {
        auto* mark = new XK::Lump(*model);
        XK::xkM34 placed;
        XK::xk_M34_Mul(&placed, mark->local, along);
        mark->local = placed;
        mark->local.t.y += kTrailLift;
        XK::Lump_AttachToParent(mark, trailRoot ? trailRoot : diceRoot);
        CGFX_DiceTrail::Add(mark);
      }
    }
    trailDistance = 0.0f;
  }
  lastPivot = p;
}

void CGFX_Die::StartSlide()
{
  if (!IsOnTable())
    return;
  XK::Lump_SetObject(slideFace, rollFace->object);
  // Placement, parent and face turn are all taken from the rolling copy, so the same value shows
  // at the same spot. The parent must be read before rollCopy is unlinked below.
  slideCopy->local = rollCopy->local;
  XK::Lump_AttachToParent(slideCopy, rollCopy->parent);
  slideFace->local = rollFace->local;
  StartPlayback(slidePlayback, XK::RB2_UNLINK_AT_END);
  XK::Lump_Unlink(rollCopy);
}

void CGFX_Die::Hide()
{
  XK::Lump_Unlink(rollCopy);
  XK::Lump_Unlink(slideCopy);
  delete deathCopy;
  // Cleared so that neither a second Hide nor the destructor deletes it again.
  deathCopy = nullptr;
  special = false;
}
