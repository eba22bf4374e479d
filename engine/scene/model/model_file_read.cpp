/*
 * Reads a model file from memory: a header, then a body whose layout depends on the version. The
 * version is turned once into a table of sizes and switches, and the body reader follows it
 * through bounds, material slots, geometry and edit data in file order. Later blocks are checked
 * against earlier ones, so slots must come before faces and vertices before mesh indices. Reads
 * report trouble through a failed mark on the shared byte reader and a false return, on which the
 * half-made model is released. The lookup and hooks are global and serve every load.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <strings.h>

#include "engine/foundation/bits/quantise.h"
#include "engine/foundation/core/error.h"
#include "engine/foundation/data/data_path.h"
#include "engine/materials/effects/effect_material.h"
#include "engine/materials/material.h"
#include "engine/materials/material_lookup.h"
#include "engine/scene/model/model_buffers.h"
#include "engine/scene/model/model_build.h"
#include "engine/scene/model/model_file.h"
#include "engine/scene/model/model_file_local.h"
#include "engine/scene/model/model_file_old.h"
#include "engine/scene/model/model_procedural.h"
#include "engine/scene/model/skeleton.h"
#include "engine/scene/model/skeleton_registry.h"
#include "engine/scene/model/skin_data.h"

namespace XK {

namespace {

constexpr size_t kNameLimit = 259;

// The default lookup, which ignores the model.
Material* LoadMaterial(const char* name, Model*) { return xk_Material_Load(name); }

ModelMaterialLookup g_lookup = LoadMaterial;
ModelLoadHooks g_hooks;

} // namespace

// Null restores the default, so g_lookup can be called without a test.
void xk_Model_SetMaterialLookup(ModelMaterialLookup lookup) { g_lookup = lookup ? lookup : LoadMaterial; }
void xk_Model_SetLoadHooks(const ModelLoadHooks& hooks) { g_hooks = hooks; }
const ModelLoadHooks& xk_Model_LoadHooks() { return g_hooks; }

// The slots hold one reference to each material for the length of the load. Meshes take their own
// in ReadGeometry, so the materials they use outlive this list.
MaterialSlots::~MaterialSlots() {
  for (Material* m : slots) ReferenceCount::Release(m);
}

bool xk_ModelFile_ReadName(ModelByteReader& r, std::string* out) {
  const uint32_t length = r.U32();
  // The text is padded to a multiple of four bytes, so a length of 5 occupies 8. The length is
  // limited before it is used for any copy.
  if (r.failed || length > kNameLimit || !r.Has((uint64_t(length) + 3) & ~uint64_t(3))) {
    r.failed = true;
    return false;
  }
  out->assign(reinterpret_cast<const char*>(r.at), length);
  // A zero inside the stored length ends the name there.
  out->resize(strnlen(out->c_str(), length));
  r.Skip((uint64_t(length) + 3) & ~uint64_t(3));
  return true;
}

Material* xk_ModelFile_LoadMaterial(const std::string& name, Model* model) {
  Material* material = g_lookup(name.c_str(), model);
  // The hook runs for each successful lookup, so it can see the same material more than once.
  if (material && g_hooks.materialLoaded) g_hooks.materialLoaded(material);
  return material;
}

// Maps min..max onto 0..65534, rounding to the nearest step and clamping values outside. In the
// range 0 to 1, 0.5 gives 32767.5, cut to 32767, and 1 gives 65534. An empty or inverted range
// gives 0, which avoids dividing by zero.
uint16_t xk_ModelFile_Quantise(float value, float min, float max) {
  if (!(max > min)) return 0;
  const float clamped = std::min(std::max(value, min), max);
  const float scaled = (clamped - min) / (max - min) * 65534.0f + 0.5f;
  return uint16_t(std::min(65534.0f, scaled));
}

// The inverse of Quantise: 32767 over 0 to 1 gives 0.5 again. Quantise never writes 65535, which
// would land one step beyond max.
float xk_ModelFile_Dequantise(uint16_t q, float min, float max) {
  const float step = 1.0f / 65534.0f;
  return min + float(q) * step * (max - min);
}

namespace {

struct Header {
  uint16_t magic;
  uint16_t version;
  uint32_t checksum;
  uint32_t flags;
};

// How a body of versions 0x0500 to 0x0602 is laid out.
struct BodyLayout {
  bool hasGeometryWord;      // a has-geometry word, bounds only with geometry (0x0506 on)
  bool earlyEditHeader;      // the edit flags and a spare word follow the bounds (0x0500, 0x0501)
  int slotKind;              // 0 none, 1 32-byte names, 2 names, 3 names and effect names
  bool defaultSlot;          // "DEFAULT" has no material (all but 0x0502)
  uint32_t slotLimit;        // 4096 for 0x0502 and 0x0503
  int faceBytes;             // 30, 32 or 16
  char vertexLayout;         // 0 none, 'A', 'B' or 'C'
  bool compression;          // the compressed encoding with header flag 0x40 (0x0601, 0x0602)
  int editVertexBytes;       // 12 or 16
  int editFaceBytes;         // 132, 133 or 137
  bool editSpareWord;        // a spare word after the edit flags (up to 0x0508)
  bool vertexMap;            // a vertex map after the face origins (0x0503 on)
  bool skin;                 // the skin block (0x0506 on)
  bool skeleton;             // the skeleton block (0x0509 on)
  bool boundsFix;            // inverted bounds are swapped (0x0503 on)
  bool buildWithoutGeometry; // no geometry in the file: built from the edit data (0x0506 on)
};

// The plain comparisons rely on IsBodyVersion having admitted the version first. For example,
// 0x0507 gets 32-byte slot names, 16-byte faces, vertex layout B and 133-byte edit faces.
BodyLayout LayoutFor(uint16_t v) {
  BodyLayout l{};
  l.hasGeometryWord = v >= 0x0506;
  l.earlyEditHeader = v <= 0x0501;
  l.slotKind = v <= 0x0501 ? 0 : v <= 0x0509 ? 1 : v == 0x0600 ? 2 : 3;
  l.defaultSlot = v != 0x0502;
  l.slotLimit = v <= 0x0503 ? 4096 : 0xFFFF;
  l.faceBytes = v <= 0x0503 ? 30 : v <= 0x0506 ? 32 : 16;
  l.vertexLayout = v <= 0x0502 ? 0 : v <= 0x0506 ? 'A' : v <= 0x0508 ? 'B' : 'C';
  l.compression = v >= 0x0601;
  l.editVertexBytes = v <= 0x0502 ? 12 : 16;
  l.editFaceBytes = v <= 0x0504 ? 132 : v <= 0x0507 ? 133 : 137;
  l.editSpareWord = v <= 0x0508;
  l.vertexMap = v >= 0x0503;
  l.skin = v >= 0x0506;
  l.skeleton = v >= 0x0509;
  l.boundsFix = v >= 0x0503;
  l.buildWithoutGeometry = v >= 0x0506;
  return l;
}

// The numbers between 0x0509 and 0x0600 are not versions of this layout and are refused.
bool IsBodyVersion(uint16_t v) { return (v >= 0x0500 && v <= 0x0509) || (v >= 0x0600 && v <= 0x0602); }

// The body of a file of versions 0x0500 to 0x0602.
class BodyReader {
public:
  BodyReader(ModelByteReader& r, const Header& h, const char* path)
      : r_(r), h_(h), path_(path), layout_(LayoutFor(h.version)) {}
  Model* Read();

private:
  bool ReadBounds();
  bool ReadSlots();
  // The effect the slot names: kept as the material's user text and, when the effect library
  // has it, linked as the material's attachment (its passes rebuilt for it).
  void LinkEffect(Material* material, const std::string& effect);
  bool ReadGeometry();
  bool ReadFaces(uint32_t n);
  bool ReadVertices();
  bool ReadMesh(ModelMesh* mesh);
  bool ReadIndices(std::vector<uint16_t>* out, int32_t* count, int32_t base, int32_t span);
  bool ReadEditData();
  // Marks the shared reader as failed and returns false, so a check can end with "return Fail()".
  bool Fail() {
    r_.failed = true;
    return false;
  }

  // The header bit counts only for versions that have the encoding; in older files it is ignored.
  bool Compressed() const { return layout_.compression && (h_.flags & XK_MDL_COMPRESSED); }

  ModelByteReader& r_;
  Header h_;
  const char* path_;
  BodyLayout layout_;
  uint32_t editFlags_ = 0;
  // Set by ReadMesh and acted on at the end of ReadGeometry, because new centres need the stored
  // vertices.
  bool meshCentresBad_ = false;
  // Held here until Read hands it to the caller or releases it.
  Model* model_ = nullptr;
  bool keepEdit_ = false;
  bool hasGeometry_ = false;
  uint32_t editFaces_ = 0, editVertices_ = 0, faceCount_ = 0;
  MaterialSlots slots_;
  std::vector<ModelVertex> vertices_;
  std::vector<ModelFace> faces_;
};

bool BodyReader::ReadBounds() {
  model_->radius = r_.F32();
  float b[9];
  // Nine floats are stored but only the first six, the box, are used; the centre is worked out
  // from the box after any swap.
  for (float& f : b) f = r_.F32();
  if (r_.failed) return false;
  model_->box = {{b[0], b[1], b[2]}, {b[3], b[4], b[5]}};
  const char axes[3] = {'X', 'Y', 'Z'};
  for (int a = 0; a < 3 && layout_.boundsFix; ++a) {
    // The axis is picked by treating x, y and z as three consecutive floats.
    float& lo = (&model_->box.min.x)[a];
    float& hi = (&model_->box.max.x)[a];
    if (hi < lo) {
      std::swap(lo, hi);
      std::printf("model has invalid %c bounding box, auto fixing! %s\n", axes[a], path_ ? path_ : "");
    }
  }
  const xkBox& box = model_->box;
  model_->centre = {(box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f, (box.min.z + box.max.z) * 0.5f};
  // This drops the thin bit that Read copied from the header, so for a file with bounds the box
  // decides. An axis is thin when three times its extent is below the radius: with radius 10, an
  // extent of 3 gives 9 and sets the bit, while 4 gives 12 and does not.
  model_->flags2 &= uint8_t(~XK_MODEL2_THIN);
  for (int a = 0; a < 3 && h_.version == XK_MODEL_VERSION; ++a) {
    if (((&box.max.x)[a] - (&box.min.x)[a]) * 3.0f < model_->radius) model_->flags2 |= XK_MODEL2_THIN;
  }
  return true;
}

bool BodyReader::ReadSlots() {
  if (layout_.slotKind == 0) return true;
  const uint16_t count = r_.U16();
  // Four bytes per slot is a lower bound, since even an empty name has a length word. It stops a
  // large count from reserving memory the file cannot fill.
  if (count > layout_.slotLimit || !r_.Has(uint64_t(count) * 4)) return Fail();
  slots_.slots.reserve(count);
  for (uint32_t i = 0; i < count && !r_.failed; ++i) {
    std::string name, effect;
    if (layout_.slotKind == 1) {
      // The extra byte keeps a name that fills all 32 bytes terminated.
      char field[33] = {};
      if (!r_.Bytes(field, 32)) return false;
      name = field;
    } else if (!xk_ModelFile_ReadName(r_, &name)) {
      return false;
    }
    if (layout_.defaultSlot && strcasecmp(name.c_str(), "DEFAULT") == 0) {
      if (layout_.slotKind == 3) r_.Skip(4);
      // The empty entry keeps later slots at their file positions, which meshes and edit faces use
      // as indices.
      slots_.slots.push_back(nullptr);
      continue;
    }
    if (!layout_.defaultSlot) {
      // Version 0x0502 names a file beside the model: "wood" for "a/b/crate.mdl" becomes
      // "a/b/wood.MTL".
      const std::string path = path_ ? path_ : "";
      const size_t slash = path.find_last_of("/\\");
      name = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + name + ".MTL";
    }
    if (layout_.slotKind == 3 && !xk_ModelFile_ReadName(r_, &effect)) return false;
    Material* material = xk_ModelFile_LoadMaterial(name, model_);
    // A material that already has an attachment keeps it, and its user text is left alone too.
    if (material && !effect.empty() && !material->attachment) LinkEffect(material, effect);
    // A material that failed to load still takes its place as null, for the same reason as
    // DEFAULT.
    slots_.slots.push_back(material);
  }
  return !r_.failed;
}

void BodyReader::LinkEffect(Material* material, const std::string& effect) {
  // The name is kept even when the library has no such effect.
  material->userText = effect;
  EffectMaterial* entry = xk_MaterialLibrary_Load(effect.c_str());
  if (!entry) return;
  material->attachment = reinterpret_cast<const uint8_t*>(entry);
  // ReadGeometry looks at this flag when it picks the vertex format and decides whether to keep
  // the face list, so slots must be read first.
  if (entry->HasFlag(XK_EFFECTMAT_TANGENT_FRAME)) model_->flags |= XK_MODEL_NEEDS_TANGENTS;
  xk_Material_BuildPasses(material);
  // The hook runs again because the passes have changed since the material was loaded.
  if (g_hooks.materialLoaded) g_hooks.materialLoaded(material);
}

bool BodyReader::ReadFaces(uint32_t n) {
  const bool compressed = Compressed();
  // The compressed form needs the same room as the plain one, 12 bytes of indices and 4 of mesh
  // and aux per face, so one check covers both.
  if (!r_.Has(uint64_t(n) * uint64_t(layout_.faceBytes))) return false;
  faces_.resize(n);
  if (layout_.faceBytes != 16) {
    for (ModelFace& f : faces_) {
      f.mesh = r_.U16();
      f.aux = layout_.faceBytes == 32 ? r_.U16() : 0;
      // In the 30-byte form a mesh number above 0x0FFF falls back to mesh 0.
      if (layout_.faceBytes == 30 && f.mesh > 0x0FFF) f.mesh = 0;
      for (uint32_t& index : f.index) index = r_.U32();
      // The last 16 bytes of the 30- and 32-byte records are not used.
      r_.Skip(16);
    }
  } else if (compressed) {
    // Each index is stored as the difference from the one before, and the sum runs on across
    // faces. Unsigned wrap-around allows steps back: 5, 1, 1, 0xFFFFFFFF decodes to 5, 6, 7, 6.
    // All differences come first, then the mesh and aux words of all faces.
    uint32_t previous = 0;
    for (ModelFace& f : faces_) {
      for (uint32_t& index : f.index) {
        previous += r_.U32();
        index = previous;
      }
    }
    for (ModelFace& f : faces_) {
      f.mesh = r_.U16();
      f.aux = r_.U16();
    }
  } else {
    for (ModelFace& f : faces_) {
      f.mesh = r_.U16();
      f.aux = r_.U16();
      for (uint32_t& index : f.index) index = r_.U32();
    }
  }
  return !r_.failed;
}

bool BodyReader::ReadVertices() {
  const uint32_t count = r_.U32();
  const bool compressed = Compressed();
  // A compressed vertex takes 6 bytes of position, 3 of normal, 8 of texture coordinates and 4 of
  // colour, 21 in all; a plain one takes 44.
  if (r_.failed || !r_.Has(uint64_t(count) * (compressed ? 21 : 44))) return false;
  vertices_.resize(count);
  if (!compressed) {
    for (ModelVertex& v : vertices_) {
      // Braces make the reads run left to right, which function arguments would not guarantee. The
      // file order of x, y and z depends on it.
      v.position = {r_.F32(), r_.F32(), r_.F32()};
      v.normal = {r_.F32(), r_.F32(), r_.F32()};
      v.uv0[0] = r_.F32(), v.uv0[1] = r_.F32();
      v.uv1[0] = r_.F32(), v.uv1[1] = r_.F32();
      // The mask clears the bit each channel receives from its neighbour in the shift: 0x00FF8040
      // becomes 0xFF7F4020.
      v.colour = r_.U32();
      // Layout A stored colours at twice their brightness and without alpha.
      if (layout_.vertexLayout == 'A') v.colour = ((v.colour >> 1) & 0x7F7F7F) | 0xFF000000;
    }
    return !r_.failed;
  }
  // 0x0601 keeps one range for all three axes and texture coordinates over 0 to 1.
  float range[8];
  if (h_.version == 0x0601) {
    const float lo = r_.F32(), hi = r_.F32();
    range[0] = range[1] = range[2] = lo;
    range[3] = range[4] = range[5] = hi;
    range[6] = 0.0f, range[7] = 1.0f;
  } else {
    for (float& f : range) f = r_.F32();
  }
  // The room is checked again because the range values have used up bytes since the first check.
  if (r_.failed || !r_.Has(uint64_t(count) * 21)) return false;
  for (ModelVertex& v : vertices_) {
    float* p = &v.position.x;
    for (int a = 0; a < 3; ++a) p[a] = xk_ModelFile_Dequantise(r_.U16(), range[a], range[3 + a]);
    uint8_t packed[3];
    r_.Bytes(packed, 3);
    xk_Quant_UnpackNormal(&v.normal, packed);
    // Both texture coordinate sets share one range, unlike the positions, which have one per axis.
    float* uv[4] = {&v.uv0[0], &v.uv0[1], &v.uv1[0], &v.uv1[1]};
    for (float* c : uv) *c = xk_ModelFile_Dequantise(r_.U16(), range[6], range[7]);
    v.colour = r_.U32();
  }
  return !r_.failed;
}

// Reads a strip or list whose indices are relative to base. Each must stay below span and, with
// base added, below the vertex count, so ReadVertices has to run first. With base 100, span 50 and
// 150 vertices the highest index allowed is 49. An empty run is accepted whatever its base.
bool BodyReader::ReadIndices(std::vector<uint16_t>* out, int32_t* count, int32_t base, int32_t span) {
  const uint32_t n = r_.U32();
  if (r_.failed || !r_.Has(uint64_t(n) * 4)) return false;
  out->resize(n);
  *count = int32_t(n);
  for (uint16_t& index : *out) {
    // Indices take 32 bits in the file but only the low 16 are kept.
    const uint32_t value = r_.U32() & 0xFFFF;
    if (n && (base < 0 || int64_t(base) + value >= int64_t(vertices_.size()) || int32_t(value) >= std::max(span, 1))) {
      return Fail();
    }
    index = uint16_t(value);
  }
  return true;
}

bool BodyReader::ReadMesh(ModelMesh* mesh) {
  mesh->centre = {r_.F32(), r_.F32(), r_.F32()};
  // Layouts A and B store no radius or box; xk_Model_ReadFromMemory computes them once the model
  // is complete.
  if (layout_.vertexLayout == 'C') {
    mesh->radius = r_.F32();
    mesh->box = {{r_.F32(), r_.F32(), r_.F32()}, {r_.F32(), r_.F32(), r_.F32()}};
  } else if (layout_.vertexLayout == 'A' &&
             !(std::isfinite(mesh->centre.x) && std::isfinite(mesh->centre.y) && std::isfinite(mesh->centre.z))) {
    meshCentresBad_ = true;
  }
  mesh->stripBase = int32_t(r_.U32());
  mesh->stripSpan = int32_t(r_.U32());
  if (!ReadIndices(&mesh->strip, &mesh->stripCount, mesh->stripBase, mesh->stripSpan)) return false;
  mesh->listBase = int32_t(r_.U32());
  mesh->listSpan = int32_t(r_.U32());
  if (!ReadIndices(&mesh->list, &mesh->listCount, mesh->listBase, mesh->listSpan)) return false;
  // A list holds whole triangles, so its count must divide by three.
  return mesh->listCount % 3 == 0 || Fail();
}

bool BodyReader::ReadGeometry() {
  const uint32_t n = r_.U32();
  if (!ReadFaces(n) || !ReadVertices()) return false;
  faceCount_ = n;
  // Faces precede vertices in the file, so their indices can be checked only now.
  for (const ModelFace& f : faces_) {
    for (uint32_t index : f.index) {
      if (index >= vertices_.size()) return Fail();
    }
  }
  const uint16_t meshes = r_.U16();
  // The current version must have exactly one mesh per slot. Other versions may differ, and a mesh
  // beyond the slots gets no material below.
  if (r_.failed || (h_.version == XK_MODEL_VERSION && meshes != slots_.slots.size())) return Fail();
  for (const ModelFace& f : faces_) {
    if (f.mesh >= meshes) return Fail();
  }
  std::vector<ModelMesh> read(meshes);
  for (ModelMesh& mesh : read) {
    if (!ReadMesh(&mesh)) return false;
  }
  ModelGeometry* g = xk_Model_CreateGeometry(model_);
  if (model_->flags & XK_MODEL_NEEDS_TANGENTS) g->vertexFormat |= 0x180;
  xk_ModelGeometry_AllocMeshes(g, meshes, read.data());
  for (size_t i = 0; i < g->meshes.size(); ++i) {
    Material* m = i < slots_.slots.size() ? slots_.slots[i] : nullptr;
    // The mesh takes its own reference, as the slots give theirs up when the reader is destroyed.
    if (m) m->AddRef();
    g->meshes[i].material = m;
  }
  g->faceCount = int32_t(n);
  // The face list is kept for a model that needs tangents even when the global flag asks to drop
  // it.
  if (!(xk_ModelFlags() & XK_MODELFLAGS_DROP_FACE_LIST) || (model_->flags & XK_MODEL_NEEDS_TANGENTS)) {
    g->faces = faces_;
  }
  xk_ModelGeometry_SetVertices(int(vertices_.size()), g, vertices_.data());
  xk_Model_UploadGeometry(model_);
  if (meshCentresBad_) xk_Model_RecomputeMeshCentres(model_);
  if (layout_.skeleton && (h_.flags & XK_MDL_SKELETON)) {
    // The skeleton reader uses the geometry's vertex count and positions, so it runs after the
    // vertices are set.
    if (!xk_ModelFile_ReadSkeleton(r_, g)) return false;
    xk_Model_RefreshSkinStreams(model_);
  }
  return true;
}

bool ReadSkin(ModelByteReader& r, ModelEditData* e) {
  const uint16_t bones = r.U16();
  // One bone record is a 32-byte name, a 2-byte value and twelve floats: 32 + 2 + 48 = 82.
  if (r.failed || bones > XK_SKELETON_MAX_BONES || !r.Has(uint64_t(bones) * 82)) return false;
  auto* skin = new ModelSkin();
  // Attached before it is filled, so on an early return the edit data already holds it.
  e->skin = skin;
  skin->bones.resize(bones);
  for (SkinBone& b : skin->bones) {
    r.Bytes(b.name, 32);
    b.name[31] = '\0';
    b.value = int8_t(r.U16());
    // The value is either -1 or the number of a bone in this skin.
    if (b.value >= int(bones) || b.value < -1) return false;
    float* m = &b.bind.m[0][0];
    for (int k = 0; k < 12; ++k) m[k] = r.F32();
  }
  const uint32_t count = r.U32();
  // Two bytes per vertex is the least possible, the influence count alone; the influences are
  // checked vertex by vertex below.
  if (r.failed || !r.Has(uint64_t(count) * 2)) return false;
  skin->vertices.resize(count);
  for (SkinVertex& v : skin->vertices) {
    v = SkinVertex{};
    const uint16_t influences = r.U16();
    // The limit keeps the writes below inside the vertex's fixed arrays.
    if (r.failed || influences > XK_SKIN_MAX_INFLUENCES || !r.Has(uint64_t(influences) * 18)) return false;
    v.count = int16_t(influences);
    for (int k = 0; k < influences; ++k) {
      v.bone[k] = r.U16();
      if (v.bone[k] >= bones) return false;
      v.weight[k] = r.Weight();
      v.offset[k] = {r.F32(), r.F32(), r.F32()};
    }
  }
  return !r.failed;
}

bool BodyReader::ReadEditData() {
  const uint64_t header = layout_.earlyEditHeader ? 0 : layout_.editSpareWord ? 8 : 4;
  const uint64_t vertexBytes = uint64_t(layout_.editVertexBytes), faceBytes = uint64_t(layout_.editFaceBytes);
  // The counts are checked against the bytes left before anything is sized from them.
  if (!r_.Has(header + uint64_t(editVertices_) * vertexBytes + uint64_t(editFaces_) * faceBytes)) return false;
  if (!xk_Model_CreateEditData(model_, int(editVertices_), int(editFaces_))) {
    // After this failure the model must not be touched again; clearing the pointer keeps Read from
    // releasing it.
    model_ = nullptr;
    return false;
  }
  ModelEditData* e = model_->editData;
  // Early versions have their edit flags right after the bounds, and Read has already taken them.
  if (!layout_.earlyEditHeader) {
    editFlags_ = r_.U32();
    if (layout_.editSpareWord) r_.Skip(4);
  }
  e->flags = editFlags_;
  for (EditVertex& v : e->vertices) {
    v.position = {r_.F32(), r_.F32(), r_.F32()};
    v.runLength = vertexBytes == 16 ? int16_t(r_.U32() & 0xFFFF) : 0;
  }
  for (EditFace& f : e->faces) {
    f = EditFace{};
    f.distance = r_.F32();
    f.normal = {r_.F32(), r_.F32(), r_.F32()};
    for (xkV3& n : f.cornerNormal) n = {r_.F32(), r_.F32(), r_.F32()};
    const uint32_t slot = r_.U32();
    // With slots present a number past the end is an error. Without slots the face has no
    // material, and only 0x0502 limits the number.
    if (slot < slots_.slots.size()) {
      f.material = slots_.slots[slot];
    } else if (!slots_.slots.empty() || (h_.version == 0x0502 && slot > 1023)) {
      return Fail();
    }
    f.group = uint16_t(r_.U32());
    for (int32_t& index : f.index) {
      index = int32_t(r_.U32());
      // Comparing as unsigned also rejects values that turned negative in the cast.
      if (uint32_t(index) >= editVertices_) return Fail();
    }
    for (uint32_t& c : f.colour) c = r_.U32();
    for (auto& corner : f.uv) {
      for (float& c : corner) c = r_.F32();
    }
    if (faceBytes >= 133) {
      const uint8_t bits = r_.U8();
      // Moves the three stored bits up by five places, so 5 becomes 0xA0.
      f.flags = uint16_t((bits & 1 ? 0x20 : 0) | (bits & 2 ? 0x40 : 0) | (bits & 4 ? 0x80 : 0));
    }
    if (faceBytes == 137) f.trailing = r_.U32();
  }
  // Version 0x0502 has a face-origin map but no geometry, so this and the next block never both
  // run. Each origin is the number of an edit face.
  if (h_.version == 0x0502) {
    if (!r_.Has(uint64_t(faceCount_) * 4)) return false;
    e->faceOrigin.resize(faceCount_);
    for (int32_t& origin : e->faceOrigin) {
      origin = int32_t(r_.U32());
      if (uint32_t(origin) >= editFaces_) return Fail();
    }
  }
  if (hasGeometry_) {
    // The extra four bytes are the word that says whether a vertex map follows.
    if (!r_.Has(uint64_t(faceCount_) * 4 + 4)) return false;
    e->faceOrigin.resize(faceCount_);
    for (int32_t& origin : e->faceOrigin) {
      origin = int32_t(r_.U32());
      if (uint32_t(origin) >= editFaces_) return Fail();
    }
    if (r_.U32() != 0) {
      const size_t g = vertices_.size();
      if (!r_.Has(uint64_t(g) * 4)) return false;
      e->vertexMap.resize(g);
      for (int32_t& entry : e->vertexMap) {
        entry = int32_t(r_.U32());
        if (uint32_t(entry) >= g) return Fail();
      }
    }
  }
  // Each vertex's run starts where the previous one ended: lengths 2, 0, 3 give starts 0, 2, 2 and
  // need 5 map entries. If the map is shorter, or absent, all runs are cleared so that none points
  // past its end.
  int32_t at = 0;
  for (EditVertex& v : e->vertices) {
    v.run = at;
    at += v.runLength;
  }
  if (size_t(at) > e->vertexMap.size()) {
    for (EditVertex& v : e->vertices) v.run = 0, v.runLength = 0;
  }
  if (layout_.skin && (e->flags & XK_EDIT_HAS_SKIN)) {
    if (!ReadSkin(r_, e)) return Fail();
    model_->flags |= XK_MODEL_SKINNED;
  }
  return !r_.failed;
}

Model* BodyReader::Read() {
  const uint16_t v = h_.version;
  editFaces_ = r_.U32();
  editVertices_ = r_.U32();
  uint32_t hasGeometry = layout_.vertexLayout ? 1 : 0;
  bool bounds = true;
  if (layout_.hasGeometryWord) {
    hasGeometry = r_.U32();
    bounds = hasGeometry == 1;
  }
  hasGeometry_ = hasGeometry == 1;
  const bool fileHasEdit = h_.flags & XK_MDL_EDIT_DATA;
  const bool keepBit = xk_ModelFlags() & XK_MODELFLAGS_KEEP_EDIT_DATA;
  // Versions 0x0503 to 0x0508 keep the edit data whenever the file has it; the others do so only
  // when the global flag asks for it.
  keepEdit_ = fileHasEdit && ((v >= 0x0503 && v <= 0x0508) || keepBit);
  // From 0x0506 on, a file with neither geometry nor edit data to build from has nothing to load.
  if (r_.failed || hasGeometry > 1 || (!hasGeometry && !keepEdit_ && layout_.buildWithoutGeometry)) return nullptr;
  model_ = xk_Model_Create(0, 0);
  if (!model_) return nullptr;
  model_->flags |= uint8_t(h_.flags & 0x1E);
  if (Compressed()) model_->flags2 |= XK_MODEL2_COMPRESSED;
  if (h_.flags & XK_MDL_THIN) model_->flags2 |= XK_MODEL2_THIN;
  std::string name = path_ ? path_ : "";
  const size_t slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name.erase(0, slash + 1);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  xk_Model_SetName(model_, name.c_str());
  bool ok = !bounds || ReadBounds();
  if (ok && layout_.earlyEditHeader) {
    editFlags_ = r_.U32();
    ok = r_.Skip(4);
  }
  ok = ok && ReadSlots();
  if (ok && v == 0x0502) {
    // Faces without vertices: only their count matters, for the face-origin map.
    faceCount_ = r_.U32();
    ok = ReadFaces(faceCount_);
    faces_.clear();
  }
  ok = ok && (!hasGeometry || ReadGeometry());
  if (ok && keepEdit_) ok = ReadEditData();
  // A 0x0509 file can carry a skin in its edit data without a skeleton in its geometry, in which
  // case the skin part is built here.
  if (ok && v == 0x0509 && hasGeometry && model_->editData && model_->editData->skin && !model_->geometry->skeleton) {
    ok = xk_Model_BuildGeometry(model_, nullptr, XK_BUILD_SKIN) == 0;
  }
  // Without stored geometry everything is built from the edit data, which the early test made sure
  // is kept.
  if (ok && !hasGeometry && layout_.buildWithoutGeometry) ok = xk_Model_BuildGeometry(model_, nullptr, XK_BUILD_ALL) == 0;
  if (!ok) {
    if (model_) model_->Release();
    return nullptr;
  }
  return model_;
}

bool ReadHeader(ModelByteReader& r, Header* h) {
  h->magic = r.U16();
  h->version = r.U16();
  h->checksum = 0;
  h->flags = 0;
  if (r.failed || (h->magic != XK_MODEL_MAGIC && h->magic != XK_MODEL_MAGIC_SHORT)) {
    xk_SetLastError(ERR_INVALID_PARAMETER);
    return false;
  }
  // Files up to 0x0506 have no checksum, and it stays 0 for them.
  if (h->version > 0x0506) h->checksum = r.U32();
  if (h->magic == XK_MODEL_MAGIC_SHORT) {
    // The short header must have 1 in the top half of this word, as in 0x00010000. It leaves the
    // flags at 0, so such a file has no edit data, compression or skeleton.
    if ((r.U32() >> 16) != 1 || r.failed) {
      xk_SetLastError(ERR_TOO_MANY_MODELS);
      return false;
    }
    return true;
  }
  const uint32_t word = r.U32();
  // Up to 0x0508 this word is a plain yes or no for edit data, and its other bits mean nothing.
  h->flags = h->version > 0x0508 ? word : (word ? XK_MDL_EDIT_DATA : 0);
  const uint32_t bodySize = r.U32();
  // An empty body is allowed only when edit data follows.
  if (r.failed || (bodySize == 0 && !(h->flags & XK_MDL_EDIT_DATA))) {
    xk_SetLastError(ERR_INVALID_PARAMETER);
    return false;
  }
  if (h->version == 0x0402 || h->version == 0x0403) r.Skip(4);
  return !r.failed;
}

Model* Placeholder() { return xk_Model_CreateCube("Box", 1.0f); }

} // namespace

// Returns null only for a missing buffer or a bad header. An unsupported version or an unreadable
// body gives a placeholder cube, without the hash and checksum set below.
Model* xk_Model_ReadFromMemory(const uint8_t* buffer, size_t size, const char* path, uint32_t nameHash) {
  if (ApplicationInfo* info = xk_DataPath_GetInstance()) xk_DataPath_SetModelFolder(info, path ? path : "");
  ModelByteReader r{buffer, buffer + size};
  Header h{};
  if (!buffer || !ReadHeader(r, &h)) return nullptr;
  Model* model = nullptr;
  if (IsBodyVersion(h.version)) {
    model = BodyReader(r, h, path).Read();
  } else if (xk_ModelFile_IsOldVersion(h.version)) {
    model = xk_Model_ReadOldVersion(r, h.version, h.flags, path);
  } else {
    xk_SetLastError(ERR_OUTDATED_VERSION);
  }
  if (!model) return Placeholder();
  // Recomputed from the vertices because files before 0x0509 store no box or radius for a mesh.
  if (h.version < 0x0509) xk_Model_RecomputeMeshBounds(model);
  model->nameHash = nameHash;
  model->checksum = h.checksum;
  // Edit colours before 0x0507 get the same halving and full alpha as the vertex colours of layout
  // A.
  if (h.version < 0x0507 && model->editData) {
    for (EditFace& f : model->editData->faces) {
      for (uint32_t& c : f.colour) c = ((c >> 1) & 0x7F7F7F) | 0xFF000000;
    }
  }
  return model;
}

} // namespace XK
