#pragma once
// Effect materials: effect files with named parameter values, described in the effect material
// library ("materials.XML" in the effect folder), loaded by path name ("\Fx\Glass"), compiled
// into the shared pool (effect_shared.h), kept in one list by name with use counts.
//
// Library grammar: the root `MaterialLibrary`; any element with a `Name` is a path component and
// elements nest to form path names; a material (`MATERIAL` by convention) has `Name` and `Shader`
// (its effect file); its `PARAM` children give one value per attribute (attribute name = effect
// parameter, value = a comma-separated number list or an image name); a `CLONE` child with `Name`
// is a variant of its parent: the parent's shader and values, then its own `PARAM` values.
//
// Threads: loading runs on a loading thread or the main thread, effect compiles and releases
// take the render lock; the loaded list itself is not locked.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/gpu/effect/effect.h"

struct xkImage;

namespace XK {

// Flags of the needs mask's byte 3.
inline constexpr uint8_t XK_EFFECTMAT_TANGENT_FRAME = 0x10;  // the technique asks for a tangent frame
inline constexpr uint8_t XK_EFFECTMAT_VALID = 0x20;          // shader and values usable
inline constexpr uint8_t XK_EFFECTMAT_REGISTERED = 0x40;     // in the loaded list
inline constexpr uint8_t XK_EFFECTMAT_CLONE = 0x80;          // made from a CLONE entry

inline constexpr int kEffectMaterialMaxParams = 32;
inline constexpr int kEffectMaterialNameChars = 255;
inline constexpr uint32_t kEffectParamChanged = 0x2;

struct EffectParamEntry {
  std::string value;  // at most 255 characters
  std::string name;
  uint32_t flags = 0;
};

struct EffectMaterial {
  uint8_t needs[5] = {};  // shared parameters the effect uses; byte 3 also the flags above
  std::string shader;     // effect file name
  std::string name;       // full path name
  int32_t paramCount = 0;
  std::vector<float> values[kEffectMaterialMaxParams];  // bool, int and float values
  xkImage* images[kEffectMaterialMaxParams] = {};
  GpuEffectHandle handles[kEffectMaterialMaxParams] = {};
  int32_t useCount = 0;
  EffectParamEntry table[kEffectMaterialMaxParams];
  GpuEffectHandle techniqueMain = 0;   // PC_DX9
  GpuEffectHandle techniqueDepth = 0;  // PC_DX9_DEPTH
  GpuEffectHandle parameterBlock = 0;
  GpuEffectParamDesc descs[kEffectMaterialMaxParams];
  std::unique_ptr<GpuEffect> effect;

  bool HasFlag(uint8_t flag) const { return (needs[3] & flag) != 0; }
};

// Loads a material by path name, or gives the loaded one another use; null on any failure
// (nothing is then registered). The caller releases it.
EffectMaterial* xk_MaterialLibrary_Load(const char* pathName);
// Drops one use; at none left, unlists and frees it and returns true. Null counts as released.
bool xk_EffectMaterial_Release(EffectMaterial* material);
// Releases every listed material, then the shared effect.
void xk_EffectMaterials_ReleaseAll();
void xk_EffectMaterial_AddUse(EffectMaterial* material);
void xk_EffectMaterial_DropUse(EffectMaterial* material);  // not below 0

// The loaded list, by name without regard to case (first 255 characters).
EffectMaterial* xk_EffectMaterials_Find(const char* name);
bool xk_EffectMaterials_Register(EffectMaterial* material);  // false, unchanged, when the name is listed
void xk_EffectMaterials_Unregister(EffectMaterial* material);
// Device loss and reset of every listed material's effect.
void xk_Effects_OnLostDevice();
void xk_Effects_OnResetDevice();

// "Materials:\Fx\\Glass" gives "\Fx\Glass": components split at backslashes, "Materials:" and
// empty ones dropped, each remaining one after a backslash.
std::string xk_EffectMaterial_NormaliseName(const char* pathName);

// The effect folder (empty by default) and names joined with one backslash; a name holding ":\"
// is used unchanged.
void xk_Effect_SetFolder(const char* folder);
std::string xk_Effect_MakePath(const char* fileName);
// Commas + 1.
int xk_Text_CountCommaValues(const char* text);
// Type 1 bool (0 or 1), 2 int, 3 float; false when the text does not hold exactly count values.
bool xk_EffectParam_ParseList(float* out, const char* text, int type, int count);

// The steps of a load (material_library.cpp and effect_material_build.cpp).
bool xk_EffectMaterial_CreateEffect(EffectMaterial* material);
bool xk_EffectMaterial_ResolveParameters(EffectMaterial* material);
void xk_EffectMaterial_BuildParameterBlock(EffectMaterial* material);
void xk_EffectMaterial_ReleaseEffect(EffectMaterial* material);
// Compiles an effect file into the shared pool with the macro table; null on failure (reported).
std::unique_ptr<GpuEffect> xk_Effect_CompileFile(const char* fileName);

}  // namespace XK
