// The texture group: the holder is a material (its element field). The transform type gives a
// layer an identity texture transform; the data types carry a waveform, a move or a list for
// that layer, and detach the layer's transform when they end.
//
// A detached layer keeps its transform block, reset to the identity: the material's built
// passes read the block through a pointer, so freeing it under them would leave them reading
// freed memory; an identity transform draws as none. The material frees the block with its
// layers.
#include "engine/foundation/core/memory.h"
#include "engine/materials/material.h"
#include "engine/maths/matrix23.h"
#include "engine/physics/dynamics/attributes/behaviours_local.h"

namespace XK {

namespace {

Material* HolderMaterial(xkDynHandle holder) {
  return holder ? static_cast<Material*>(reinterpret_cast<DynElementRef*>(holder)) : nullptr;
}

void Attach(xkDynHandle holder, xkAttrBehaviourType* behaviour, xkAttrTriggerType* trigger, const void* parameters,
            void* data) {
  xk_Behaviours_EnterRate(holder, behaviour, trigger, parameters, data);
  if (Material* material = HolderMaterial(holder))
    xk_SetMaterialTransformPtr(material, static_cast<const xkBehaviourRate*>(data)->row, xk_M23_GetIdentity());
}

void Detach(xkDynHandle holder, int layer) {
  Material* material = HolderMaterial(holder);
  xkMaterialLayer* l = material ? material->GetLayer(layer) : nullptr;
  if (l && l->transform) xk_M23_SetIdentity(l->transform);
}

void LeaveWave(xkDynHandle holder, xkAttrBehaviourType*, xkAttrTriggerType*, void* data) {
  Detach(holder, static_cast<const xkBehaviourRowWave*>(data)->row);
}

void LeaveMove2(xkDynHandle holder, xkAttrBehaviourType*, xkAttrTriggerType*, void* data) {
  Detach(holder, static_cast<const xkBehaviourMove2*>(data)->row);
}

void EnterList(xkDynHandle, xkAttrBehaviourType*, xkAttrTriggerType*, const void* parameters, void* data) {
  const auto* p = static_cast<const xkListParameters*>(parameters);
  auto* d = static_cast<xkBehaviourList*>(data);
  d->wave = xk_Waveform_FromDesc(*p->wave);
  d->value = p->value;
  if (p->count <= 0 || !p->values) return;
  d->values = static_cast<uint32_t*>(xk_Mem_Alloc(sizeof(uint32_t) * static_cast<size_t>(p->count), MEM_COPY, p->values));
  d->count = d->values ? p->count : 0;
}

void LeaveList(xkDynHandle, xkAttrBehaviourType*, xkAttrTriggerType*, void* data) {
  auto* d = static_cast<xkBehaviourList*>(data);
  xk_Mem_FreeIfSet(d->values);
  d->values = nullptr;
  d->count = 0;
}

constexpr uint32_t kRowWave = sizeof(xkBehaviourRowWave);
constexpr xkAttrBehaviourCallbacks kData = {xk_Behaviours_EnterRowWave, LeaveWave, nullptr};
constexpr xkAttrBehaviourCallbacks kList = {EnterList, LeaveList, nullptr};

constexpr xkBehaviourSpec kGroup[] = {
    {XK_BEHAVIOUR_TEXTURE_TRANSFORM, {Attach, nullptr, nullptr}, sizeof(xkBehaviourRate)},
    {XK_BEHAVIOUR_TEXTURE_DATA_1, kData, kRowWave},
    {XK_BEHAVIOUR_TEXTURE_DATA_2, kData, kRowWave},
    {XK_BEHAVIOUR_TEXTURE_DATA_3, kData, kRowWave},
    {XK_BEHAVIOUR_TEXTURE_DATA_4, kData, kRowWave},
    {XK_BEHAVIOUR_TEXTURE_DATA_5, kData, kRowWave},
    {XK_BEHAVIOUR_TEXTURE_2D_MOVE, {xk_Behaviours_EnterMove2, LeaveMove2, nullptr}, sizeof(xkBehaviourMove2)},
    {XK_BEHAVIOUR_TEXTURE_LIST_1, kList, sizeof(xkBehaviourList)},
    {XK_BEHAVIOUR_TEXTURE_LIST_2, kList, sizeof(xkBehaviourList)},
};

}  // namespace

std::span<const xkBehaviourSpec> xk_Behaviours_TextureGroup() { return kGroup; }

}  // namespace XK
