/*
 * Manages what a pass owns: coordinate sources are deleted with the pass and duplicated on a
 * clone, images are reference counted, and state objects are shared, so only their pointers are
 * copied. Clone relies on the protected copy constructor here, which the derived classes' implicit
 * copies call.
 */
#include "engine/materials/rendering_pass.h"

#include "engine/images/image.h"
#include "engine/materials/material.h"

namespace XK {

RenderingPass::RenderingPass(const RenderingPass& other)
    : coordKeys(other.coordKeys), needs(other.needs), needs2(other.needs2), textures(other.textures),
      textureAliases(other.textureAliases), blendState(other.blendState),
      depthStencilState(other.depthStencilState), word(other.word) {
  // Each source becomes a new object, but its transform pointer is copied as it is, so both passes
  // read the same matrix.
  for (int i = 0; i < kCoordSources; ++i)
    if (other.coordSources[i]) coordSources[i] = new xkTextureCoordSource(*other.coordSources[i]);
  for (int i = 0; i < kSamplerStages; ++i) samplerStates[i] = other.samplerStates[i];
  for (xkImage* image : textures) xk_Image_AddRef(image);
}

RenderingPass::~RenderingPass() {
  for (xkTextureCoordSource* source : coordSources) delete source;
  for (xkImage* image : textures) xk_Image_Release(image);
}

RenderingPass* EmulationMaterialRenderingPass::Clone() const { return new EmulationMaterialRenderingPass(*this); }

RenderingPass* Material2RenderingPass::Clone() const { return new Material2RenderingPass(*this); }

// Pointers are nulled after deletion, so a second call finds nothing left to free.
void MaterialBaseType::ReleasePasses() {
  for (int i = 0; i < kMaxPasses; ++i) {
    programs[i].clear();
    lastProgram[i] = nullptr;
    delete passes[i];
    passes[i] = nullptr;
  }
  passCount = 0;
  shadowPrograms.clear();
  lastShadowProgram = nullptr;
  delete shadowPass;
  shadowPass = nullptr;
}

void xk_RenderingPass_SetTexture(RenderingPass* pass, int index, xkImage* image) {
  if (index < 0) return;
  const auto at = static_cast<size_t>(index);
  // Index 3 on an empty list grows it to 4 entries, with null in the gaps.
  if (pass->textures.size() <= at) pass->textures.resize(at + 1, nullptr);
  if (pass->textures[at] == image) return;
  xk_Image_AddRef(image);
  xk_Image_Release(pass->textures[at]);
  pass->textures[at] = image;
}

} // namespace XK
