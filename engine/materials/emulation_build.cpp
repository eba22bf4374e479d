// The fixed-function emulation builder: one pass per texture layer (a layer of blend mode 6
// joins the pass before it as a second texture stage), at most three passes.
#include "engine/foundation/core/error.h"
#include "engine/materials/emulation_pass.h"
#include "engine/materials/pass_build.h"
#include "engine/render/pixel_shader_desc.h"
#include "platform/gpu/gpu_types.h"

namespace XK {

namespace {

// Turns a material's texture layers into emulated rendering passes, each with its own textures,
// samplers, blend and depth state. The pixel description and the vertex render-state word are
// globals: the loop edits them layer by layer, and SavePass copies them into the pass, so whatever
// a pass needs must be recorded before that copy. After a save the builder either keeps the pass
// open for a joining layer, or resets the pixel description and starts the next pass. The
// render-state word is not reset between passes; its bits are rewritten as layers are handled.
constexpr int kLayeredPassLayers = 3;
constexpr uint16_t kRenderStateLowBits = 0x1F;
constexpr uint16_t kRenderStateFarPlane = 0x40;
constexpr uint16_t kRenderStateAlphaTest = 0x2000;

// Callers pass a masked flag word as `on`; the conversion to bool makes any nonzero bit count as
// set, whatever its position.
void SetBit(uint16_t& word, uint16_t bit, bool on) { word = on ? (word | bit) : (word & ~bit); }

uint32_t Code(GpuBlend value) { return static_cast<uint32_t>(value); }
uint32_t Code(GpuCompare value) { return static_cast<uint32_t>(value); }

// The operation count sits in bits 24 to 27 of the header, so the start header 0x20005002 reads as
// zero operations.
uint32_t OperationCount() { return (xk_PixelShaderDesc_Get().word >> 24) & 0xF; }

void SetHeader(uint32_t header) {
  PixelShaderDesc desc = xk_PixelShaderDesc_Get();
  desc.word = header;
  xk_PixelShaderDesc_Set(desc);
}

// Source kinds and destinations of the stage operations.
enum : uint32_t { kSrcStage = 1, kSrcOutAlpha = 3, kSrcTexture = 4, kSrcLayerAlpha = 9 };
enum : uint32_t { kDestStage = 0, kDestAlpha = 2 };
enum : uint32_t { kOpMultiply = 3, kOpCopy = 5 };

// Uses the current count as the index, so a new operation lands behind the earlier ones. This
// relies on xk_PixelState_SetOperation moving the count on.
void AppendOperation(uint32_t a, uint32_t aIndex, uint32_t b, uint32_t bIndex, uint32_t op, uint32_t destination) {
  xk_PixelState_SetOperation(OperationCount(), a, aIndex, b, bIndex, 0, 0, 0, op, destination);
}

void RecordPixelState(const xkMaterialLayer& layer, int i) {
  // Without an image the mask drops bits 4 to 11 and 15 to 27, the operation count among them, and
  // sets bits 12 to 14. For example 0x20005001 becomes 0x20007001.
  if (!layer.image) {
    SetHeader((xk_PixelShaderDesc_Get().word & 0xF000700Fu) | 0x7000u);
    return;
  }
  const auto index = static_cast<uint32_t>(i);
  xk_PixelState_SetLayer(index, layer.coordSet, index);
  // A joining layer multiplies its texture into the colour and alpha left by the operations before
  // it, where other layers overwrite them with a copy.
  if (layer.blendMode == 6) {
    AppendOperation(kSrcStage, 0, kSrcTexture, index, kOpMultiply, kDestStage);
    AppendOperation(kSrcOutAlpha, 0, kSrcTexture, index, kOpMultiply, kDestAlpha);
    return;
  }
  AppendOperation(kSrcTexture, index, 0, 0, kOpCopy, kDestStage);
  if (i < 4) AppendOperation(kSrcLayerAlpha, index, 0, 0, kOpCopy, kDestAlpha);
}

uint8_t RewrittenCoordSet(const xkMaterialLayer& layer) {
  // Running this twice gives the same result as running it once, which matters because the builder
  // applies it again on later layers. Type 0 keeps sets 0 and 1 and turns a higher one, say 3,
  // into 0.
  switch (layer.type) {
    case 0: return layer.coordSet > 1 ? 0 : layer.coordSet;
    case 4: return 7;
    case 5: return 4;
    case 11: return 5;
    case 12: return 6;
    default: return layer.coordSet;
  }
}

xkSamplerDesc LayerSampler(const Material* material, const xkMaterialLayer& layer) {
  xkSamplerDesc sampler;
  xk_SamplerDesc_SetDefaults(&sampler);
  sampler.addressU = static_cast<uint32_t>(static_cast<int32_t>(layer.addressU));
  sampler.addressV = static_cast<uint32_t>(static_cast<int32_t>(layer.addressV));
  const auto filter = [](GpuFilter f) { return static_cast<uint32_t>(f); };
  // The anisotropic flag wins over the filtered one, which leaves the bias and anisotropy at their
  // defaults. The mip filter is chosen separately below.
  if (material->flags & XK_MATFLAG_ANISOTROPIC) {
    sampler.minFilter = filter(GpuFilter::Anisotropic);
    sampler.magFilter = filter(GpuFilter::Linear);
    sampler.mipLodBias = -1.0f;
    sampler.maxAnisotropy = 4;
  } else if (material->flags & XK_MATFLAG_FILTERED) {
    sampler.minFilter = filter(GpuFilter::Anisotropic);
    sampler.magFilter = filter(GpuFilter::Linear);
  } else {
    sampler.minFilter = sampler.magFilter = filter(GpuFilter::Point);
  }
  sampler.mipFilter = filter((material->flags & XK_MATFLAG_MIPMAP) ? GpuFilter::Linear : GpuFilter::None);
  return sampler;
}

void SetLayerBlend(xkAlphaDesc& record, const Material* material, const xkMaterialLayer& layer) {
  const bool alphaTest = material->flags & XK_MATFLAG_ALPHA_TEST;
  // A mode above 7 leaves the record as it was started. With the alpha-test flag the factors
  // become One and Zero, so the source replaces the destination even when ChooseBlend turns
  // blending on.
  if (layer.blendMode > 7 && !alphaTest) return;
  const LayerBlendInfo info = xk_MaterialLayer_BlendInfo(layer.blendMode);
  record.blend.srcBlend = alphaTest ? Code(GpuBlend::One) : Code(info.source);
  record.blend.destBlend = alphaTest ? Code(GpuBlend::Zero) : Code(info.destination);
  record.blend.blendOp = static_cast<uint32_t>(info.reverseSubtract ? GpuBlendOp::RevSubtract : GpuBlendOp::Add);
  record.blend.srcBlendAlpha = 0xFFFFFFFFu;
  record.blend.destBlendAlpha = 0xFFFFFFFFu;
  record.blend.blendOpAlpha = -1;
  record.blend.separateAlpha = 0;
}

uint32_t DepthFunction(const Material* material, int i) {
  // Needs at least one layer. When the first layer's type is alpha tested, later layers draw only
  // where depth is equal, which confines them to the pixels that the first one kept. This takes
  // precedence over both depth flags below.
  const bool firstAlphaTested = xk_MaterialLayer_TypeInfo(material->layers[0].type).alphaTested;
  if (firstAlphaTested) return Code(i == 0 ? GpuCompare::LessEqual : GpuCompare::Equal);
  if (material->flags & XK_MATFLAG_NO_DEPTH_TEST) return Code(GpuCompare::Always);
  if (material->flags & XK_MATFLAG_DEPTH_GREATER) return Code(GpuCompare::Greater);
  return Code(GpuCompare::LessEqual);
}

void SetMaterialNeeds(RenderingPass* pass, const Material* material) {
  if (!(material->flags & XK_MATFLAG_NO_RECEIVE_SHADOWS)) pass->needs |= 1u << 24;
  if (material->flags & XK_MATFLAG_FOG) {
    pass->needs |= 1u << 0;
    pass->needs2 |= 1u << 11;
  }
  if (material->flags & XK_MATFLAG_ALPHA_FOG) {
    pass->needs |= 1u << 1;
    pass->needs2 |= 1u << 10;
  }
}

void SetLightingNeeds(RenderingPass* pass, const Material* material) {
  // Bits 13 to 16 are cleared first, so calling this again for a joined layer replaces the earlier
  // choice. Per-pixel lighting with specular gives 0x18000, the other path with specular 0x6000,
  // and an unlit material 0.
  pass->needs &= ~(0xFu << 13);
  if (!(material->flags & XK_MATFLAG_LIT)) return;
  const bool specular = material->flags & XK_MATFLAG_SPECULAR;
  if (material->flags2 & XK_MATFLAG2_PER_PIXEL) {
    pass->needs |= 1u << 15;
    if (specular) pass->needs |= 1u << 16;
  } else {
    pass->needs |= 1u << 13;
    if (specular) pass->needs |= 1u << 14;
  }
}

// May run more than once on a pass: packing rebuilds the keys from scratch and the state copy
// overwrites the previous one. Layer sources must be set beforehand.
void SavePass(EmulationMaterialRenderingPass* pass) {
  xk_EmulationPass_PackLayerSources(pass);
  xk_EmulationState_Save(&pass->state);
}

EmulationMaterialRenderingPass* StartPass(Material* material) {
  auto* pass = new EmulationMaterialRenderingPass;
  material->passes[material->passCount++] = pass;
  return pass;
}

} // namespace

// Layers with blend modes 0, 6 and 2 give two passes: the first holds layers 0 and 1, the second
// holds layer 2.
int xk_Material_BuildEmulationPasses(Material* material, int32_t options) {
  material->ReleasePasses();
  if (material->flags & XK_MATFLAG_SPECULAR || material->flags2 & XK_MATFLAG2_PER_PIXEL)
    material->flags2 |= XK_MATFLAG2_NEEDS_EXTRA;
  uint16_t& renderState = xk_VertexRenderState();
  renderState &= ~kRenderStateLowBits;
  xk_EmulationState_ResetPixelState();
  EmulationMaterialRenderingPass* pass = StartPass(material);
  const int layerCount = static_cast<int>(material->layers.size());
  for (int i = 0; i < layerCount && pass && i < kLayeredPassLayers; ++i) {
    SetMaterialNeeds(pass, material);
    SetBit(renderState, kRenderStateFarPlane, material->flags2 & XK_MATFLAG2_FAR_PLANE);
    // Forces the low four bits to 1, so the start header 0x20005002 becomes 0x20005001.
    SetHeader((xk_PixelShaderDesc_Get().word & ~0xEu) | 1u);
    xkMaterialLayer& layer = material->layers[static_cast<size_t>(i)];
    if (i > 0 && !layer.image) break;
    if (layer.layerFlags & XK_LAYERFLAG_DISABLED) continue;
    if (layer.blendMode == 5) material->flags2 |= XK_MATFLAG2_NEEDS_EXTRA;

    xkAlphaDesc blend = xk_BlendRecord_Start();
    if (material->flags & XK_MATFLAG_TRANSLUCENT) {
      blend.colourWriteMask = 7;
      SetBit(renderState, kRenderStateAlphaTest, false);
    } else {
      SetBit(renderState, kRenderStateAlphaTest, material->flags & XK_MATFLAG_ALPHA_TEST);
    }
    xkDepthStencilDesc depth = xk_DepthStencilRecord_Start();
    xk_DepthStencilRecord_SetDepth(&depth, 1, DepthFunction(material, i), 1);
    SetBit(renderState, 0x4, material->flags & XK_MATFLAG_VERTEX_COLOUR);
    SetBit(renderState, 0x8, material->flags & (XK_MATFLAG_OBJECT_COLOUR | XK_MATFLAG_MATERIAL_COLOUR));

    const xkSamplerState* sampler = xk_SamplerState_Get(LayerSampler(material, layer));
    if (!sampler) return ERR_INVALID_PARAMETER;
    // Slots follow the layer's index in the material, not its place in the pass: layer 1 uses slot
    // 1 even when it opens a pass of its own. RecordPixelState and SetLayer use the same index.
    pass->samplerStates[i] = sampler;
    xk_RenderingPass_SetTexture(pass, i, layer.image);
    SetLightingNeeds(pass, material);
    SetLayerBlend(blend, material, layer);
    const bool translucent = (material->flags & XK_MATFLAG_TRANSLUCENT) ||
                             (layer.opacity < 1.0f && !(material->flags & XK_MATFLAG_ALPHA_TEST));
    // Has to run before RecordPixelState and SetLayer, which both read coordSet; `layer` is a
    // reference, so it sees the new value.
    if (options & XK_BUILD_OPTION_COORD_REWRITE)
      for (int k = layerCount - 1; k >= 0; --k)
        material->layers[static_cast<size_t>(k)].coordSet = RewrittenCoordSet(material->layers[static_cast<size_t>(k)]);
    const EmulationBlendChoice choice = xk_EmulationPass_ChooseBlend(material, layer, i, translucent);
    RecordPixelState(layer, i);
    // A layer that joins a pass keeps the blend state, depth state and render-state bits 0x1 and
    // 0x2 chosen by the layer that opened it.
    if (layer.blendMode != 6 || i == 0) {
      SetBit(renderState, 0x1, layer.blendMode == 7 || (layer.layerFlags & XK_LAYERFLAG_VERTEX_ALPHA));
      SetBit(renderState, 0x2, (material->flags & (XK_MATFLAG_OBJECT_COLOUR | XK_MATFLAG_MATERIAL_COLOUR)) ||
                                   layer.opacity < 1.0f);
      blend.alphaFunc = Code(GpuCompare::GreaterEqual);
      blend.alphaTestEnable = choice.alphaTest;
      blend.alphaBlendEnable = choice.blend;
      // Replaces the depth-write setting made earlier, so it must precede the state lookup.
      depth.words[2] = choice.depthWrite;
      pass->depthStencilState = xk_DepthStencilState_Get(depth);
      pass->blendState = xk_AlphaState_Get(blend);
    }
    xk_EmulationPass_SetLayer(pass, i, layer);

    const int nextIndex = i + 1;
    // With five layers, layer 2 counts as the last one, because index 3 reaches the limit.
    const bool nextExists = nextIndex < layerCount && nextIndex < kLayeredPassLayers;
    if (nextExists && material->layers[static_cast<size_t>(nextIndex)].blendMode == 6) {
      // Saved although the pass stays open, so it is complete even if the joining layer turns out
      // to be disabled or without an image. The pixel description is kept, and the joining layer's
      // operations go behind those already there.
      SavePass(pass);
      continue;
    }
    if (!nextExists) {
      SavePass(pass);
      pass = nullptr;
      continue;
    }
    AppendOperation(kSrcLayerAlpha, 0, 0, 0, kOpCopy, kDestAlpha); // fails when the count cannot grow
    // Must come before the reset, which wipes the operations just recorded.
    SavePass(pass);
    xk_EmulationState_ResetPixelState();
    pass = StartPass(material);
  }
  return 0;
}

} // namespace XK
