/*
 * Reads the skeleton block of a model file into a new skeleton and attaches it to the geometry.
 * Fixed-size tables follow the bone names, then come the influences that the per-vertex entries
 * index as ranges. The geometry's vertices must already be set, as their count sizes the vertex
 * table. The skeleton stays local until all checks pass, so a failure leaves the geometry's
 * current one in place.
 */
#include <algorithm>

#include "engine/scene/model/model.h"
#include "engine/scene/model/model_file_local.h"
#include "engine/scene/model/skeleton.h"
#include "engine/scene/model/skeleton_registry.h"

namespace XK {

bool xk_ModelFile_ReadSkeleton(ModelByteReader& r, ModelGeometry* g) {
  const uint16_t bones = r.U16();
  const uint16_t influences = r.U16();
  const uint16_t root = r.U16();
  if (r.failed || bones == 0 || bones > XK_SKELETON_MAX_BONES || influences > 4 || root >= bones) return false;
  auto* s = new ModelSkeleton();
  s->boneCount = int16_t(bones);
  s->influences = int16_t(influences);
  s->rootBone = int16_t(root);
  s->bones.resize(bones);
  for (SkeletonBone& b : s->bones) {
    size_t length = 0;
    while (r.Has(1) && *r.at != 0) {
      // Characters past the 32nd are dropped but still read, so the next name starts in the right
      // place.
      if (length < 32) b.name[length++] = char(*r.at);
      ++r.at;
    }
    r.Skip(1);
  }
  s->boneBoxes.resize(bones);
  s->bindTranslations.resize(bones);
  // A bone takes 39 bytes for box, translation and three links, plus 32 for its pose; a vertex
  // takes 8. The last 4 are the influence total.
  if (!r.Has(uint64_t(bones) * (39 + 32) + uint64_t(g->vertexCount) * 8 + 4)) {
    delete s;
    return false;
  }
  for (size_t b = 0; b < bones; ++b) {
    xkBox& box = s->boneBoxes[b];
    box = {{r.F32(), r.F32(), r.F32()}, {r.F32(), r.F32(), r.F32()}};
    s->bindTranslations[b] = {r.F32(), r.F32(), r.F32()};
    s->bones[b].parent = int8_t(r.U8());
    s->bones[b].firstChild = int8_t(r.U8());
    s->bones[b].nextSibling = int8_t(r.U8());
  }
  s->bindPoses.resize(bones);
  for (xkQuatPos& pose : s->bindPoses) {
    pose.q = {r.F32(), r.F32(), r.F32(), r.F32()};
    pose.t = {r.F32(), r.F32(), r.F32()};
    r.Skip(4);
  }
  s->vertexInfluences.resize(size_t(g->vertexCount));
  for (VertexInfluence& v : s->vertexInfluences) {
    v.count = r.U16();
    r.Skip(2);
    v.first = r.U32();
  }
  const uint32_t total = r.U32();
  bool ok = !r.failed && r.Has(uint64_t(total) * 6) && xk_ModelSkeleton_Validate(*s);
  if (ok) {
    s->influenceBones.resize(total);
    s->influenceWeights.resize(total);
    for (uint16_t& bone : s->influenceBones) {
      bone = r.U16();
      ok = ok && bone < bones;
    }
    for (float& w : s->influenceWeights) w = r.Weight();
    for (const VertexInfluence& v : s->vertexInfluences) {
      // Adding in 64 bits keeps a large first value from wrapping round and passing.
      ok = ok && uint64_t(v.first) + v.count <= total;
    }
  }
  if (!ok || r.failed) {
    delete s;
    r.failed = true;
    return false;
  }
  if (!g->positions[0].empty()) s->bindPositions = g->positions[0];
  if (!g->normals[0].empty()) s->bindNormals = g->normals[0];
  // The layout is registered from the bones, so it waits until their names and links are complete.
  s->layoutId = xk_VertexLayout_Register(s->bones);
  delete g->skeleton;
  g->skeleton = s;
  return true;
}

} // namespace XK
