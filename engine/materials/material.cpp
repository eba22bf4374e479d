// Construction, names, layers, the global chain and destruction of materials.
#include "engine/materials/material.h"

#include <cstring>

#include "engine/foundation/core/error.h"
#include "engine/foundation/core/hash.h"
#include "engine/foundation/core/memory.h"
#include "engine/foundation/log/log.h"
#include "engine/foundation/system/render_lock.h"
#include "engine/images/image.h"

namespace XK {

namespace {

// Creates and destroys materials and keeps them in one doubly linked global chain between g_head
// and g_tail. The constructors all go through InitDefaults, which names the material, links it,
// gives it a first layer and builds passes if asked. Layers have no destructor, so their transform
// block and image reference are given back by ReleaseLayer, which RemoveLayersFrom calls before it
// shrinks the vector.
Material* g_head = nullptr;
Material* g_tail = nullptr;

constexpr uint32_t kWhite = 0xFFFFFFFFu;

// Example: 0xFF804000 gives red 128/255, about 0.5, green 64/255, about 0.25, blue 0 and alpha 1.
MaterialColour UnpackColour(uint32_t packed) {
  const auto byte = [packed](int shift) { return static_cast<float>((packed >> shift) & 0xFF) / 255.0f; };
  return {byte(16), byte(8), byte(0), byte(24)};
}

xkMaterialLayer DefaultLayer(int index) {
  xkMaterialLayer layer;
  // Even layers use texture-coordinate set 0 and odd layers set 1.
  layer.coordSet = static_cast<uint8_t>(index % 2);
  return layer;
}

void ReleaseLayer(xkMaterialLayer& layer) {
  xk_Image_Release(layer.image);
  layer.image = nullptr;
  xk_Mem_FreeIfSet(layer.transform);
  layer.transform = nullptr;
}

} // namespace

Material::Material(const char* name, uint32_t packedColour) { InitDefaults(name, packedColour, nullptr, 0, true); }
Material::Material(const char* name, xkImage* image, uint8_t blendMode) {
  InitDefaults(name, kWhite, image, blendMode, false);
}
Material::Material(const char* name, xkImage* image) { InitDefaults(name, kWhite, image, 0, true); }
Material::Material(const char* name) { InitDefaults(name, kWhite, nullptr, 0, false); }
Material::Material() { InitDefaults(nullptr, kWhite, nullptr, 0, false); }

void Material::InitDefaults(const char* name, uint32_t packedColour, xkImage* image, uint8_t blendMode,
                            bool buildPasses) {
  SetName(name);
  LinkAtHead();
  packedValue = XK_MATERIAL_PACKED_DEFAULT;
  emissiveColour = {0.0f, 0.0f, 0.0f, 1.0f};
  diffuseColour = UnpackColour(packedColour);
  flags |= XK_MATFLAG_CONSTRUCTED;
  // On the still empty vector this adds one default layer and sets the layered flag; layers[0]
  // does not exist before it.
  RemoveLayersFrom(1);
  layers[0].blendMode = blendMode;
  if (image) xk_MaterialLayer_SetImage(image, &layers[0]);
  // Comes last because the passes are made from the layer's image and blend mode.
  if (buildPasses) xk_Material_BuildPasses(this);
}

Material::~Material() {
  // Unlinked first, so that a walk along the chain no longer meets a material being taken apart.
  UnlinkFromChain();
  {
    RenderLockScope lock;
    RemoveLayersFrom(0);
    ReferenceCount::Release(linkedObject);
    linkedObject = nullptr;
    SetName(nullptr);
  }
  ReleasePasses();
}

void Material::SetName(const char* name) {
  // The old name is freed before the new one is copied, so name must not point into this
  // material's own pathName.
  xk_Mem_FreeIfSet(pathName);
  pathName = nullptr;
  shortName = nullptr;
  nameHash = 0;
  if (!name) return;
  size_t length = std::strlen(name);
  // Only a dot exactly four characters from the end counts: "wall.png" becomes "wall", but
  // "wall.jpeg" stays whole.
  if (length >= 4 && name[length - 4] == '.') length -= 4;
  pathName = static_cast<char*>(xk_Mem_AllocPlain(length + 1));
  if (!pathName) return;
  std::memcpy(pathName, name, length);
  pathName[length] = '\0';
  nameHash = xk_Hash_StringNoCase(pathName);
  // Points into pathName and is not freed by itself. For "walls/brick" it ends at "brick", while
  // the hash covers the whole path.
  shortName = pathName;
  for (const char* c = pathName; *c; ++c)
    if (*c == '\\' || *c == '/') shortName = c + 1;
}

xkMaterialLayer* Material::GetLayer(int index) {
  if (index < 0 || static_cast<size_t>(index) >= layers.size()) return nullptr;
  // The pointer goes stale as soon as the layer vector is resized.
  return &layers[static_cast<size_t>(index)];
}

// With three layers, first = 1 releases layers 1 and 2. With one layer, first = 3 releases nothing
// and adds layers 1 and 2. Negative values act as 0.
void Material::RemoveLayersFrom(int first) {
  const size_t keep = first < 0 ? 0 : static_cast<size_t>(first);
  for (size_t i = keep; i < layers.size(); ++i) ReleaseLayer(layers[i]);
  if (keep == 0) {
    layers.clear();
    flags2 &= ~XK_MATFLAG2_LAYERED;
    return;
  }
  if (keep < layers.size()) layers.resize(keep);
  while (layers.size() < keep) layers.push_back(DefaultLayer(static_cast<int>(layers.size())));
  flags2 |= XK_MATFLAG2_LAYERED;
}

void Material::SetLinkedObject(ReferenceCount* object) {
  // Without this, setting the same object again could release its last reference before taking a
  // new one.
  if (object == linkedObject) return;
  ReferenceCount::Release(linkedObject);
  linkedObject = object;
  if (object) object->AddRef();
}

void Material::LinkAtHead() {
  previous = nullptr;
  next = g_head;
  if (g_head) g_head->previous = this;
  g_head = this;
  if (!g_tail) g_tail = this;
}

void Material::UnlinkFromChain() {
  // A lone material has no neighbours, so the head is compared too. For a material not in the
  // chain nothing happens.
  const bool linked = g_head == this || previous || next;
  if (!linked) return;
  if (previous) previous->next = next; else g_head = next;
  if (next) next->previous = previous; else g_tail = previous;
  // Cleared so that the test above sees the material as unlinked next time.
  next = previous = nullptr;
}

void Material::MoveToTail() {
  // Moving A in the chain A, B, C gives B, C, A. A lone material empties the chain here, and both
  // ends are set again below.
  UnlinkFromChain();
  previous = g_tail;
  next = nullptr;
  if (g_tail) g_tail->next = this;
  g_tail = this;
  if (!g_head) g_head = this;
}

Material* xk_Materials_First() { return g_head; }

int xk_Materials_Count() {
  int count = 0;
  for (Material* m = g_head; m; m = m->next) ++count;
  return count;
}

void xk_MaterialLayer_SetImage(xkImage* image, xkMaterialLayer* layer) {
  if (layer->image == image) return;
  // The new reference is taken before the old one is dropped, so a root shared by both images does
  // not run out of references in between.
  xk_Image_AddRef(image);
  xk_Image_Release(layer->image);
  layer->image = image;
}

int xk_SetMaterialTransformPtr(Material* material, int layerIndex, const xkM23* transform) {
  // These cases also return 0, although no transform is stored.
  if (!material || layerIndex < 0) return 0;
  // Index 2 on a one-layer material asks for three layers; since that is more than it has, nothing
  // is released.
  if (static_cast<size_t>(layerIndex) >= material->layers.size()) material->RemoveLayersFrom(layerIndex + 1);
  xkMaterialLayer* layer = material->GetLayer(layerIndex);
  if (!layer) return 0;
  // A block from an earlier call is reused and just overwritten.
  if (!layer->transform) {
    layer->transform = static_cast<xkM23*>(xk_Mem_AllocPlain(sizeof(xkM23)));
    if (!layer->transform) {
      xk_Log_Printf("xk_SetMaterialTransformPtr::XK_ERROR_NO_MEMORY\n");
      return ERR_OUT_OF_MEMORY;
    }
  }
  *layer->transform = *transform;
  return 0;
}

int32_t xk_Material_GetSubstance(const Material* material) { return material->surfaceType; }

void xk_Material_SetSubstance(int32_t number, Material* material) { material->surfaceType = number; }

bool xk_Material_FindUserText(const Material* material, const char* text) {
  // The search is case-sensitive, and an empty text is found in any material.
  return material && text && material->userText.find(text) != std::string::npos;
}

} // namespace XK
