/*
 * Serialises a Model into one byte vector: a header with magic, version, checksum, flags and body
 * size, then the counts, bounds, material slots, geometry and edit data in that fixed order.
 * xk_Model_Write drives the helpers, which append to one shared ModelByteWriter. The slot list is
 * computed once, because the edit faces store positions in the same list that is written as the
 * material table. Writing also changes the model: strips may be built and undone again, the
 * checksum is stored, and the geometry's change marks are cleared.
 */
#include <algorithm>
#include <bit>
#include <cfloat>
#include <cstring>

#include "engine/foundation/bits/quantise.h"
#include "engine/materials/material.h"
#include "engine/materials/material_lookup.h"
#include "engine/scene/model/model_file.h"
#include "engine/scene/model/model_file_local.h"
#include "engine/scene/model/skeleton.h"
#include "engine/scene/model/skeleton_registry.h"
#include "engine/scene/model/tristrip.h"

namespace XK {

// Folds the raw bits of the first position stream, and on request the faces, into one word. With
// rotation the result depends on element order; without it, swapped vertices give the same value
// and two equal ones cancel out.
uint32_t xk_Model_ComputeGeometryChecksum(Model* model, uint32_t options) {
  ModelGeometry* g = model->geometry;
  if (!g) return 0;
  const bool rotate = options & XK_CHECKSUM_ROTATE;
  auto step = [rotate](uint32_t h) { return rotate ? std::rotl(h, 1) : h; };
  uint32_t h = uint32_t(g->vertexCount);
  for (int v = 0; v < g->vertexCount && !g->positions[0].empty(); ++v) {
    const xkV3& p = g->positions[0][size_t(v)];
    // The float bits are hashed, not their values, so 0.0 and -0.0 give different results.
    h ^= std::bit_cast<uint32_t>(p.z) ^ std::bit_cast<uint32_t>(p.y) ^ std::bit_cast<uint32_t>(p.x);
    h = step(h);
  }
  if (options & XK_CHECKSUM_FACES) {
    h ^= uint32_t(g->faceCount);
    for (const ModelFace& f : g->faces) {
      // Indices 1, 2, 3 give 0x30201. Larger indices overlap in the shifted fields, which a
      // checksum can bear.
      h ^= (f.index[2] << 16) ^ (f.index[1] << 8) ^ f.index[0];
      h = step(h);
    }
  }
  // Both marks are cleared whichever options were passed, so code that needs them must read them
  // before asking for a checksum.
  g->changeMarks &= ~(XK_MODEL_VERTICES_CHANGED | XK_MODEL_FACES_CHANGED);
  return h;
}

namespace {

// Writes a length-prefixed text without terminator, cut at 259 characters and zero-padded to a
// multiple of four. "Default" takes 4 + 7 + 1 = 12 bytes. The text must not be null.
void WriteName(ModelByteWriter& w, const char* text) {
  const uint32_t length = uint32_t(std::min<size_t>(std::strlen(text), 259));
  w.U32(length);
  w.Raw(text, length);
  for (uint32_t pad = length; pad % 4; ++pad) w.U8(0);
}

// The slot materials: the meshes' materials, or without geometry the edit faces' in first use.
std::vector<Material*> SlotMaterials(const Model* model) {
  std::vector<Material*> slots;
  if (model->geometry) {
    // Repeats are kept here, so a slot number equals the mesh's index.
    for (const ModelMesh& mesh : model->geometry->meshes) slots.push_back(mesh.material);
  } else if (model->editData) {
    for (const EditFace& f : model->editData->faces) {
      // Null counts as a material of its own and takes one slot.
      if (std::find(slots.begin(), slots.end(), f.material) == slots.end()) slots.push_back(f.material);
    }
  }
  return slots;
}

// Gathers the separate streams into whole vertices, then writes 44 bytes each, or 21 each when
// compressed, after the ranges the quantised values refer to.
void WriteVertices(ModelByteWriter& w, const ModelGeometry* g, bool compressed) {
  // A stream the geometry lacks keeps these default values, so the record layout stays the same
  // for every model.
  std::vector<ModelVertex> v(size_t(g->vertexCount), ModelVertex{});
  for (size_t i = 0; i < v.size(); ++i) {
    if (!g->positions[0].empty()) v[i].position = g->positions[0][i];
    if (!g->normals[0].empty()) v[i].normal = g->normals[0][i];
    if (!g->colours[0].empty()) v[i].colour = g->colours[0][i];
    if (!g->texCoords[0].empty()) v[i].uv0[0] = g->texCoords[0][i].x, v[i].uv0[1] = g->texCoords[0][i].y;
    if (!g->texCoords[1].empty()) v[i].uv1[0] = g->texCoords[1][i].x, v[i].uv1[1] = g->texCoords[1][i].y;
  }
  w.U32(uint32_t(v.size()));
  if (!compressed) {
    for (const ModelVertex& r : v) {
      w.Raw(&r.position, 12);
      w.Raw(&r.normal, 12);
      w.Raw(r.uv0, 8);
      w.Raw(r.uv1, 8);
      w.U32(r.colour);
    }
    return;
  }
  float lo[3] = {FLT_MAX, FLT_MAX, FLT_MAX}, hi[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
  // One range serves both texture sets and both axes, so a single widely tiled coordinate coarsens
  // the steps of all the others.
  float tlo = FLT_MAX, thi = -FLT_MAX;
  for (const ModelVertex& r : v) {
    const float* p = &r.position.x;
    for (int a = 0; a < 3; ++a) lo[a] = std::min(lo[a], p[a]), hi[a] = std::max(hi[a], p[a]);
    for (float t : {r.uv0[0], r.uv0[1], r.uv1[0], r.uv1[1]}) tlo = std::min(tlo, t), thi = std::max(thi, t);
  }
  // Without vertices the ranges would still be inverted (FLT_MAX down to -FLT_MAX), so zeros are
  // written instead.
  if (v.empty()) std::fill(lo, lo + 3, 0.0f), std::fill(hi, hi + 3, 0.0f), tlo = thi = 0.0f;
  for (float f : lo) w.F32(f);
  for (float f : hi) w.F32(f);
  w.F32(tlo);
  w.F32(thi);
  for (const ModelVertex& r : v) {
    const float* p = &r.position.x;
    for (int a = 0; a < 3; ++a) w.U16(xk_ModelFile_Quantise(p[a], lo[a], hi[a]));
    uint8_t packed[3];
    xk_Quant_PackNormal(r.normal, packed);
    w.Raw(packed, 3);
    for (float t : {r.uv0[0], r.uv0[1], r.uv1[0], r.uv1[1]}) w.U16(xk_ModelFile_Quantise(t, tlo, thi));
    w.U32(r.colour);
  }
}

// Writes the first count entries, so the vector must hold at least that many. Each 16-bit index is
// widened to 32 bits, which leaves the top bit free as a marker in strips.
void WriteIndices(ModelByteWriter& w, const std::vector<uint16_t>& indices, int32_t count, bool strip) {
  w.U32(uint32_t(count));
  for (int32_t i = 0; i < count; ++i) {
    uint32_t value = indices[size_t(i)];
    if (strip && i >= 2) {
      const uint16_t a = indices[size_t(i - 2)], b = indices[size_t(i - 1)], c = indices[size_t(i)];
      // Marks an entry whose triangle, made with the two entries before it, is degenerate. In the
      // strip 0, 1, 2, 2, 3 the last two entries are marked.
      if (a == b || b == c || a == c) value |= 0x80000000u;
    }
    w.U32(value);
  }
}

void WriteMesh(ModelByteWriter& w, const ModelMesh& m) {
  w.Raw(&m.centre, 12);
  w.F32(m.radius);
  w.Raw(&m.box, 24);
  w.U32(uint32_t(m.stripBase));
  w.U32(uint32_t(m.stripSpan));
  WriteIndices(w, m.strip, m.stripCount, true);
  w.U32(uint32_t(m.listBase));
  w.U32(uint32_t(m.listSpan));
  WriteIndices(w, m.list, m.listCount, false);
}

// boneBoxes and bindTranslations are read by bone index, so they must be as long as bones, and
// boneCount must agree with that length.
void WriteSkeleton(ModelByteWriter& w, const ModelSkeleton& s) {
  w.U16(uint16_t(s.boneCount));
  w.U16(uint16_t(s.influences));
  w.U16(uint16_t(s.rootBone));
  for (const SkeletonBone& b : s.bones) {
    // Names here have variable length with a closing zero, unlike the fixed 32 bytes of a skin
    // bone.
    w.Raw(b.name, strnlen(b.name, 32));
    w.U8(0);
  }
  for (size_t b = 0; b < s.bones.size(); ++b) {
    w.Raw(&s.boneBoxes[b], 24);
    w.Raw(&s.bindTranslations[b], 12);
    // The links are narrowed to one byte, so -1 is stored as 255.
    w.U8(uint8_t(s.bones[b].parent));
    w.U8(uint8_t(s.bones[b].firstChild));
    w.U8(uint8_t(s.bones[b].nextSibling));
  }
  for (const xkQuatPos& p : s.bindPoses) {
    w.Raw(&p, 28);
    // Pads each 28-byte pose to 32 bytes.
    w.U32(0);
  }
  for (const VertexInfluence& v : s.vertexInfluences) {
    w.U16(v.count);
    w.U16(0);
    w.U32(v.first);
  }
  // The total comes from the last vertex's run, which must therefore end furthest: first 10 with
  // count 3 gives 13 entries in both arrays below.
  const uint32_t total = s.vertexInfluences.empty() ? 0 : s.vertexInfluences.back().first + s.vertexInfluences.back().count;
  w.U32(total);
  for (uint32_t k = 0; k < total; ++k) w.U16(s.influenceBones[k]);
  for (uint32_t k = 0; k < total; ++k) w.F32(s.influenceWeights[k]);
}

void WriteSkin(ModelByteWriter& w, const ModelSkin& skin) {
  w.U16(uint16_t(skin.bones.size()));
  for (const SkinBone& b : skin.bones) {
    w.Raw(b.name, 32);
    w.U16(uint16_t(int16_t(b.value)));
    w.Raw(&b.bind, 48);
  }
  w.U32(uint32_t(skin.vertices.size()));
  for (const SkinVertex& v : skin.vertices) {
    // The clamped count is also the one written, so it matches the number of influence records
    // that follow.
    const int count = std::min<int>(v.count, XK_SKIN_MAX_INFLUENCES);
    w.U16(uint16_t(count));
    for (int k = 0; k < count; ++k) {
      w.U16(v.bone[k]);
      w.F32(v.weight[k]);
      w.Raw(&v.offset[k], 12);
    }
  }
}

void WriteEditData(ModelByteWriter& w, const Model* model, const std::vector<Material*>& slots, bool withGeometry) {
  const ModelEditData& e = *model->editData;
  // The no-strips flag steers only the in-memory model and is kept out of the data.
  w.U32(e.flags & ~XK_EDIT_NO_STRIPS);
  for (const EditVertex& v : e.vertices) {
    w.Raw(&v.position, 12);
    w.U32(uint16_t(v.runLength));
  }
  // Faces without a material refer to the last null slot: slots A, null, B, null give 3. With no
  // null slot the number stays 0.
  int32_t lastNull = 0;
  for (size_t i = 0; i < slots.size(); ++i) {
    if (!slots[i]) lastNull = int32_t(i);
  }
  for (const EditFace& f : e.faces) {
    w.F32(f.distance);
    w.Raw(&f.normal, 12);
    w.Raw(f.cornerNormal, 36);
    const auto at = std::find(slots.begin(), slots.end(), f.material);
    // With geometry the list can hold repeats, and the search then yields the first match. A
    // material not in the list is treated like null.
    w.U32(f.material && at != slots.end() ? uint32_t(at - slots.begin()) : uint32_t(lastNull));
    w.U32(f.group);
    for (int32_t index : f.index) w.U32(uint32_t(index) & 0xFFFF);
    for (uint32_t c : f.colour) w.U32(c);
    w.Raw(f.uv, 48);
    // Moves bits 5 to 7 down to bits 0 to 2, so 0xA0 becomes 5.
    w.U8(uint8_t((f.flags & 0x20 ? 1 : 0) | (f.flags & 0x40 ? 2 : 0) | (f.flags & 0x80 ? 4 : 0)));
    w.U32(f.trailing);
  }
  if (withGeometry) {
    const ModelGeometry& g = *model->geometry;
    for (size_t i = 0; i < g.faces.size(); ++i) w.U32(i < e.faceOrigin.size() ? uint32_t(e.faceOrigin[i]) : 0);
    // The map is written only when it covers every vertex; otherwise a zero count stands in its
    // place.
    if (e.vertexMap.size() == size_t(g.vertexCount) && g.vertexCount > 0) {
      w.U32(uint32_t(g.vertexCount));
      for (int32_t entry : e.vertexMap) w.U32(uint32_t(entry));
    } else {
      w.U32(0);
    }
  }
  if ((e.flags & XK_EDIT_HAS_SKIN) && e.skin) WriteSkin(w, *e.skin);
}

} // namespace

void xk_Model_Write(std::vector<uint8_t>* out, Model* model, bool withEditData, bool withGeometry) {
  // A part the model does not have is dropped from the request, so the later steps can dereference
  // it without further checks.
  withGeometry = withGeometry && model->geometry;
  withEditData = withEditData && model->editData;
  // Must come before any mesh is written, because each mesh record holds its strip and list.
  if (withGeometry && !xk_Model_HasStrips(model)) xk_Model_BuildTriStrips(model);
  ModelGeometry* g = model->geometry;
  const bool compressed = model->flags2 & XK_MODEL2_COMPRESSED;
  const bool skeleton = withGeometry && (model->flags & XK_MODEL_SKINNED) && g->skeleton;
  ModelByteWriter w;
  w.U16(XK_MODEL_MAGIC);
  w.U16(XK_MODEL_VERSION);
  model->checksum = xk_Model_ComputeGeometryChecksum(model, XK_CHECKSUM_FACES | XK_CHECKSUM_ROTATE);
  w.U32(model->checksum);
  uint32_t flags = (withEditData ? XK_MDL_EDIT_DATA : 0) | (model->flags & 0x1E) | (skeleton ? XK_MDL_SKELETON : 0);
  if (compressed) flags |= XK_MDL_COMPRESSED;
  if (model->flags2 & XK_MODEL2_THIN) flags |= XK_MDL_THIN;
  w.U32(flags);
  const size_t sizeAt = w.bytes.size();
  // Placeholder, patched at the end once the body's length is known.
  w.U32(0);
  const size_t bodyStart = w.bytes.size();
  w.U32(withEditData ? uint32_t(model->editData->FaceCount()) & 0xFFFF : 0);
  w.U32(withEditData ? uint32_t(model->editData->VertexCount()) & 0xFFFF : 0);
  w.U32(withGeometry ? 1 : 0);
  if (withGeometry) {
    w.F32(model->radius);
    w.Raw(&model->box, 24);
    w.Raw(&model->centre, 12);
  }
  // Chosen by whether the model has geometry, even when the geometry itself is not being written.
  const std::vector<Material*> slots = SlotMaterials(model);
  w.U16(uint16_t(slots.size()));
  for (Material* m : slots) {
    if (!m) {
      WriteName(w, "Default");
      // An empty user text: a zero length needs no characters or padding.
      w.U32(0);
      continue;
    }
    WriteName(w, m->GetName() ? m->GetName() : "");
    WriteName(w, m->userText.c_str());
  }
  if (withGeometry) {
    w.U32(uint32_t(g->faces.size()));
    if (compressed) {
      uint32_t previous = 0;
      for (const ModelFace& f : g->faces) {
        for (uint32_t index : f.index) {
          // Each index is stored as the difference from the one before, running on across faces.
          // Unsigned wrap-around keeps steps down exact: 0, 1, 2, 2, 1, 3 becomes 0, 1, 1, 0,
          // 0xFFFFFFFF, 2.
          w.U32(index - previous);
          previous = index;
        }
      }
      for (const ModelFace& f : g->faces) w.U16(f.mesh), w.U16(f.aux);
    } else {
      for (const ModelFace& f : g->faces) {
        w.U16(f.mesh);
        w.U16(f.aux);
        for (uint32_t index : f.index) w.U32(index);
      }
    }
    WriteVertices(w, g, compressed);
    w.U16(uint16_t(g->meshes.size()));
    for (const ModelMesh& m : g->meshes) WriteMesh(w, m);
    if (skeleton) WriteSkeleton(w, *g->skeleton);
  }
  if (withEditData) WriteEditData(w, model, slots, withGeometry);
  // The size counts from just after its own field, so the header is not included.
  w.PatchU32(sizeAt, uint32_t(w.bytes.size() - bodyStart));
  out->swap(w.bytes);
  // Leaves a model that is meant to have no strips without them again, though writing needed them.
  const bool undo = model->editData && ((model->editData->flags & XK_EDIT_NO_STRIPS) || (xk_ModelFlags() & XK_MODELFLAGS_NO_STRIPS));
  if (undo && withGeometry) xk_Model_UndoTriStrips(model);
}

} // namespace XK
