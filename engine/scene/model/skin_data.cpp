/*
 * Turns the skin in a model's edit data into its geometry's skeleton, then packs that skeleton's
 * influences into per-vertex weight and index bytes. Influences are stored per render vertex, so
 * the skeleton must be rebuilt after the render vertices change and before the streams are
 * written. A rejected skin leaves the skeleton null, and the stream functions then do nothing.
 */
#include "engine/scene/model/skin_data.h"

#include <algorithm>
#include <cfloat>

#include "engine/maths/matrix.h"
#include "engine/maths/quat.h"
#include "engine/scene/model/model_accessors.h"
#include "engine/scene/model/model_buffers.h"
#include "engine/scene/model/skeleton.h"
#include "engine/scene/model/skeleton_registry.h"

namespace XK {
namespace {

// trunc(weight * 255.0001); a weight outside [0, 1] (which a file cannot hold, but edit data made
// in code can) is clamped, and NaN counts as 0.
uint8_t WeightByte(float weight) {
  if (!(weight > 0.0f)) return 0;
  if (weight >= 1.0f) return 255;
  // The small excess over 255 lets byte values survive: a weight stored as k / 255 can come out
  // just below k when multiplied back, and truncation would lose one.
  return uint8_t(int(weight * 255.0001f));
}

} // namespace

void xk_Model_BuildSkinData(Model* model) {
  ModelGeometry* g = model->geometry;
  const ModelEditData* e = model->editData;
  if (!g) return;
  // Cleared before the checks, so each early return below leaves a null skeleton, not a freed or
  // outdated one.
  xk_ModelSkeleton_Free(g->skeleton);
  g->skeleton = nullptr;
  if (!e || !(e->flags & XK_EDIT_HAS_SKIN) || !e->skin) return;
  const ModelSkin& skin = *e->skin;
  const int bones = int(skin.bones.size());
  if (bones == 0 || bones > XK_SKELETON_MAX_BONES) return;
  auto* s = new ModelSkeleton();
  s->boneCount = int16_t(bones);
  s->bones.assign(size_t(bones), SkeletonBone{});
  s->boneBoxes.assign(size_t(bones), xkBox{{FLT_MAX, FLT_MAX, FLT_MAX}, {-FLT_MAX, -FLT_MAX, -FLT_MAX}});
  s->bindPoses.resize(size_t(bones));
  s->bindTranslations.assign(size_t(bones), xkV3{});
  for (int b = 0; b < bones; ++b) {
    const SkinBone& sb = skin.bones[size_t(b)];
    SkeletonBone& bone = s->bones[size_t(b)];
    std::copy(sb.name, sb.name + 32, bone.name);
    bone.parent = sb.value;
    xk_M33_ToQuat(&s->bindPoses[size_t(b)].q, sb.bind);
    s->bindPoses[size_t(b)].t = sb.bind.t;
  }
  for (int b = 0; b < bones; ++b) {
    SkeletonBone& bone = s->bones[size_t(b)];
    if (bone.parent < 0) {
      bone.parent = -1;
      s->rootBone = int16_t(b);
      continue;
    }
    if (bone.parent >= bones) {
      xk_ModelSkeleton_Free(s);
      return;
    }
    SkeletonBone& parent = s->bones[size_t(bone.parent)];
    // The bone goes to the head of its parent's child list, so siblings run in falling index
    // order: children 1, 2, 3 read 3, 2, 1.
    bone.nextSibling = parent.firstChild;
    parent.firstChild = int8_t(b);
    // The bind position in the parent's bind frame: an unrotated parent at (0, 1, 0) and a bone at
    // (0, 3, 0) give (0, 2, 0). Parentless bones keep zero.
    xk_M34_InverseTransformPoint(&s->bindTranslations[size_t(b)], skin.bones[size_t(b)].bind.t,
                                 skin.bones[size_t(bone.parent)].bind);
  }
  if (!xk_ModelSkeleton_Validate(*s)) {
    xk_ModelSkeleton_Free(s);
    return;
  }
  s->layoutId = xk_VertexLayout_Register(s->bones);
  // Render vertex -> skin vertex through the edit vertex it came from.
  std::vector<int32_t> skinOf(size_t(g->vertexCount), -1);
  for (size_t ev = 0; ev < e->vertices.size(); ++ev) {
    const EditVertex& v = e->vertices[ev];
    for (int k = 0; k < v.runLength; ++k) {
      const size_t at = size_t(v.run + k);
      if (at < e->vertexMap.size() && size_t(e->vertexMap[at]) < skinOf.size() && ev < skin.vertices.size()) {
        skinOf[size_t(e->vertexMap[at])] = int32_t(ev);
      }
    }
  }
  // Each box bounds, in the bone's bind frame, the vertices it influences by more than 0.1. A bone
  // with none keeps the inverted box, min FLT_MAX and max -FLT_MAX.
  for (size_t sv = 0; sv < skin.vertices.size() && sv < e->vertices.size(); ++sv) {
    const SkinVertex& w = skin.vertices[sv];
    for (int k = 0; k < std::min<int>(w.count, XK_SKIN_MAX_INFLUENCES); ++k) {
      if (w.weight[k] <= 0.1f || w.bone[k] >= bones) continue;
      xkV3 local;
      xk_M34_InverseTransformPoint(&local, e->vertices[sv].position, skin.bones[w.bone[k]].bind);
      xkBox& box = s->boneBoxes[w.bone[k]];
      box.min = {std::min(box.min.x, local.x), std::min(box.min.y, local.y), std::min(box.min.z, local.z)};
      box.max = {std::max(box.max.x, local.x), std::max(box.max.y, local.y), std::max(box.max.z, local.z)};
    }
  }
  s->vertexInfluences.resize(size_t(g->vertexCount));
  s->bindPositions.resize(size_t(g->vertexCount));
  int largest = 0;
  for (int v = 0; v < g->vertexCount; ++v) {
    VertexInfluence& record = s->vertexInfluences[size_t(v)];
    // The run starts at the current end of the shared influence lists, so one vertex's influences
    // are contiguous; a vertex without a skin source keeps count 0.
    record = {0, uint32_t(s->influenceBones.size())};
    if (!g->positions[0].empty()) s->bindPositions[size_t(v)] = g->positions[0][size_t(v)];
    const int32_t sv = skinOf[size_t(v)];
    if (sv < 0) continue;
    const SkinVertex& w = skin.vertices[size_t(sv)];
    int count = 0;
    for (int k = 0; k < std::min<int>(w.count, XK_SKIN_MAX_INFLUENCES); ++k) {
      if (w.bone[k] >= bones) continue;
      s->influenceBones.push_back(w.bone[k]);
      s->influenceWeights.push_back(w.weight[k]);
      ++count;
    }
    record.count = uint16_t(count);
    largest = std::max(largest, count);
  }
  if (!g->normals[0].empty()) s->bindNormals = g->normals[0];
  s->influences = int16_t(std::min(largest, 4));
  g->skeleton = s;
}

void xk_Model_WriteBlendStreams(Model* model) {
  ModelGeometry* g = model->geometry;
  const ModelSkeleton* s = g ? g->skeleton : nullptr;
  if (!s) return;
  for (int v = g->vertexCount; v-- > 0;) {
    const size_t at = size_t(v);
    const VertexInfluence& record = s->vertexInfluences[at];
    const int count = std::min<int>(record.count, 4);
    int sum = 0;
    for (int j = 0; j < 4; ++j) {
      uint8_t weight = 0, index = 0;
      if (j < count) {
        weight = WeightByte(s->influenceWeights[record.first + uint32_t(j)]);
        // Doubled because the palette spends two registers on a bone; with at most 100 bones the
        // largest value is 198, which fits the byte.
        index = uint8_t(2 * s->influenceBones[record.first + uint32_t(j)]);
      }
      if (!g->boneWeights[j].empty()) {
        g->boneWeights[j][at] = weight;
        sum += weight;
      }
      if (!g->boneIndices[j].empty()) g->boneIndices[j][at] = index;
    }
    // Truncation leaves the sum short, so the first weight takes the rest: 0.5 and 0.5 give 127 +
    // 127 = 254, and the first becomes 128. Vertices without influences stay zero.
    if (count > 0 && !g->boneWeights[0].empty() && (sum & 0xFF) != 255) {
      g->boneWeights[0][at] = uint8_t(g->boneWeights[0][at] + (255 - sum));
    }
  }
}

void xk_Model_RefreshSkinStreams(Model* model) {
  ModelGeometry* g = model->geometry;
  if (!g || !g->skeleton) return;
  g->changeMarks |= XK_MODEL_FACES_CHANGED;
  // The format is set first because the write skips streams that are empty; the buffer is
  // refreshed last so that it sees the new bytes.
  xk_Model_SetVertexFormat(model, g->skeleton->influences);
  xk_Model_WriteBlendStreams(model);
  xk_ModelGeometry_RefreshVertexBuffer(g);
}

} // namespace XK
