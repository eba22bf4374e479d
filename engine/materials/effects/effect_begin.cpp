// The renderer's slots, the derived matrices and the draw sequence of an effect material.
#include <algorithm>

#include "engine/images/image.h"
#include "engine/maths/matrix44.h"
#include "engine/materials/effects/effect_material.h"
#include "engine/materials/effects/effect_shared.h"
#include "engine/materials/effects/effect_shared_local.h"

namespace XK {
namespace {

// Keeps the renderer's current matrices, lights and other shared values in one module and hands
// them to effects as a material is drawn. Setters only store a matrix and mark what depends on it
// as stale; the derived matrices are worked out when first asked for. A draw selects a technique,
// calls Begin, which uploads the shared values that the material needs, then brackets each pass
// with BeginPass and EndPass and finishes with End.
EffectModule& M() { return xk_Effect_Module(); }

// Only the flags are cleared; the old matrices stay in place until Compute overwrites them.
void Forget(std::initializer_list<Derived> which) {
  for (Derived d : which) M().computed[int(d)] = false;
}

// Returns the cached matrix while its flag is set, otherwise builds it from the sources and sets
// the flag. The reference points into the module, so its contents change when the matrix is next
// rebuilt.
const xkM44& Compute(Derived d) {
  EffectModule& m = M();
  xkM44& out = m.derived[int(d)];
  if (m.computed[int(d)]) return out;
  switch (d) {
    case Derived::WorldView: xk_M44_Mul(&out, m.world, m.view); break;
    // Going through Compute also fills the WorldView entry, so one product serves both matrices.
    case Derived::WorldViewProjection: xk_M44_Mul(&out, Compute(Derived::WorldView), m.projection); break;
    case Derived::WorldInverse: xk_M44_Invert(&out, m.world); break;
    case Derived::WorldInverseTranspose:
      // The inverse is copied before transposing, so the cached WorldInverse stays untransposed.
      out = Compute(Derived::WorldInverse);
      xk_M44_Transpose(&out);
      break;
    case Derived::ViewInverse: xk_M44_Invert(&out, m.view); break;
    case Derived::ViewProjection: xk_M44_Mul(&out, m.view, m.projection); break;
    case Derived::ProjectionInverse: xk_M44_Invert(&out, m.projection); break;
    case Derived::Count: break;
  }
  m.computed[int(d)] = true;
  return out;
}

// When no effect holds the parameter the lookup gives null and the value is dropped without an
// error; the handle is used only after a successful lookup. The two helpers below work the same
// way.
void SetMatrix(SharedParam p, const xkM44& value) {
  GpuEffectHandle h;
  if (GpuEffect* e = xk_Effect_SharedFor(p, &h)) e->SetMatrix(h, &value.m[0][0]);
}

void SetFloats(SharedParam p, const float* values, uint32_t count) {
  GpuEffectHandle h;
  if (GpuEffect* e = xk_Effect_SharedFor(p, &h)) e->SetFloatArray(h, values, count);
}

void SetInt(SharedParam p, int32_t value) {
  GpuEffectHandle h;
  if (GpuEffect* e = xk_Effect_SharedFor(p, &h)) e->SetInt(h, value);
}

// The range test comes first and keeps the index within 0 to 4. A parameter whose byte is 5 or
// more counts as not needed.
bool Needs(const EffectMaterial* material, SharedParam p) {
  const SharedParamInfo& info = xk_Effect_SharedParamInfo(p);
  return info.needsByte < 5 && (material->needs[info.needsByte] & info.needsBit) != 0;
}

}  // namespace

void xk_Effect_SetWorldMatrix(const xkM44& m) {
  M().world = m;
  // This list must name each matrix that uses the world matrix, even through another one, as
  // WorldViewProjection does through WorldView. One left out would keep its flag and go on being
  // returned with old contents.
  Forget({Derived::WorldView, Derived::WorldViewProjection, Derived::WorldInverse, Derived::WorldInverseTranspose});
}

void xk_Effect_SetViewMatrix(const xkM44& m) {
  M().view = m;
  // WorldInverse and its transpose do not involve the view, so they stay cached across a camera
  // change.
  Forget({Derived::WorldView, Derived::WorldViewProjection, Derived::ViewInverse, Derived::ViewProjection});
}

void xk_Effect_SetProjectionMatrix(const xkM44& m) {
  M().projection = m;
  Forget({Derived::WorldViewProjection, Derived::ViewProjection, Derived::ProjectionInverse});
}

void xk_Effect_SetShadowMatrix(const xkM44& m) { M().shadow = m; }

void xk_Effect_SetModelEyePos(float x, float y, float z) {
  M().modelEye[0] = x, M().modelEye[1] = y, M().modelEye[2] = z;
}

// A parameter that is not one of the listed matrices gets the world matrix.
const xkM44& xk_Effect_DerivedMatrix(SharedParam p) {
  switch (p) {
    case SharedParam::WorldView: return Compute(Derived::WorldView);
    case SharedParam::WorldViewProjection: return Compute(Derived::WorldViewProjection);
    case SharedParam::WorldInverse: return Compute(Derived::WorldInverse);
    case SharedParam::WorldInverseTranspose: return Compute(Derived::WorldInverseTranspose);
    case SharedParam::ViewInverse: return Compute(Derived::ViewInverse);
    case SharedParam::ViewProjection: return Compute(Derived::ViewProjection);
    case SharedParam::ProjectionInverse: return Compute(Derived::ProjectionInverse);
    case SharedParam::View: return M().view;
    case SharedParam::Projection: return M().projection;
    case SharedParam::Shadow: return M().shadow;
    default: return M().world;
  }
}

// Sends the stored value whether or not a material needs it; Begin makes that check before
// calling.
void xk_Effect_UploadSlot(EffectSlot slot) {
  EffectModule& m = M();
  switch (slot) {
    case EffectSlot::World: SetMatrix(SharedParam::World, m.world); break;
    case EffectSlot::View: SetMatrix(SharedParam::View, m.view); break;
    case EffectSlot::Projection: SetMatrix(SharedParam::Projection, m.projection); break;
    case EffectSlot::Shadow: SetMatrix(SharedParam::Shadow, m.shadow); break;
    case EffectSlot::ModelEyePos: SetFloats(SharedParam::ModelEyePos, m.modelEye, 3); break;
    // The light arrays hold four lights of four floats, so a count of 6 is sent as 4.
    case EffectSlot::LightCount: SetInt(SharedParam::NumLights, int32_t(std::min(m.lightCount, 4u))); break;
    case EffectSlot::LightColours: SetFloats(SharedParam::LightColour, m.lightColours, 16); break;
    case EffectSlot::LightDirModel: SetFloats(SharedParam::LightDirModel, m.lightDirModel, 16); break;
    case EffectSlot::LightDirWorld: SetFloats(SharedParam::LightDirWorld, m.lightDirWorld, 16); break;
    case EffectSlot::DynamicGamma: SetFloats(SharedParam::DynamicGamma, m.gamma, 4); break;
    case EffectSlot::FogValues: SetFloats(SharedParam::FogValues, m.fogValues, 4); break;
    case EffectSlot::FogColour: SetFloats(SharedParam::FogColour, m.fogColour, 4); break;
    case EffectSlot::FogEnabled: SetInt(SharedParam::FogEnabled, m.fogEnabled); break;
    case EffectSlot::FrameStep: SetFloats(SharedParam::DeltaTime, &m.frameStep, 1); break;
    case EffectSlot::OverallTime: SetFloats(SharedParam::OverallTime, &m.overallTime, 1); break;
    case EffectSlot::RandomValues: SetFloats(SharedParam::RandomValues, m.random, 4); break;
  }
}

bool xk_Effect_HasDepthTechnique(const EffectMaterial* material) {
  return material && material->effect && material->techniqueDepth != 0;
}

// A depth pass on a material without a depth technique leaves the effect's current technique as it
// was, so callers should ask xk_Effect_HasDepthTechnique first.
void xk_Effect_SelectTechnique(EffectMaterial* material, bool depthPass) {
  if (!material || !material->effect) return;
  if (!depthPass) material->effect->SetTechnique(material->techniqueMain);
  else if (xk_Effect_HasDepthTechnique(material)) material->effect->SetTechnique(material->techniqueDepth);
}

// The pass count is zeroed before anything can fail, so a caller looping over it draws nothing
// after a false return. Fog, gamma and time values are not sent from here; they go out through
// xk_Effect_UploadSlot.
bool xk_Effect_Begin(EffectMaterial* material, uint32_t* passes) {
  *passes = 0;
  EffectModule& m = M();
  if (!m.shared || !material || !material->effect) return false;
  // Matrices, each derived one computed on its first need after a source changed.
  static constexpr SharedParam kMatrices[] = {
      SharedParam::World, SharedParam::WorldView, SharedParam::WorldViewProjection, SharedParam::WorldInverse,
      SharedParam::WorldInverseTranspose, SharedParam::View, SharedParam::ViewInverse, SharedParam::ViewProjection,
      SharedParam::Projection, SharedParam::ProjectionInverse};
  for (SharedParam p : kMatrices)
    if (Needs(material, p)) SetMatrix(p, xk_Effect_DerivedMatrix(p));
  // All four colours are uploaded together, so unused ones are blanked first: with two lights,
  // floats 8 to 15 become zero. This overwrites the stored colours, so raising the light count
  // later needs those colours set again.
  for (uint32_t i = std::min(m.lightCount, 4u); i < 4; ++i) std::fill_n(m.lightColours + i * 4, 4, 0.0f);
  if (Needs(material, SharedParam::ModelEyePos)) xk_Effect_UploadSlot(EffectSlot::ModelEyePos);
  if (Needs(material, SharedParam::NumLights)) xk_Effect_UploadSlot(EffectSlot::LightCount);
  if (Needs(material, SharedParam::LightColour)) xk_Effect_UploadSlot(EffectSlot::LightColours);
  if (Needs(material, SharedParam::LightDirModel)) xk_Effect_UploadSlot(EffectSlot::LightDirModel);
  if (Needs(material, SharedParam::LightDirWorld)) xk_Effect_UploadSlot(EffectSlot::LightDirWorld);
  // With no shadow image an empty texture is set, so one from an earlier draw does not stay bound
  // to the parameter.
  if (Needs(material, SharedParam::ShadowBuffer)) {
    GpuEffectHandle h;
    if (GpuEffect* e = xk_Effect_SharedFor(SharedParam::ShadowBuffer, &h))
      e->SetTexture(h, m.shadowImage ? m.shadowImage->texture : GpuTexture{});
  }
  if (Needs(material, SharedParam::Shadow)) xk_Effect_UploadSlot(EffectSlot::Shadow);
  if (Needs(material, SharedParam::RandomValues)) xk_Effect_UploadSlot(EffectSlot::RandomValues);
  if (material->parameterBlock) material->effect->ApplyParameterBlock(material->parameterBlock);
  // Set before Begin so that the states the effect applies go through this object.
  material->effect->SetStateManager(m.states.get());
  return material->effect->Begin(passes, 0) == kGpuOk;
}

void xk_Effect_BeginPass(EffectMaterial* material, uint32_t pass) {
  if (!M().shared || !material || !material->effect) return;
  // The pass number is set before the pass begins, so the pass starts with its own number.
  SetInt(SharedParam::PassNum, int32_t(pass));
  material->effect->BeginPass(pass);
}

bool xk_Effect_EndPass(EffectMaterial* material) {
  return M().shared && material && material->effect && material->effect->EndPass() == kGpuOk;
}

bool xk_Effect_End(EffectMaterial* material) {
  return M().shared && material && material->effect && material->effect->End() == kGpuOk;
}

}  // namespace XK
