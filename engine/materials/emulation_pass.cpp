/*
 * Holds the per-layer steps of an emulated pass and the transfer of the global shader state to and
 * from it. SetLayer stores a layer's coordinate settings in a slot of the pass, and
 * PackLayerSources later condenses the filled slots into key bytes, so it has to run after the
 * slots are set. ChooseBlend works out blending, alpha test and depth writing without touching the
 * pass. Save and Restore are mirror images over the pixel description and the vertex render-state
 * word.
 */
#include "engine/materials/emulation_pass.h"

#include <cstring>

#include "engine/images/image.h"
#include "engine/images/image_loader.h"
#include "engine/render/pixel_shader_desc.h"
#include "engine/render/shader_state.h"

namespace XK {

namespace {

constexpr uint32_t kStartHeader = 0x20005002;

// A null image counts as not padded.
bool IsPadded(const xkImage* image) {
  return image && (image->stateFlags.load(std::memory_order_acquire) & XK_IMAGE_STATE_PADDED);
}

} // namespace

void xk_EmulationState_Save(EmulationShaderState* state) {
  const PixelShaderDesc& desc = xk_PixelShaderDesc_Get();
  state->header = desc.word;
  // Sized by the saved arrays here and by the description's arrays in Restore, so the two pairs
  // must keep equal sizes or one of the copies would overrun.
  std::memcpy(state->operations, desc.stages, sizeof(state->operations));
  std::memcpy(state->layers, desc.sets, sizeof(state->layers));
  state->vertexRenderState = xk_VertexRenderState();
}

void xk_EmulationState_Restore(const EmulationShaderState& state) {
  PixelShaderDesc desc{state.header, {}, {}};
  std::memcpy(desc.stages, state.operations, sizeof(desc.stages));
  std::memcpy(desc.sets, state.layers, sizeof(desc.sets));
  xk_PixelShaderDesc_Set(desc);
  xk_VertexRenderState() = state.vertexRenderState;
}

// Leaves the vertex render-state word alone; the builder manages those bits itself.
void xk_EmulationState_ResetPixelState() { xk_PixelShaderDesc_Set({kStartHeader, {}, {}}); }

void xk_EmulationPass_SetLayer(RenderingPass* pass, int slot, const xkMaterialLayer& layer) {
  if (slot < 0 || slot >= RenderingPass::kCoordSources) return;
  auto* source = new xkTextureCoordSource;
  if (layer.layerFlags & XK_LAYERFLAG_SCROLL) source->sourceFlags |= 4;
  if (layer.layerFlags & XK_LAYERFLAG_FLIP_BY_TIME) {
    source->sourceFlags |= 1;
    source->flipSpeed = layer.flipSpeed;
  }
  if (layer.layerFlags & XK_LAYERFLAG_FRAME_CHOSEN) {
    source->sourceFlags |= 2;
    source->flipFrame = layer.flipFrame;
  }
  if (layer.transform || IsPadded(layer.image)) source->sourceFlags |= 8;
  source->transform = layer.transform;
  source->scrollX = layer.scrollU;
  source->scrollY = layer.scrollV;
  source->columns = layer.columns;
  source->rows = layer.rows;
  source->uvStream = layer.coordSet;
  source->textureIndex = static_cast<uint8_t>(slot);
  // The pass owns its sources. Deleting a null entry does nothing, so a first fill needs no test.
  delete pass->coordSources[slot];
  pass->coordSources[slot] = source;
}

void xk_EmulationPass_PackLayerSources(RenderingPass* pass) {
  pass->coordKeys = {};
  uint32_t count = 0;
  for (int slot = 0; slot < RenderingPass::kCoordSources; ++slot) {
    xkTextureCoordSource* source = pass->coordSources[slot];
    if (!source) continue;
    // An index of 255 stands for the slot's own number.
    const size_t texture = source->textureIndex == 255 ? static_cast<size_t>(slot) : source->textureIndex;
    // Checks the texture now bound to the pass, which may differ from the layer image seen in
    // SetLayer. The flag is only added here, not taken away.
    if (texture < pass->textures.size() && IsPadded(pass->textures[texture])) source->sourceFlags |= 8;
    // Stream 2 with scrolling and a flip flag gives 0x02 + 0x40 + 0x10 = 0x52, which slot 1 stores
    // as 0x5200. The shift fits a 32-bit value only for slots 0 to 3.
    uint32_t byte = source->uvStream & 7u;
    if (source->sourceFlags & 4) byte |= 0x40;
    if (source->sourceFlags & 8) byte |= 0x08;
    if (source->sourceFlags & 3) byte |= 0x10;
    pass->coordKeys.words[0] |= byte << (8 * slot);
    // This is the highest filled slot plus one, so gaps count: slot 2 alone gives 3.
    count = static_cast<uint32_t>(slot) + 1;
  }
  pass->needs2 = (pass->needs2 & 0x0FFFFFFFu) | (count << 28);
}

EmulationBlendChoice xk_EmulationPass_ChooseBlend(Material* material, const xkMaterialLayer& layer, int layerIndex,
                                                  bool translucent) {
  EmulationBlendChoice choice{false, false, true};
  const uint8_t textureFlags = layer.image ? layer.image->textureFlags : 0;
  // The first matching case wins, so blend mode 5 keeps depth writing on even for a translucent
  // layer.
  if (layer.blendMode == 5) {
    choice.blend = true;
  } else if (translucent) {
    choice.blend = true;
    choice.depthWrite = false;
  } else if (textureFlags & XK_IMAGE_TEX_ONE_BIT_ALPHA) {
    choice = {true, true, true};
  } else if (textureFlags & XK_IMAGE_TEX_ALPHA) {
    choice.blend = true;
    choice.depthWrite = false;
  } else {
    // Mode 0 is opaque and writes depth; another mode, such as 2, blends and does not.
    choice.blend = layer.blendMode != 0;
    choice.depthWrite = layer.blendMode == 0;
    if (material->flags & XK_MATFLAG_ALPHA_TEST) choice.blend = true;
  }
  if (xk_MaterialLayer_TypeInfo(layer.type).alphaTested) {
    choice.blend = false;
    choice.alphaTest = true;
    // Later layers of an alpha-tested type keep the depth choice made above.
    if (layerIndex == 0) choice.depthWrite = !(material->flags & XK_MATFLAG_0400);
  } else if (material->flags & XK_MATFLAG_0400) {
    choice.depthWrite = false;
  }
  // Comes last so that it overrides the earlier depth decisions for the first layer.
  if (layerIndex == 0 && (material->flags2 & XK_MATFLAG2_FORCE_DEPTH_WRITE)) choice.depthWrite = true;
  if (layer.image && xk_ImageLoader_IsDeferring() && !xk_Image_IsLoaded(layer.image))
    material->flags2 |= XK_MATFLAG2_PENDING_IMAGE;
  return choice;
}

} // namespace XK
