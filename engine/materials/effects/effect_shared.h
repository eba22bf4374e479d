#pragma once
// Shared effect parameters: the one pool every effect material compiles into, the effect that
// declares the shared parameters, the macro table of every effect compile, the engine-wide values
// behind the shared parameters with their setters, and the per-draw sequence (technique, begin
// with what the material needs, passes, end).
//
// Without a device, or when the shared effect failed to compile, setters change only the stored
// values and begin, pass and end return false, so the draw layer takes its ordinary path.
//
// The world, view, projection and shadow matrices and the model eye position are slots that the
// renderer fills before a draw; every write of world, view or projection forgets the derived
// matrices, which are computed again when an effect needs them.
//
// Threads: creation takes the render lock; setters and the draw sequence run on the render thread.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/maths/types.h"
#include "platform/gpu/effect/effect.h"

struct xkImage;

namespace XK {

struct EffectMaterial;

// The shared parameters, in the order of the handle table.
enum class SharedParam : int {
  View, ViewInverse, ViewProjection, Projection, ProjectionInverse, World, WorldView, WorldViewProjection,
  WorldInverse, WorldInverseTranspose, Shadow, ColourBuffer, NormalsBuffer, ZBuffer, Reflection, ShadowBuffer, Gobo,
  GoboInfo, ShadowOffsets, DynamicGamma, ScreenWidth, ScreenHeight, ScreenWidthRecip, ScreenHeightRecip,
  ModelEyePos, WorldEyePos, Ambient, LightDirModel, LightDirWorld, LightColour, RandomValues, DeltaTime,
  OverallTime, PassNum, NumLights, FogValues, FogColour, FogEnabled, Count
};
inline constexpr int kSharedParamCount = int(SharedParam::Count);  // 38

struct SharedParamInfo {
  const char* name;
  uint8_t needsByte;  // 0xFF: no needs bit
  uint8_t needsBit;
};
const SharedParamInfo& xk_Effect_SharedParamInfo(SharedParam p);
// The declaration text the shared effect is compiled from.
const char* xk_Effect_SharedDeclaration();

// Builds the macro table (once, before the first compile) and returns it.
const std::vector<GpuEffectMacro>& xk_Effect_MacroTable();

bool xk_Effect_CreateShared();
void xk_Effect_ReleaseShared();
GpuEffectPool* xk_Effect_Pool();           // null before creation
GpuEffect* xk_Effect_SharedEffect();       // null before creation or when its compile failed
GpuEffectHandle xk_Effect_SharedHandle(SharedParam p);

// Setters of the engine-wide values.
void xk_Effect_SetScreenWidth(float width);
void xk_Effect_SetScreenHeight(float height);
void xk_Effect_SetFrameStep(float seconds);
void xk_Effect_SetOverallTime(float seconds);
void xk_Effect_SetFogValues(float a, float b, float c, float d);
void xk_Effect_SetFogColour(float r, float g, float b, float a);
void xk_Effect_SetFogEnabled(uint8_t enabled);
void xk_Effect_SetAmbient(float r, float g, float b);
void xk_Effect_SetDynamicGamma(float a, float b, float c, float d);
void xk_Effect_SetLightCount(uint32_t count);
void xk_Effect_SetLightDirWorld(int index, float x, float y, float z, float w);
void xk_Effect_SetLightDirModel(int index, float x, float y, float z, float w);
void xk_Effect_SetLightColour(int index, float r, float g, float b, float a);
bool xk_Effect_SetColourBuffer(const xkImage* image);
bool xk_Effect_SetNormalsBuffer(const xkImage* image);
bool xk_Effect_SetZBuffer(const xkImage* image);
void xk_Effect_ClearReflection();
void xk_Effect_ClearShadowBuffer();
// The renderer's slots; world, view and projection forget the derived matrices.
void xk_Effect_SetWorldMatrix(const xkM44& m);
void xk_Effect_SetViewMatrix(const xkM44& m);
void xk_Effect_SetProjectionMatrix(const xkM44& m);
void xk_Effect_SetShadowMatrix(const xkM44& m);
void xk_Effect_SetModelEyePos(float x, float y, float z);

// The value slots a shared parameter is uploaded from; one upload per slot.
enum class EffectSlot : int {
  World, View, Projection, Shadow, ModelEyePos, LightCount, LightColours, LightDirModel, LightDirWorld,
  DynamicGamma, FogValues, FogColour, FogEnabled, FrameStep, OverallTime, RandomValues
};
void xk_Effect_UploadSlot(EffectSlot slot);

// A derived matrix as begin uploads it (computed when first needed after a source changed).
const xkM44& xk_Effect_DerivedMatrix(SharedParam p);

bool xk_Effect_HasDepthTechnique(const EffectMaterial* material);
void xk_Effect_SelectTechnique(EffectMaterial* material, bool depthPass);
bool xk_Effect_Begin(EffectMaterial* material, uint32_t* passes);
void xk_Effect_BeginPass(EffectMaterial* material, uint32_t pass);
bool xk_Effect_EndPass(EffectMaterial* material);
bool xk_Effect_End(EffectMaterial* material);

}  // namespace XK
