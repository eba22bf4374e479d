/*
 * Turns the clip, frame and blend settings of a skinned lump into a model-space pose, and that
 * pose into skinning transforms. xk_SkinnedLump_UpdatePose drives the work while the pose is
 * marked out of date: a clip evaluation writes rotations and the root position, the hierarchy walk
 * derives the other positions from them, an optional second clip is mixed in, and the inverse bind
 * poses give the skinning. Bones find their clip tracks through a table, so a clip made for
 * another skeleton can drive this one. The scratch buffers are shared, so their contents last only
 * until the next evaluation.
 */
#include <algorithm>
#include <iterator>
#include <cfloat>

#include "engine/maths/box.h"
#include "engine/maths/matrix.h"
#include "engine/maths/quat.h"
#include "engine/maths/queries.h"
#include "engine/maths/vector.h"
#include "engine/scene/lump.h"
#include "engine/scene/model/model.h"
#include "engine/scene/model/skeleton.h"
#include "engine/scene/model/skeleton_registry.h"
#include "engine/scene/model/skinned_model.h"

namespace XK {

void xk_ModelSkeleton_Free(ModelSkeleton* skeleton) { delete skeleton; }

bool xk_ModelSkeleton_Validate(const ModelSkeleton& s) {
  const int n = int(s.bones.size());
  // boneCount must match the array because the walk uses it as its step bound. An empty skeleton
  // fails too, as no root index is in range.
  if (n > XK_SKELETON_MAX_BONES || s.boneCount != n || s.rootBone < 0 || s.rootBone >= n) return false;
  auto valid = [n](int8_t i) { return i == -1 || (i >= 0 && i < n); };
  for (const SkeletonBone& b : s.bones) {
    if (!valid(b.parent) || !valid(b.firstChild) || !valid(b.nextSibling)) return false;
  }
  // Every bone reached at most once from the root, each through the child list of the bone its
  // parent link names: the pose walk climbs back up by those parent links.
  std::vector<uint8_t> seen(size_t(n), 0);
  // The root counts as seen from the start, so a child link back to it fails. A sibling loop such
  // as 1, 2, 1 fails when bone 1 turns up again.
  seen[size_t(s.rootBone)] = 1;
  std::vector<int> stack{s.rootBone};
  while (!stack.empty()) {
    const int parent = stack.back();
    stack.pop_back();
    for (int c = s.bones[size_t(parent)].firstChild; c >= 0; c = s.bones[size_t(c)].nextSibling) {
      if (seen[size_t(c)] || s.bones[size_t(c)].parent != parent) return false;
      seen[size_t(c)] = 1;
      stack.push_back(c);
    }
  }
  return true;
}

namespace {

const ModelSkeleton* SkeletonOf(const Model* model) { return model && model->geometry ? model->geometry->skeleton : nullptr; }

// Pose evaluation runs on the main thread only, so its scratch is shared and kept between calls.
std::vector<uint8_t> g_ownTracks;
std::vector<xkV3> g_translations;
std::vector<xkQuatPos> g_blendPose;

// Whether the clip was made for this skeleton: track b drives bone b.
bool MadeFor(const ModelSkeleton& s, const AnimationClip& clip) {
  return clip.layoutId == XK_CLIP_OWN_LAYOUT || clip.layoutId == s.layoutId;
}

// The clip track driving each bone (0xFF: none).
const std::vector<uint8_t>& Tracks(const ModelSkeleton& s, const AnimationClip& clip) {
  if (MadeFor(s, clip)) {
    g_ownTracks.resize(size_t(s.boneCount));
    for (size_t b = 0; b < g_ownTracks.size(); ++b) g_ownTracks[b] = uint8_t(b);
    return g_ownTracks;
  }
  return xk_VertexLayout_GetRemap(s.layoutId, clip.layoutId);
}

// Each bone's translation from its parent: the clip's (remapped) or the bind one.
const std::vector<xkV3>& Translations(const ModelSkeleton& s, const AnimationClip& clip,
                                      const std::vector<uint8_t>& tracks, int frame) {
  std::vector<xkV3>& out = g_translations;
  // Starting from the bind offsets lets a bone without a usable track keep its own. With per-frame
  // translations and 20 tracks, track 5 of frame 2 reads entry 2 * 20 + 5 = 45; without the flag
  // it reads entry 5 at any frame.
  out.assign(s.bindTranslations.begin(), s.bindTranslations.end());
  if (clip.translations.empty()) return out;
  const size_t base = (clip.flags & XK_CLIP_TRANSLATION_PER_FRAME) ? size_t(frame) * size_t(clip.tracks) : 0;
  for (size_t b = 0; b < out.size() && b < tracks.size(); ++b) {
    if (tracks[b] < clip.tracks && base + tracks[b] < clip.translations.size()) out[b] = clip.translations[base + tracks[b]];
  }
  return out;
}

// Null means that no rotation drives the bone, and the callers then leave the one already in the
// pose.
const xkQuat* Rotation(const AnimationClip& clip, int frame, uint8_t track) {
  if (track >= clip.tracks) return nullptr;
  const size_t at = size_t(frame) * size_t(clip.tracks) + track;
  return at < clip.rotations.size() ? &clip.rotations[at] : nullptr;
}

bool FrameValid(const AnimationClip* clip, int frame) {
  return clip && clip->frameCount > 0 && frame >= 0 && frame < clip->frameCount && size_t(frame) < clip->root.size();
}

// The frame wraps, so frame 12 of a 10-frame clip is frame 2. frameCount must be above zero on
// entry, because the remainder divides by it. A frame still negative after the wrap leaves the
// pose untouched.
void EvaluateClipFrame(Lump* lump, const ModelSkeleton& s, const AnimationClip& clip, int frame,
                       std::vector<xkQuatPos>* pose, uint32_t overrideMask) {
  frame %= clip.frameCount;
  if (!FrameValid(&clip, frame)) return;
  const std::vector<uint8_t>& tracks = Tracks(s, clip);
  (*pose)[size_t(s.rootBone)].t = clip.root[size_t(frame)];
  const std::vector<xkV3>& translations = Translations(s, clip, tracks, frame);
  const size_t first = size_t(frame) * size_t(clip.tracks);
  if (MadeFor(s, clip) && first + size_t(clip.tracks) <= clip.rotations.size()) {
    xk_Pose_WalkHierarchyCopy(lump, s, pose, &clip.rotations[first], clip.tracks, translations, overrideMask);
    return;
  }
  for (size_t b = 0; b < pose->size() && b < tracks.size(); ++b) {
    if (const xkQuat* q = Rotation(clip, frame, tracks[b])) (*pose)[b].q = *q;
  }
  xk_Pose_WalkHierarchy(lump, s, pose, translations, overrideMask);
}

// Poses a point between frame and frame + 1. Nothing wraps here: the last frame has no successor,
// so the pose keeps what it held.
void EvaluateInterpolated(Lump* lump, Model* model, const AnimationClip* clip, int frame, float t,
                          std::vector<xkQuatPos>* pose, bool linear) {
  const ModelSkeleton* s = SkeletonOf(model);
  SkinnedModel* skinned = xk_SkinnedModel_FromLump(lump);
  if (!s || !clip || frame + 1 >= clip->frameCount || !FrameValid(clip, frame + 1)) return;
  const std::vector<uint8_t>& tracks = Tracks(*s, *clip);
  for (size_t b = 0; b < pose->size() && b < tracks.size(); ++b) {
    const xkQuat* a = Rotation(*clip, frame, tracks[b]);
    const xkQuat* c = Rotation(*clip, frame + 1, tracks[b]);
    if (!a || !c) continue;
    if (linear) {
      xk_Quat_Nlerp(&(*pose)[b].q, *a, *c, t);
    } else {
      xk_Quat_Slerp(&(*pose)[b].q, *a, *c, t, 0);
    }
  }
  // With t = 0.25, root coordinates 4 and 8 give 0.75 * 4 + 0.25 * 8 = 5. The bone offsets are not
  // mixed; they come from the earlier frame.
  const xkV3& r0 = clip->root[size_t(frame)];
  const xkV3& r1 = clip->root[size_t(frame + 1)];
  (*pose)[size_t(s->rootBone)].t = {(1 - t) * r0.x + t * r1.x, (1 - t) * r0.y + t * r1.y, (1 - t) * r0.z + t * r1.z};
  xk_Pose_WalkHierarchy(lump, *s, pose, Translations(*s, *clip, tracks, frame),
                        skinned ? skinned->overrideMask : 0);
}

} // namespace

// The walk calls this once the bone has its position. The bone must not be the root, since its
// parent link is used as an index.
bool xk_Pose_ApplyAttachment(Lump* lump, const ModelSkeleton& s, std::vector<xkQuatPos>* pose, int bone) {
  const SkinnedModel* skinned = xk_SkinnedModel_FromLump(lump);
  const int slot = s.bones[size_t(bone)].slot;
  if (!skinned || !(skinned->poseFlags & XK_POSE_ATTACHMENTS) || !lump->dynObject || slot < 0 ||
      slot >= int(std::size(skinned->attachments))) {
    return false;
  }
  const Lump* attached = skinned->attachments[slot];
  if (!attached || !(attached->flags & XK_LUMP_FLAG_ACTIVE)) return false;
  // A child's local matrix is already in model space; any other lump is brought there from the
  // world unless it lives in world space itself.
  const bool child = attached->parent == lump;
  const xkM34& placed = child ? attached->local : attached->world;
  xkQuatPos target;
  xk_M34_ToQuatPos(&target, placed);
  if (!child && !(attached->flags & XK_LUMP_FLAG_WORLD_SPACE)) {
    xkQuatPos model, inverse;
    xk_M34_ToQuatPos(&model, lump->world);
    xk_QuatPos_Invert(&inverse, model);
    xk_QuatPos_Mul(&target, target, inverse);
  }
  // The parent turns about its own position so that the bone, at its unchanged distance, lies on
  // the line to the attached lump; the bone then takes the lump's rotation.
  xkQuatPos& parent = (*pose)[size_t(s.bones[size_t(bone)].parent)];
  xkQuatPos& here = (*pose)[size_t(bone)];
  xkV3 now, wanted;
  xk_V3_SubtractInto(&now, here.t, parent.t);
  xk_V3_SubtractInto(&wanted, target.t, parent.t);
  // The length is taken before the turn and restored after it: a bone 2 units from its parent,
  // with the lump 5 units off, ends 2 units along that line. If either vector is zero there is no
  // direction to turn to, and only the rotation is taken over.
  const float length = xk_V3_Length(now);
  if (length > 0.0f && xk_V3_Length(wanted) > 0.0f) {
    xkM33 turn;
    xk_M33_RotationBetween(&turn, now, wanted);
    xkQuat q;
    xk_M33_ToQuat(&q, turn);
    xk_Quat_LeftMul(&parent.q, q);
    xk_V3_Normalise(&wanted);
    xk_V3_Scale(&wanted, length);
    xk_V3_AddInto(&here.t, parent.t, wanted);
  }
  here.q = target.q;
  return true;
}

// Goes depth first, so a parent is placed before its children read it. Rotations are already in
// model space: the parent's turns the child's offset but is not multiplied into the child's
// rotation. The root is not visited, so its position and the rotations must be in the pose
// beforehand.
void xk_Pose_WalkHierarchy(Lump* lump, const ModelSkeleton& s, std::vector<xkQuatPos>* pose,
                           const std::vector<xkV3>& translations, uint32_t overrideMask) {
  const SkinnedModel* skinned = xk_SkinnedModel_FromLump(lump);
  const SkeletonBone& root = s.bones[size_t(s.rootBone)];
  int b = root.firstChild;
  // A validated skeleton visits each bone once; the step bound keeps a damaged one finite.
  for (int steps = 0; b >= 0 && steps < s.boneCount; ++steps) {
    const SkeletonBone& bone = s.bones[size_t(b)];
    xkQuatPos& here = (*pose)[size_t(b)];
    const xkQuatPos& parent = (*pose)[size_t(bone.parent)];
    xkV3 offset;
    xk_Quat_RotateVector(&offset, translations[size_t(b)], parent.q);
    xk_V3_AddInto(&here.t, parent.t, offset);
    // Bit b selects bone b: 0x6 turns bones 1 and 2, and bones from 32 up cannot be selected. The
    // turn multiplies what the pose holds, so a second walk with the same mask would apply it
    // twice.
    if (skinned && b < 32 && (overrideMask >> b & 1)) {
      xk_Quat_LeftMul(&here.q, skinned->overrideRotation);
    }
    // A bone that follows an attached lump ends its branch: its children stay as they were.
    const bool follows = xk_Pose_ApplyAttachment(lump, s, pose, b);
    if (bone.firstChild >= 0 && !follows) {
      b = bone.firstChild;
      continue;
    }
    // With no child to enter, climb to the nearest bone that has a next sibling. Reaching the root
    // means the tree is done, and -1 ends the loop.
    int up = b;
    while (up >= 0 && up != s.rootBone && s.bones[size_t(up)].nextSibling < 0) up = s.bones[size_t(up)].parent;
    b = (up >= 0 && up != s.rootBone) ? s.bones[size_t(up)].nextSibling : -1;
  }
}

void xk_Pose_WalkHierarchyCopy(Lump* lump, const ModelSkeleton& s, std::vector<xkQuatPos>* pose,
                               const xkQuat* rotations, int count, const std::vector<xkV3>& translations,
                               uint32_t overrideMask) {
  for (size_t b = 0; b < pose->size() && b < size_t(count); ++b) (*pose)[b].q = rotations[b];
  xk_Pose_WalkHierarchy(lump, s, pose, translations, overrideMask);
}

void xk_Pose_EvaluateFrame(Lump* lump, Model* model, int frame, std::vector<xkQuatPos>* pose) {
  SkinnedModel* skinned = xk_SkinnedModel_FromLump(lump);
  const ModelSkeleton* s = SkeletonOf(model);
  if (!skinned || !s || !skinned->clip || skinned->clip->frameCount <= 0) return;
  EvaluateClipFrame(lump, *s, *skinned->clip, frame, pose, skinned->overrideMask);
}

void xk_Pose_EvaluateNlerp(Lump* lump, Model* model, const AnimationClip* clip, int frame, float fraction,
                           std::vector<xkQuatPos>* pose) {
  EvaluateInterpolated(lump, model, clip, frame, fraction, pose, true);
}

void xk_Pose_EvaluateSlerp(Lump* lump, Model* model, const AnimationClip* clip, int frame, float fraction,
                           std::vector<xkQuatPos>* pose) {
  EvaluateInterpolated(lump, model, clip, frame, fraction, pose, false);
}

// Mixes a second clip into an evaluated pose: factor 0 favours the pose, 1 the clip. Both walks
// get an empty override mask, because the pose already carries the override from its own
// evaluation.
void xk_Pose_Blend(Lump* lump, Model* model, const AnimationClip* clip, int frame, float factor,
                   std::vector<xkQuatPos>* pose) {
  SkinnedModel* skinned = xk_SkinnedModel_FromLump(lump);
  const ModelSkeleton* s = SkeletonOf(model);
  if (!s || !clip || clip->frameCount <= 0) return;
  std::vector<xkQuatPos>& scratch = g_blendPose;
  // The copy gives a bone without a track in this clip the same starting rotation on both sides of
  // the mix.
  scratch.assign(pose->begin(), pose->end());
  EvaluateClipFrame(lump, *s, *clip, frame, &scratch, 0);
  for (size_t b = 0; b < pose->size(); ++b) {
    xk_Quat_Nlerp(&(*pose)[b].q, (*pose)[b].q, scratch[b].q, factor);
  }
  xkV3& root = (*pose)[size_t(s->rootBone)].t;
  const xkV3& other = scratch[size_t(s->rootBone)].t;
  root = {(1 - factor) * root.x + factor * other.x, (1 - factor) * root.y + factor * other.y,
          (1 - factor) * root.z + factor * other.z};
  // The mixed rotations move the children, so positions are derived again, with the second clip's
  // offsets.
  const std::vector<uint8_t>& tracks = Tracks(*s, *clip);
  xk_Pose_WalkHierarchy(lump, *s, pose, Translations(*s, *clip, tracks, frame % clip->frameCount), 0);
}

// Each transform takes a bind position into the bone's frame and out again at the posed bone, so a
// bone still in its bind pose gets the identity.
void xk_Pose_ComputeSkinning(Model* model, const std::vector<xkQuatPos>& pose, Lump* lump) {
  const ModelSkeleton* s = SkeletonOf(model);
  SkinnedModel* skinned = xk_SkinnedModel_FromLump(lump);
  if (!s || !skinned) return;
  skinned->skinning.resize(pose.size());
  for (size_t b = 0; b < pose.size() && b < s->bindPoses.size(); ++b) {
    xkQuatPos inverse;
    xk_QuatPos_Invert(&inverse, s->bindPoses[b]);
    xk_QuatPos_Mul(&skinned->skinning[b], inverse, pose[b]);
  }
}

void xk_SkinnedLump_UpdatePose(Lump* lump, Model* model) {
  SkinnedModel* skinned = xk_SkinnedModel_FromLump(lump);
  const ModelSkeleton* s = SkeletonOf(model);
  if (!skinned || !s || !(skinned->poseFlags & XK_POSE_OUT_OF_DATE)) return;
  // With a negative frame or no clip, the pose is used as it stands and only the skinning is
  // rebuilt.
  if (skinned->frame >= 0 && skinned->clip && skinned->clip->frameCount > 0) {
    if (skinned->fraction <= 0.0f) {
      xk_Pose_EvaluateFrame(lump, model, skinned->frame, &skinned->pose);
    } else if (skinned->poseFlags & XK_POSE_NLERP) {
      xk_Pose_EvaluateNlerp(lump, model, skinned->clip, skinned->frame, skinned->fraction, &skinned->pose);
    } else {
      xk_Pose_EvaluateSlerp(lump, model, skinned->clip, skinned->frame, skinned->fraction, &skinned->pose);
    }
    if (skinned->blendClip) {
      xk_Pose_Blend(lump, model, skinned->blendClip, skinned->blendFrame, skinned->blendFactor, &skinned->pose);
      // A blend serves one evaluation; to have it in the next update, the clip must be set again.
      skinned->blendClip = nullptr;
    }
  }
  xk_Pose_ComputeSkinning(model, skinned->pose, lump);
  skinned->poseFlags &= uint8_t(~XK_POSE_OUT_OF_DATE);
}

void xk_SkinnedLump_GetBoneMatrix(Lump* lump, int bone, xkM34* out) {
  SkinnedModel* skinned = xk_SkinnedModel_FromLump(lump);
  if (!skinned || bone < 0 || size_t(bone) >= skinned->pose.size()) {
    xk_M34_SetIdentity(out);
    return;
  }
  const ModelSkeleton* s = SkeletonOf(skinned->model);
  // No clip evaluation is due here, so this one bone is worked out directly. The flag stays set,
  // leaving the full skinning to a later update.
  if ((skinned->poseFlags & XK_POSE_OUT_OF_DATE) && skinned->frame < 0 && s) {
    xkQuatPos inverse, combined;
    xk_QuatPos_Invert(&inverse, s->bindPoses[size_t(bone)]);
    xk_QuatPos_Mul(&combined, inverse, skinned->pose[size_t(bone)]);
    xk_QuatPos_ToM34(out, combined);
    return;
  }
  xk_SkinnedLump_UpdatePose(lump, skinned->model);
  xk_QuatPos_ToM34(out, skinned->skinning[size_t(bone)]);
}

void xk_SkinMesh_ComputeVertexPosition(Lump* lump, Model* model, int vertex, xkV3* out) {
  const ModelSkeleton* s = SkeletonOf(model);
  *out = {};
  if (!s || vertex < 0 || size_t(vertex) >= s->vertexInfluences.size() || size_t(vertex) >= s->bindPositions.size()) {
    return;
  }
  const VertexInfluence& record = s->vertexInfluences[size_t(vertex)];
  const xkV3& rest = s->bindPositions[size_t(vertex)];
  // Each bone carries the bind position its own way, and the weights mix the results: x = 2 and x
  // = 6 at 0.5 each give 4. Weights are not normalised here, so they must sum to 1; without
  // influences the result stays the origin.
  for (uint32_t k = 0; k < record.count; ++k) {
    xkM34 m;
    xk_SkinnedLump_GetBoneMatrix(lump, s->influenceBones[record.first + k], &m);
    xkV3 p;
    xk_M34_TransformPoint(&p, rest, m);
    xk_V3_AddScaled(out, p, s->influenceWeights[record.first + k]);
  }
}

namespace {
const xkV3* g_posed = nullptr;
std::vector<xkV3> g_rest;
} // namespace

const xkV3* xk_SkinMesh_PosedPositions() { return g_posed; }

// Begin and End must pair up on the same model. A second Begin before End would save the posed
// positions over the rest ones in g_rest, and End could no longer restore them.
void xk_SkinMesh_BeginPosedPositions(Lump* lump, Model* model) {
  ModelGeometry* g = model->geometry;
  if (!g || !g->skeleton || g->positions[0].empty()) return;
  g_rest = g->positions[0];
  std::vector<xkV3> posed(g_rest.size());
  for (size_t v = 0; v < posed.size(); ++v) xk_SkinMesh_ComputeVertexPosition(lump, model, int(v), &posed[v]);
  g->positions[0].swap(posed);
  g_posed = g->positions[0].data();
}

void xk_SkinMesh_EndPosedPositions(Model* model) {
  ModelGeometry* g = model->geometry;
  if (!g || !g_posed) return;
  g->positions[0].swap(g_rest);
  g_rest.clear();
  g_posed = nullptr;
}

int xk_SkinnedLump_PickBone(Lump* lump, const xkRay& ray) {
  SkinnedModel* skinned = xk_SkinnedModel_FromLump(lump);
  const ModelSkeleton* s = skinned ? SkeletonOf(skinned->model) : nullptr;
  if (!s) return -1;
  float t = 0.0f;
  // This rejects distant rays before any pose work; the doubled radius leaves room for poses that
  // reach past the model's own radius.
  if (!xk_Sphere_IntersectRay(skinned->SphereCentre(lump), ray, 2.0f * skinned->model->radius, &t)) return -1;
  xk_SkinnedLump_UpdatePose(lump, skinned->model);
  int best = -1;
  float bestT = FLT_MAX;
  for (size_t b = 0; b < skinned->pose.size() && b < s->boneBoxes.size(); ++b) {
    // The boxes are in bone space, so the ray goes there through the posed bone, not the skinning
    // transform, which starts from bind space. On equal hits the lower bone index wins.
    xkM34 boneWorld, posed;
    xk_QuatPos_ToM34(&posed, skinned->pose[b]);
    xk_M34_Mul(&boneWorld, posed, lump->world);
    xkRay local;
    xk_Ray_ToLocal(&local, ray, boneWorld);
    float hit = 0.0f;
    if (xk_Box_IntersectSegment(s->boneBoxes[b], local, &hit, nullptr, nullptr) && hit < bestT) {
      bestT = hit;
      best = int(b);
    }
  }
  return best;
}

void xk_SkinnedLump_SetAttachments(AttachmentRecord* record, Lump* lump, int value) {
  SkinnedModel* skinned = xk_SkinnedModel_FromLump(lump);
  if (!skinned) return;
  const bool clear = value < 0;
  // The lowest bit of slot 0 is a mark that reverses the sign's meaning: an unmarked record clears
  // on a negative value and is stored otherwise, a marked one clears on zero or more and is stored
  // on a negative value.
  if ((reinterpret_cast<uintptr_t>(record->slots[0]) & 1) != uintptr_t(clear)) {
    // A pending pose is evaluated first, while the walk can still read the old attachments.
    xk_SkinnedLump_UpdatePose(lump, lump->GetModel());
    std::fill(std::begin(skinned->attachments), std::end(skinned->attachments), nullptr);
    skinned->poseFlags &= uint8_t(~XK_POSE_ATTACHMENTS);
    return;
  }
  std::copy(std::begin(record->slots), std::end(record->slots), std::begin(skinned->attachments));
  // The mark must come off, or slot 0 would hold an address one byte past the lump.
  skinned->attachments[0] = reinterpret_cast<Lump*>(reinterpret_cast<uintptr_t>(skinned->attachments[0]) & ~uintptr_t(1));
  skinned->poseFlags |= XK_POSE_ATTACHMENTS;
}

} // namespace XK
