// Building a material's passes: the layered path (analysis, emulation, requeue while an image
// loads) and the XML path (finishing the passes the file gave).
#include "engine/materials/pass_build.h"

#include <algorithm>

#include "engine/foundation/core/error.h"
#include "engine/foundation/system/render_lock.h"
#include "engine/images/image.h"
#include "engine/images/image_loader.h"
#include "engine/materials/emulation_pass.h"
#include "engine/materials/pass_program.h"
#include "platform/gpu/gpu_types.h"

namespace XK {

namespace {

constexpr uint32_t kFormatPosition = 0x4;
constexpr uint32_t kFormatTexCountShift = 13;
// Four bits, 13 to 16, hold the number of coordinate sets: two sets are 2 << 13 = 0x4000.
constexpr uint32_t kFormatTexCountMask = 0xFu << kFormatTexCountShift;
constexpr uint32_t kFormatTexCoords = 0x20000;
constexpr uint32_t kFormatNormal = 0x280;
constexpr uint32_t kFormatVertexColour = 0x800;
constexpr uint32_t kFormatAttachment = 0x180;

bool AttachmentWantsExtra(const Material* material) {
  return material->attachment && (material->attachment[3] & 0x10);
}

// Decides from the first enabled layer, or from layer 0 when all are disabled. It can also mark
// the material as waiting for its image, so it is more than a test.
bool FirstLayerTranslucent(Material* material) {
  if (material->flags & XK_MATFLAG_FORCE_TRANSLUCENT) return true;
  if (material->layers.empty()) return false;
  const auto enabled = std::find_if(material->layers.begin(), material->layers.end(), [](const xkMaterialLayer& l) {
    return !(l.layerFlags & XK_LAYERFLAG_DISABLED);
  });
  const xkMaterialLayer& layer = enabled == material->layers.end() ? material->layers[0] : *enabled;
  if (xk_MaterialLayer_TypeInfo(layer.type).neverTranslucentFirst) return false;
  // With alpha test on, reduced opacity alone doesn't make the material translucent; the later
  // checks still can.
  if (layer.opacity < 1.0f && !(material->flags & XK_MATFLAG_ALPHA_TEST)) return true;
  if (layer.blendMode != 0) return true;
  if (!layer.image) return false;
  if ((layer.image->textureFlags & XK_IMAGE_TEX_ALPHA) ||
      (layer.image->stateFlags.load(std::memory_order_acquire) & XK_IMAGE_STATE_ALPHA_ONLY))
    return true;
  // An image still loading may not show its alpha yet. The material counts as opaque for now and
  // is marked, so that xk_Material_BuildLayeredPasses queues it for a rebuild.
  if (xk_ImageLoader_IsDeferring() && !xk_Image_IsLoaded(layer.image))
    material->flags2 |= XK_MATFLAG2_PENDING_IMAGE;
  return false;
}

// The loader holds the reference taken when the material was queued, so a material released
// meanwhile lives until it has been rebuilt.
void RebuildQueued(Material* material) {
  xk_Material_BuildPasses(material, XK_BUILD_OPTIONS_DEFAULT);
  material->Release();
}

} // namespace

uint32_t xk_Material_LayerVertexNeeds(const Material* material) {
  uint32_t needs = kFormatPosition;
  for (const xkMaterialLayer& layer : material->layers) {
    if (!layer.image) continue;
    const uint8_t type = layer.type;
    // These types take no coordinate set from the vertices; of them, 4 and 11 don't ask for
    // normals either.
    const bool generated = type == 1 || type == 2 || type == 4 || type == 5 || type == 11 || type == 12;
    if (!generated) {
      const uint32_t wanted = static_cast<uint32_t>(layer.coordSet) + 1;
      // The count only grows: a layer on set 1 wants 2 sets, and a later layer on set 0 leaves
      // that 2 in place.
      if (((needs & kFormatTexCountMask) >> kFormatTexCountShift) < wanted)
        needs = (needs & ~kFormatTexCountMask) | (wanted << kFormatTexCountShift);
      needs |= kFormatTexCoords;
    }
    if (type == 1 || type == 2 || type == 5 || type == 12) needs |= kFormatNormal;
    if (layer.layerFlags & XK_LAYERFLAG_VERTEX_ALPHA) needs |= kFormatVertexColour;
  }
  if (material->flags & XK_MATFLAG_VERTEX_COLOUR) needs |= kFormatVertexColour;
  if (material->flags & XK_MATFLAG_LIT) needs |= kFormatNormal;
  if (AttachmentWantsExtra(material)) needs |= kFormatAttachment;
  return needs;
}

// Works out the derived bits from scratch, so a run after a layer change leaves no old ones
// behind. In the mask, 1 means coordinate set 0, 2 means set 1 and 4 means normals: one enabled
// image layer that uses set 1 on a lit material gives 2 | 4 = 6.
void xk_Material_AnalyseLayers(Material* material) {
  material->coordSetMask &= ~7u;
  material->flags &= ~XK_MATFLAG_ENV_MAPPED;
  for (xkMaterialLayer& layer : material->layers) {
    if (layer.layerFlags & XK_LAYERFLAG_DISABLED) continue;
    // Clamped before the translucency test at the end, which compares the opacity with 1.
    layer.opacity = std::clamp(layer.opacity, 0.0f, 1.0f);
    const LayerTypeInfo info = xk_MaterialLayer_TypeInfo(layer.type);
    if (layer.image && info.usesCoordSet) material->coordSetMask |= layer.coordSet == 1 ? 2u : 1u;
    if (info.needsNormals) {
      material->coordSetMask |= 4;
      material->flags |= XK_MATFLAG_ENV_MAPPED;
    }
  }
  if (material->flags & XK_MATFLAG_LIT) material->coordSetMask |= 4;
  material->flags &= ~XK_MATFLAG_TRANSLUCENT;
  if (FirstLayerTranslucent(material)) material->flags |= XK_MATFLAG_TRANSLUCENT;
}

int xk_Material_BuildLayeredPasses(Material* material, int32_t options) {
  xk_Material_AnalyseLayers(material);
  const int result = xk_Material_BuildEmulationPasses(material, options);
  if (material->flags2 & XK_MATFLAG2_PENDING_IMAGE) {
    // Cleared before queueing, so that the rebuild can mark the material again if its image is
    // still not loaded.
    material->flags2 &= ~XK_MATFLAG2_PENDING_IMAGE;
    // This reference belongs to the queue entry; RebuildQueued releases it after the rebuild.
    material->AddRef();
    xk_ImageLoader_QueueMaterial(material);
  }
  return result;
}

// Here renderState refers to the shared word, not a copy. Each pass resets the low five bits and
// bit 0x40 and stores the result as its stateKey, while the remaining bits carry over. The passes
// must be Material2RenderingPass objects, since the cast below is unchecked.
void xk_Material_PrepareXMLPasses(Material* material) {
  uint16_t& renderState = xk_VertexRenderState();
  for (int i = 0; i < MaterialBaseType::kMaxPasses; ++i) {
    RenderingPass* base = material->passes[i];
    if (!base) continue;
    auto* pass = static_cast<Material2RenderingPass*>(base);
    renderState &= ~0x1Fu;
    renderState = (material->flags2 & XK_MATFLAG2_FAR_PLANE) ? (renderState | 0x40) : (renderState & ~0x40);
    const bool translucent = pass->needs & (1u << 2);
    // A depth state already on the pass is kept; a missing one tests less-or-equal and writes
    // depth only when the pass is opaque.
    if (!pass->depthStencilState) {
      xkDepthStencilDesc depth = xk_DepthStencilRecord_Start();
      xk_DepthStencilRecord_SetDepth(&depth, 1, static_cast<uint32_t>(GpuCompare::LessEqual), translucent ? 0 : 1);
      pass->depthStencilState = xk_DepthStencilState_Get(depth);
    }
    // Pass 0 alone decides whether the whole material counts as translucent.
    if (i == 0) material->flags = translucent ? (material->flags | XK_MATFLAG_TRANSLUCENT)
                                              : (material->flags & ~XK_MATFLAG_TRANSLUCENT);
    if (pass->needs2 & (1u << 1)) material->flags |= XK_MATFLAG_OBJECT_COLOUR;
    xk_EmulationPass_PackLayerSources(pass);
    // A pass with bit 3 set and bit 22 clear gets both 0x5 and 0x2, so 0x7 is added.
    if (pass->needs & (1u << 3)) renderState |= 0x5;
    if (!(pass->needs & (1u << 22))) renderState |= 0x2;
    if (pass->needs & 3u) material->flags2 |= XK_MATFLAG2_FOG_PASS;
    pass->stateKey = renderState;
  }
}

int xk_Material_BuildPasses(Material* material, int32_t options) {
  if (!material) return ERR_INVALID_PARAMETER;
  // A draw on another thread reads the programs and flags under the lock: the whole rebuild is
  // done inside it, so no draw meets a half-built material or a dropped program.
  RenderLockScope lock;
  xk_Material_ClearPassBindings(material);
  if (!material->layers.empty()) material->flags2 |= XK_MATFLAG2_LAYERED;
  // xk_Material_ApplyPass picks the pass class to cast to by this same flag, so it must match the
  // kind of passes the material holds.
  const bool layered = material->flags2 & XK_MATFLAG2_LAYERED;
  const MaterialShaderHooks& hooks = xk_Material_ShaderHooks();
  if (layered)
    material->vertexNeeds = xk_Material_LayerVertexNeeds(material);
  else
    material->vertexNeeds = hooks.requiredVertexFormat ? hooks.requiredVertexFormat(material) : kFormatPosition;
  if (layered) return xk_Material_BuildLayeredPasses(material, options);
  xk_Material_PrepareXMLPasses(material);
  return 0;
}

void xk_Materials_InstallLoaderRebuild() { xk_ImageLoader_SetMaterialRebuild(RebuildQueued); }

} // namespace XK
