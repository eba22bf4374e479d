/*
 * Keeps models on one doubly linked list and manages the memory and materials that hang off each
 * of them. The constructor links a model and the destructor unlinks it before freeing its parts,
 * so name lookup, byte totals and the final release can all walk from g_head. Edit data and
 * geometry sit behind raw pointers owned by the model, and creating either one frees the old block
 * first. The material functions work from the geometry's meshes: one picks what a mesh draws with,
 * others replace, collect or summarise materials. The list and its counters are plain globals with
 * no locking here.
 */
#include "engine/materials/material_lookup.h"
#include "engine/scene/model/model.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <strings.h>

#include "engine/foundation/core/error.h"
#include "engine/foundation/core/memory.h"
#include "engine/materials/material.h"
#include "engine/scene/lump.h"
#include "engine/scene/model/model_buffers.h"
#include "engine/scene/model/skeleton.h"

namespace XK {

namespace {
Model* g_head = nullptr; // head->previous is the tail
int g_linked = 0;
int g_created = 0;
} // namespace

// The model joins the list before it has a name or geometry, so list walks must allow for both
// being null. g_created is not lowered by the destructor, unlike g_linked, which follows link and
// unlink.
Model::Model() {
  ++g_created;
  if (xk_ModelFlags() & XK_MODELFLAGS_DEFAULT_FORMAT) {
    flags |= XK_MODEL_DEFAULT_FORMAT;
  }
  xk_Model_Link(this);
}

Model::~Model() {
  // Unlinking comes first so that the list no longer leads to this model while its parts are being
  // freed.
  xk_Model_Unlink(this);
  xk_Model_FreeEditData(this);
  xk_Model_FreeData(this);
  xk_Model_FreeGeometry(this);
  xk_Model_SetName(this, nullptr);
}

const LightSet* Model::GetLightSet(Lump* lump) {
  return lump && lump->lightSet ? lump->lightSet : xk_LightSet_GetSharedEmpty();
}

Model* xk_Model_Create(int vertexCount, int faceCount) {
  Model* model = new (std::nothrow) Model();
  if (!model) {
    xk_SetLastError(ERR_OUT_OF_MEMORY);
    return nullptr;
  }
  // When xk_Model_CreateEditData fails it has already released the model, so releasing it again
  // here would be one time too many.
  if ((vertexCount || faceCount) && !xk_Model_CreateEditData(model, vertexCount, faceCount)) {
    return nullptr;
  }
  return model;
}

bool xk_Model_CreateEditData(Model* model, int vertexCount, int faceCount) {
  xk_Model_FreeEditData(model);
  // A negative count would become a huge size_t, so it is refused up front and reported like a
  // failed allocation.
  if (vertexCount < 0 || faceCount < 0) {
    model->Release();
    xk_SetLastError(ERR_OUT_OF_MEMORY);
    return false;
  }
  try {
    // The unique_ptr frees the partly built block if either assign throws; the model takes
    // ownership only once both arrays exist.
    auto edit = std::make_unique<ModelEditData>();
    edit->vertices.assign(size_t(vertexCount), EditVertex{});
    edit->faces.assign(size_t(faceCount), EditFace{});
    edit->model = model;
    model->editData = edit.release();
  } catch (const std::bad_alloc&) {
    model->Release();
    xk_SetLastError(ERR_OUT_OF_MEMORY);
    return false;
  }
  return true;
}

void xk_Model_FreeEditData(Model* model) {
  if (!model->editData) {
    return;
  }
  // The skin is a raw pointer that ModelEditData does not delete itself, so it has to go before
  // the block that holds it.
  delete model->editData->skin;
  delete model->editData;
  model->editData = nullptr;
}

ModelGeometry* xk_Model_CreateGeometry(Model* model) {
  xk_Model_FreeGeometry(model);
  auto* geometry = new ModelGeometry();
  geometry->model = model;
  // The running total starts with the struct alone. Mesh allocation and stream resizing adjust it
  // later, and xk_Models_TotalGeometryBytes sums it over the list.
  geometry->byteAccount = sizeof(ModelGeometry);
  model->geometry = geometry;
  return geometry;
}

void xk_ModelGeometry_AllocMeshes(ModelGeometry* geometry, int count, const ModelMesh* source) {
  geometry->meshes.assign(size_t(count), ModelMesh{});
  for (int i = 0; i < count; ++i) {
    ModelMesh& mesh = geometry->meshes[size_t(i)];
    if (source) {
      mesh = source[i];
    }
    // A copied mesh keeps the source's index arrays and counts but drops its device buffers, and
    // its back pointer must name the new owner instead of the source's geometry.
    mesh.stripBuffer = {};
    mesh.listBuffer = {};
    mesh.geometry = geometry;
  }
  geometry->byteAccount += int64_t(count) * int64_t(sizeof(ModelMesh));
}

void xk_Model_SetName(Model* model, const char* name) {
  // Once the memory system has shut down, the old string is abandoned instead of deleted. nameHash
  // is not updated here, and xk_Model_FindLoaded compares it whenever it is given a nonzero hash.
  if (model->name && !xk_Mem_IsShutDown()) {
    delete[] model->name;
  }
  model->name = nullptr;
  if (name) {
    model->name = new char[std::strlen(name) + 1];
    std::strcpy(model->name, name);
  }
}

const char* xk_Model_GetName(const Model* model) { return model->name ? model->name : ""; }

void xk_Model_Link(Model* model) {
  model->next = nullptr;
  if (!g_head) {
    g_head = model;
    model->previous = model;
  } else {
    Model* tail = g_head->previous;
    tail->next = model;
    model->previous = tail;
    g_head->previous = model;
  }
  ++g_linked;
}

void xk_Model_Unlink(Model* model) {
  // A linked model has a non-null previous, because the head points at the tail or, when alone, at
  // itself. Null therefore means not linked, and a repeated call does nothing.
  if (!model->previous) {
    return;
  }
  if (model == g_head) {
    g_head = model->next;
    // The new head inherits the tail pointer. If the model was alone, next is null and the list is
    // now empty.
    if (g_head) {
      g_head->previous = model->previous;
    }
  } else {
    model->previous->next = model->next;
    if (model->next) {
      model->next->previous = model->previous;
    } else {
      // The tail is being removed, so the head must point back at the model before it.
      g_head->previous = model->previous;
    }
  }
  model->previous = nullptr;
  model->next = nullptr;
  --g_linked;
}

// Moves the model to the tail and records the first one moved, so that everything from *first
// onward is the moved set if each model is passed once. With the list A B C, relinking A and then
// C gives B A C with *first at A.
void xk_Model_Relink(Model* model, Model** first) {
  xk_Model_Unlink(model);
  xk_Model_Link(model);
  if (!*first) {
    *first = model;
  }
}

void xk_Models_ResetList() {
  g_head = nullptr;
  g_linked = 0;
  g_created = 0;
}

Model* xk_Models_First() { return g_head; }
int xk_Models_LinkedCount() { return g_linked; }
int xk_Models_CreatedCount() { return g_created; }

void xk_Models_ReleaseAll() {
  // The list is copied before releasing because a model destroyed by Release unlinks itself and
  // clears its next pointer, which would cut a direct walk short.
  std::vector<Model*> models;
  for (Model* m = g_head; m; m = m->next) {
    models.push_back(m);
  }
  for (Model* m : models) {
    m->Release();
  }
}

int64_t xk_Models_TotalGeometryBytes() {
  int64_t total = 0;
  for (Model* m = g_head; m; m = m->next) {
    total += m->geometry ? m->geometry->byteAccount : 0;
  }
  return total;
}

Model* xk_Model_FindLoaded(const char* name, uint32_t hash) {
  for (Model* m = g_head; m; m = m->next) {
    if (m->name && strcasecmp(m->name, name) == 0 && (hash == 0 || m->nameHash == hash)) {
      return m;
    }
  }
  return nullptr;
}

// The extension block: a heap pointer, an entry count, two further heap pointers and the
// entries, each a heap pointer and a word.
struct ModelExtension {
  void* first;
  int32_t count;
  void* second;
  void* third;
  struct Entry {
    void* block;
    uint32_t word;
  } * entries;
};

void xk_Model_FreeData(Model* model) {
  auto* ext = static_cast<ModelExtension*>(model->extension);
  if (!ext) {
    return;
  }
  // A null entries pointer ends the loop at once, whatever the count says. The blocks must be
  // freed before the array that points to them.
  for (int i = 0; i < ext->count && ext->entries; ++i) {
    xk_Mem_FreeIfSet(ext->entries[i].block);
  }
  xk_Mem_FreeIfSet(ext->entries);
  xk_Mem_FreeIfSet(ext->second);
  xk_Mem_FreeIfSet(ext->third);
  xk_Mem_FreeIfSet(ext->first);
  xk_Mem_Free(ext);
  model->extension = nullptr;
}

// Null tells the caller not to draw the mesh: it is out of range or hidden, its callback refused,
// its material is invisible, or no material was found.
Material* xk_Model_GetMeshMaterial(Model* model, int meshIndex, Lump* lump) {
  ModelGeometry* g = model->geometry;
  if (!g || meshIndex < 0 || meshIndex >= g->MeshCount()) {
    return nullptr;
  }
  ModelMesh& mesh = g->meshes[size_t(meshIndex)];
  if (mesh.meshFlags & XK_MESH_HIDDEN) {
    return nullptr;
  }
  Material* override = lump ? dynamic_cast<Material*>(lump->materialOverride) : nullptr;
  const uint32_t lumpFlags = lump ? lump->flags : 0;
  Material* chosen;
  // The force flag takes the lump's override even over the mesh's own material, and even when the
  // override is null. Otherwise the override only fills in for a mesh without a material, unless
  // the lump forbids that and the default is used.
  if (lumpFlags & XK_LUMP_FLAG_FORCE_MATERIAL) {
    chosen = override;
  } else {
    chosen = mesh.material;
    if (!chosen) {
      chosen = (override && !(lumpFlags & XK_LUMP_FLAG_OVERRIDE_NOT_FALLBACK)) ? override : xk_Material_GetDefault();
    }
  }
  if (chosen && (lumpFlags & XK_LUMP_FLAG_ALT_MATERIAL)) {
    if (auto* linked = dynamic_cast<Material*>(chosen->linkedObject)) {
      chosen = linked;
    }
  }
  // The callback may replace the chosen material through the pointer, so the invisible test has to
  // come after it.
  if (mesh.drawCallback && !mesh.drawCallback(lump, &chosen, lump ? &lump->world : nullptr, &mesh)) {
    return nullptr;
  }
  if (chosen && (chosen->flags & XK_MATFLAG_INVISIBLE)) {
    return nullptr;
  }
  return chosen;
}

bool xk_Model_ReplaceMaterial(Model* model, Material* newMaterial, Material* oldMaterial) {
  bool changed = false;
  if (model->geometry) {
    for (ModelMesh& mesh : model->geometry->meshes) {
      if (mesh.material == oldMaterial) {
        // The new reference is taken before the old one is dropped, so passing the same material
        // twice cannot let its count reach zero in between.
        if (newMaterial) {
          newMaterial->AddRef();
        }
        ReferenceCount::Release(oldMaterial);
        mesh.material = newMaterial;
        changed = true;
      }
    }
  }
  if (model->editData) {
    for (EditFace& face : model->editData->faces) {
      // Edit faces hold plain pointers, so no reference counts change here.
      if (face.material == oldMaterial) {
        face.material = newMaterial;
        changed = true;
      }
    }
  }
  return changed;
}

void xk_Model_CollectMaterials(Model* model, Material** first) {
  if (!model->geometry) {
    return;
  }
  for (ModelMesh& mesh : model->geometry->meshes) {
    Material* m = mesh.material;
    // The first collected material must stay where it is, since the caller walks from it to the
    // end. For materials A, B, A, moving A again would give B A, and a walk from A would count 1
    // instead of 2.
    if (m && m != *first) {
      m->MoveToTail();
      if (!*first) {
        *first = m;
      }
    }
  }
}

void xk_Models_CollectMaterials(Model* firstModel, int* count) {
  Material* first = nullptr;
  for (Model* m = firstModel; m; m = m->next) {
    xk_Model_CollectMaterials(m, &first);
  }
  int n = 0;
  for (Material* m = first; m; m = m->next) {
    ++n;
  }
  *count = n;
}

uint32_t xk_Model_GetMeshFlags(const ModelGeometry* geometry) {
  static constexpr uint32_t kMaxFields[] = {0x3, 0xC, 0x70, 0x180, 0x1800, 0x1E000};
  static constexpr uint32_t kOrFields = 0x600 | 0x20000;
  uint32_t merged = 0;
  for (const ModelMesh& mesh : geometry->meshes) {
    if (!mesh.material) {
      continue;
    }
    const uint32_t needs = mesh.material->vertexNeeds;
    for (uint32_t field : kMaxFields) {
      // Each masked field keeps the larger value, compared in place without shifting. In field
      // 0x180, needs of 0x80 and 0x100 merge to 0x100, where a plain OR would give 0x180. The
      // kOrFields bits are independent and are simply combined.
      merged = (merged & ~field) | std::max(merged & field, needs & field);
    }
    merged |= needs & kOrFields;
  }
  if (merged == 0 || (geometry->model && (geometry->model->flags & XK_MODEL_DEFAULT_FORMAT))) {
    return XK_MODEL_DEFAULT_VERTEX_FORMAT;
  }
  return merged;
}

int xk_Model_CountCollisionFaces(const Model* model) {
  const ModelGeometry* g = model->geometry;
  if (!g) {
    return 0;
  }
  auto noCollision = [](const Material* m) { return m && (m->flags & XK_MATFLAG_NO_COLLISION); };
  // With no collision-free material in use, the stored count is the answer and the face list is
  // not read, so this also works when that list was dropped.
  if (std::none_of(g->meshes.begin(), g->meshes.end(), [&](const ModelMesh& m) { return noCollision(m.material); })) {
    return g->faceCount;
  }
  int count = 0;
  for (const ModelFace& face : g->faces) {
    if (face.mesh >= g->meshes.size() || !noCollision(g->meshes[face.mesh].material)) {
      ++count;
    }
  }
  return count;
}

int xk_Model_MarkChanged(Model* model, int which) {
  if (!model->geometry) {
    return ERR_MODEL_NO_GEOMETRY;
  }
  if (which == 0 || which == 1) {
    model->geometry->changeMarks |= XK_MODEL_VERTICES_CHANGED;
  }
  if (which == 0 || which == 2) {
    model->geometry->changeMarks |= XK_MODEL_FACES_CHANGED;
  }
  return 0;
}

int xk_Vertex_CompareWithTolerance(const xkV3& a, const xkV3& b) {
  const float d[3] = {a.x - b.x, a.y - b.y, a.z - b.z};
  for (float v : d) {
    if (v > 0.0001f) {
      return 1;
    }
    if (v < -0.0001f) {
      return -1;
    }
  }
  return 0;
}

Model* xk_Model_FromObject(LumpObject* object) { return dynamic_cast<Model*>(object); }

} // namespace XK
