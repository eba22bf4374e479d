// Copying a material into another.
#include "engine/foundation/core/memory.h"
#include "engine/images/image.h"
#include "engine/materials/material.h"

namespace XK {

namespace {

// Gives the target its own list of layers. The images stay shared, with one reference added for
// each copied layer. The old layers must go first, because the assignment overwrites the list that
// refers to them.
void CopyLayers(Material* target, const Material* source) {
  target->RemoveLayersFrom(0);
  target->layers = source->layers;
  for (xkMaterialLayer& layer : target->layers) {
    xk_Image_AddRef(layer.image);
    if (!layer.transform) continue;
    // After the assignment this pointer still leads to the source's matrix, so the value is read
    // before the pointer is replaced. Without a block of its own, the target would share one
    // matrix with the source.
    const xkM23 transform = *layer.transform;
    layer.transform = static_cast<xkM23*>(xk_Mem_AllocPlain(sizeof(xkM23)));
    // When the allocation fails the layer is left with a null transform, not with the source's
    // pointer.
    if (layer.transform) *layer.transform = transform;
  }
}

void CopyPasses(Material* target, const Material* source) {
  target->ReleasePasses();
  // Passes of a layered material are built from its layers, so none are cloned here. A caller that
  // needs them runs xk_Material_RebuildIfLayered on the copy.
  if (source->flags2 & XK_MATFLAG2_LAYERED) {
    target->flags2 |= XK_MATFLAG2_LAYERED;
    return;
  }
  target->passCount = source->passCount;
  // Goes through every slot, not just passCount of them, so a slot that is empty in the source
  // becomes null in the target.
  for (int i = 0; i < MaterialBaseType::kMaxPasses; ++i)
    target->passes[i] = source->passes[i] ? source->passes[i]->Clone() : nullptr;
  if (source->shadowPass) target->shadowPass = static_cast<Material2RenderingPass*>(source->shadowPass->Clone());
}

} // namespace

void xk_Material_CopyFrom(Material* target, const Material* source) {
  // Copying a material onto itself has to stop here, since CopyLayers would empty the layers
  // before reading them.
  if (!target || !source || target == source) return;
  target->emissiveColour = source->emissiveColour;
  target->diffuseColour = source->diffuseColour;
  target->specularColour = source->specularColour;
  target->flags = source->flags;
  target->flags2 = source->flags2;
  target->word1 = source->word1;
  target->word2 = source->word2;
  target->SetLinkedObject(source->linkedObject);
  target->attachment = source->attachment;
  target->userText = source->userText;
  target->vertexNeeds = source->vertexNeeds;
  target->fileValue1 = source->fileValue1;
  target->fileValue2 = source->fileValue2;
  target->word3 = source->word3;
  target->surfaceType = source->surfaceType;
  target->collisionBits = source->collisionBits;
  target->zone = source->zone;
  target->halfWord = source->halfWord;
  target->packedValue = source->packedValue;
  CopyLayers(target, source);
  // The copy takes the source's name as well, so a caller that wants another name sets it after
  // this function returns.
  target->SetName(source->pathName);
  CopyPasses(target, source);
}

} // namespace XK
