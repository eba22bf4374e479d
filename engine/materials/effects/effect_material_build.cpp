// Compiling a material's effect, working out what it needs and resolving its own values into a
// parameter block.
#include <strings.h>

#include "engine/foundation/files/file_io.h"
#include "engine/foundation/log/log.h"
#include "engine/foundation/system/render_lock.h"
#include "engine/images/image.h"
#include "engine/materials/effects/effect_material.h"
#include "engine/materials/effects/effect_shared.h"
#include "engine/materials/shaders/shader_compile.h"
#include "engine/materials/shaders/shader_device.h"
#include "platform/gpu/shader/shader_cache.h"

namespace XK {
namespace {

// The results are the type numbers xk_EffectParam_ParseList takes; 0 marks a type that has no
// number list, which sends ResolveParameters on to its texture test.
int ValueType(GpuEffectParamType type) {
  switch (type) {
    case GpuEffectParamType::Bool: return 1;
    case GpuEffectParamType::Int: return 2;
    case GpuEffectParamType::Float: return 3;
    default: return 0;
  }
}

}  // namespace

// Needs the pool from xk_Effect_CreateShared and returns null without one. The render lock is held
// from here to the end, file reading included.
std::unique_ptr<GpuEffect> xk_Effect_CompileFile(const char* fileName) {
  RenderLockScope lock;
  GpuEffectPool* pool = xk_Effect_Pool();
  if (!pool) return nullptr;
  const std::string path = xk_Effect_MakePath(fileName);
  int length = 0;
  uint8_t* text = xk_File_LoadWhole(path.c_str(), &length);
  if (!text) {
    xk_Log_Printf("EFFECT: [%s] cannot be read", path.c_str());
    return nullptr;
  }
  GpuEffectOptions options;
  options.macros = xk_Effect_MacroTable();
  options.pool = pool;
  const std::string& folder = xk_Shader_DiskCacheFolder();
  const GpuShaderCache cache(folder);
  // An empty cache folder leaves options.cache at its default. The cache object is a local, so the
  // pointer serves only the Create call below.
  if (!folder.empty()) options.cache = &cache;
  int result = 0;
  std::string errors;
  auto effect = GpuEffect::Create(xk_Shaders_Device(), std::string_view(reinterpret_cast<const char*>(text), size_t(length)),
                                  options, &result, &errors);
  // Create reads the source through a view of this buffer, so it can be freed only afterwards;
  // this point is reached on success and failure alike.
  xk_File_FreeWhole(text);
  if (!effect) xk_Log_Printf("EFFECT: [%s] compile failed (%d): %s", path.c_str(), result, errors.c_str());
  return effect;
}

// A missing PC_DX9 technique fails the material, while PC_DX9_DEPTH may be absent and leaves its
// handle 0. Failure clears the valid flag, but success does not set it.
bool xk_EffectMaterial_CreateEffect(EffectMaterial* material) {
  material->effect = xk_Effect_CompileFile(material->shader.c_str());
  GpuEffect* e = material->effect.get();
  material->techniqueMain = e ? e->GetTechniqueByName("PC_DX9") : 0;
  material->techniqueDepth = e ? e->GetTechniqueByName("PC_DX9_DEPTH") : 0;
  if (!e || !material->techniqueMain) {
    material->needs[3] &= uint8_t(~XK_EFFECTMAT_VALID);
    return false;
  }
  e->SetTechnique(material->techniqueMain);
  std::string tangent;
  const bool needsTangent = e->GetString(e->GetAnnotationByName(material->techniqueMain, "NeedsTangentFrame"), &tangent) == kGpuOk &&
                            strcasecmp(tangent.c_str(), "True") == 0;
  if (needsTangent) material->needs[3] |= XK_EFFECTMAT_TANGENT_FRAME;
  else material->needs[3] &= uint8_t(~XK_EFFECTMAT_TANGENT_FRAME);
  // Records which shared parameters the effect declares: one with matWorldView and numLights gets
  // bit 0x02 in needs[0] and bit 0x02 in needs[2]. The test against 5 keeps entries marked 0xFF
  // from indexing past the needs bytes.
  for (int i = 0; i < kSharedParamCount; ++i) {
    const SharedParamInfo& info = xk_Effect_SharedParamInfo(SharedParam(i));
    if (info.needsByte < 5 && e->GetParameterByName(0, info.name)) material->needs[info.needsByte] |= info.needsBit;
  }
  return true;
}

// Handles only entries flagged as changed, then rebuilds the block from all of them. Must follow
// xk_EffectMaterial_CreateEffect, since handles and descriptions come from the compiled effect.
bool xk_EffectMaterial_ResolveParameters(EffectMaterial* material) {
  GpuEffect* e = material->effect.get();
  if (!e) return false;
  for (int i = 0; i < material->paramCount; ++i) {
    EffectParamEntry& entry = material->table[i];
    if (!(entry.flags & kEffectParamChanged)) continue;
    // Cleared before the lookup, so an entry that fails below is not tried again until its flag is
    // set again.
    entry.flags &= ~kEffectParamChanged;
    const GpuEffectHandle h = e->GetParameterByName(0, entry.name);
    material->handles[i] = h;
    // The stored handle is 0 here, which makes the block builder skip this parameter; an unknown
    // name is no error.
    if (!h) continue;
    GpuEffectParamDesc& d = material->descs[i];
    e->GetParameterDesc(h, &d);
    if (const int type = ValueType(d.type)) {
      const int count = int(d.rows * d.columns);
      // One float per four bytes, whatever the type: a float4 has 16 bytes and gets 4 places,
      // matching its count of 1 * 4, so "1,0,0,1" fits and "1,0,0" does not.
      material->values[i].assign(d.bytes / 4, 0.0f);
      if (!xk_EffectParam_ParseList(material->values[i].data(), entry.value.c_str(), type, count))
        material->values[i].clear();  // a list of another length gives no value
    } else if (d.type == GpuEffectParamType::Texture) {
      // The earlier image is released before its slot is overwritten, or its use would be lost.
      if (material->images[i]) xk_Image_Release(material->images[i]);
      material->images[i] = xk_Image_LoadByName(xk_Effect_MakePath(entry.value.c_str()).c_str());
      if (!material->images[i]) {
        xk_Log_Printf("EFFECT: [%s] no image %s for %s", material->name.c_str(), entry.value.c_str(), entry.name.c_str());
        // A missing image fails the whole material and leaves before the block is built, unlike a
        // bad number list, which only drops one value.
        material->needs[3] &= uint8_t(~XK_EFFECTMAT_VALID);
        return false;
      }
    }
  }
  xk_EffectMaterial_BuildParameterBlock(material);
  return true;
}

// The values set between begin and end make up the block. Unresolved parameters and those with an
// empty value list are left out.
void xk_EffectMaterial_BuildParameterBlock(EffectMaterial* material) {
  GpuEffect* e = material->effect.get();
  if (!e || material->paramCount == 0) return;
  RenderLockScope lock;
  // The old block is deleted first, as its handle is overwritten below.
  if (material->parameterBlock) e->DeleteParameterBlock(material->parameterBlock);
  e->BeginParameterBlock();
  for (int i = 0; i < material->paramCount; ++i) {
    const GpuEffectHandle h = material->handles[i];
    if (!h) continue;
    const GpuEffectParamDesc& d = material->descs[i];
    const std::vector<float>& v = material->values[i];
    const uint32_t count = d.rows * d.columns;
    if (d.type == GpuEffectParamType::Texture) {
      e->SetTexture(h, material->images[i] ? material->images[i]->texture : GpuTexture{});
    } else if (!v.empty() && d.type == GpuEffectParamType::Float) {
      e->SetFloatArray(h, v.data(), count);
    } else if (!v.empty() && (d.type == GpuEffectParamType::Int || d.type == GpuEffectParamType::Bool)) {
      // Values are kept as floats, so int and bool parameters are converted here; the conversion
      // cuts towards zero, making 2.7 into 2.
      std::vector<int32_t> ints(v.begin(), v.begin() + count);
      if (d.type == GpuEffectParamType::Int) e->SetIntArray(h, ints.data(), count);
      else e->SetBoolArray(h, ints.data(), count);
    }
  }
  material->parameterBlock = e->EndParameterBlock();
}

}  // namespace XK
