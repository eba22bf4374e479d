/*
 * Finds or builds the vertex and pixel program pair for a material's pass, binds it, and sets the
 * constants it reads. xk_MaterialShaders_Install hands these functions to the renderer as hooks.
 * Selection searches the material's own list by light set and vertex format, and a miss builds a
 * pair and appends it. Layered materials use a generated pixel program, while others compile a
 * text that joins generated declarations with the pass's own code. The layered flag also decides
 * whether a pass may be cast to Material2RenderingPass, so it is tested before such casts.
 */
#include "engine/materials/shaders/material_programs.h"

#include <cstring>
#include <string>

#include "engine/foundation/time/clock.h"
#include "engine/materials/material.h"
#include "engine/materials/pass_program.h"
#include "engine/materials/shaders/pass_constants.h"
#include "engine/materials/shaders/pixel_shader.h"
#include "engine/materials/shaders/shader_compile.h"
#include "engine/materials/shaders/shader_device.h"
#include "engine/materials/shaders/shader_profile.h"
#include "engine/materials/shaders/shader_table.h"
#include "engine/render/draw_layer.h"
#include "engine/render/render_tasks.h"
#include "engine/render/shader_hooks.h"

namespace XK {
namespace {

xkShaderKey PassKey(const RenderingPass& pass) { return {pass.needs, pass.needs2}; }

// The generator's declarations and functions, the pass's samplers and (unless none are given)
// its named constants, then the pass's own code.
std::string WriteAuthoredText(const Material2RenderingPass& pass, const xkShaderKey& key, const LightSet* lights,
                              bool withConstants) {
  PixelShaderJob job;
  // Comes first because it fills job.key and job.layout, which the writers below read. The
  // samplers follow job.key, not the key passed in.
  xk_PixelShaderJob_Prepare(&job, key, lights, xk_Render_ShadowCaps(), xk_PixelState(), xk_PassOutputFlags());
  std::string text = "// Shader Profile:\t" + std::string(xk_Shader_GetPixelProfileName()) + "\r\n";
  text.reserve(4096);
  xk_XMLPass_EmitSamplers(&text, pass.samplerAliases, lights, job.key);
  xk_PixelShader_WriteDeclarations(job, &text);
  // The shadow text leaves these out. The indices declared here are the ones
  // xk_XMLPass_SetNamedConstants later adds to the first named register.
  if (withConstants) {
    std::vector<xkNamedConstant> constants;
    for (const xkPassConstant& c : pass.constants) constants.push_back({c.type, c.alias, c.index});
    xk_XMLPass_EmitConstants(&text, constants, job.layout);
  }
  xk_PixelShader_WriteFunctions(job, &text);
  // The pass's code goes last so that it can use everything declared above it.
  text += pass.code;
  return text;
}

// The program pair of a pass for the request; an authored pass's pixel program from its text.
std::unique_ptr<xkPassProgram> BuildProgram(xkPassProgramRequest request, const RenderingPass& pass, bool layered,
                                            bool shadow) {
  // Brings the global pixel state up to date before the binding is created.
  if (layered) xk_Render_PixelStateFromDesc();
  std::unique_ptr<xkPassProgram> program = xk_Pass_CreateShaderBinding(request);
  if (!layered) {
    xkShaderKey key = request.key;
    // Expands a copy, since the text must be written for the lights and shadow support in use
    // while request.key stays as the pass gave it.
    xk_ShaderKey_ExpandForLighting(&key, request.lightSet, request.shadowCaps);
    // The cast checks nothing and holds only because layered passes never get here.
    const auto& authored = static_cast<const Material2RenderingPass&>(pass);
    const std::string text = shadow ? xk_Material_WriteShadowShaderText(authored, key)
                                    : xk_Material_WritePassShaderText(authored, key, request.lightSet);
    // Replaces the pixel program alone; the rest of the binding stays as
    // xk_Pass_CreateShaderBinding made it.
    program->pixelShader = xk_PixelShader_FindOrCompile(text, 0, 0);
  }
  return program;
}

xkPassProgramRequest Request(const RenderingPass& pass, const LightSet* lights, uint32_t vertexFormat) {
  xkPassProgramRequest request;
  request.key = PassKey(pass);
  request.sources = pass.coordKeys;
  request.vertexFormat = vertexFormat;
  request.lightSet = lights;
  request.shadowCaps = xk_Render_ShadowCaps();
  return request;
}

// The program pair of a pass for this draw, from its list or built and added to it.
const xkPassProgram* Select(Material* material, int passIndex, const LightSet* lights, uint32_t vertexFormat) {
  xkPassPrograms* list = &material->programs[passIndex];
  if (const xkPassProgram* found = xk_Pass_FindShaderBindingByKey(0, *list, xk_LightSet_Key(lights), vertexFormat))
    return found;
  // A pair is stored even if one of its programs failed to compile. The list owns each pair by
  // pointer, so growing it does not move the programs that lastProgram points to.
  list->push_back(xk_Material_BuildPassProgram(material, passIndex, lights, vertexFormat));
  return list->back().get();
}

// Both programs are applied in any case; false tells the caller that at least one has no id.
bool Apply(const xkPassProgram* program, const LightSet* lights) {
  xk_Pass_ApplyShaderBinding(*program, lights);
  return program->vertexShader.id && program->pixelShader.id;
}

// "<material> pass N" (or "shadow pass") for the compile log.
std::string Subject(const Material* material, const char* pass) {
  return std::string(material->pathName ? material->pathName : "(unnamed material)") + " " + pass;
}

bool SelectPassProgram(Material* material, int passIndex, const LightSet* lights, uint32_t vertexFormat) {
  if (passIndex < 0 || passIndex >= MaterialBaseType::kMaxPasses || !material->passes[passIndex]) return false;
  // A named object, so that it lives through the build inside Select and the compile log can name
  // the pass.
  const ShaderCompileSubject subject(Subject(material, ("pass " + std::to_string(passIndex)).c_str()));
  const xkPassProgram* program = Select(material, passIndex, lights, vertexFormat);
  material->lastProgram[passIndex] = program;
  return Apply(program, lights);
}

bool SelectShadowProgram(Material* material, uint32_t vertexFormat) {
  if (!material->shadowPass) return false;
  const ShaderCompileSubject subject(Subject(material, "shadow pass"));
  // Shadow programs are built without lights, so the vertex format alone tells them apart.
  const xkPassProgram* program = xk_Pass_FindShaderBinding(material->shadowPrograms, vertexFormat);
  if (!program) {
    material->shadowPrograms.push_back(xk_Material_BuildShadowProgram(material, vertexFormat));
    program = material->shadowPrograms.back().get();
  }
  material->lastShadowProgram = program;
  return Apply(program, nullptr);
}

void Colour(const MaterialColour& c, float out[4]) { out[0] = c.red, out[1] = c.green, out[2] = c.blue, out[3] = c.alpha; }

// The ambient light and the drawn object's model-to-world matrix: what lighting per pixel needs.
void SetSceneColours(xkPassColours* colours) {
  // Packed with alpha in the top byte, then red, green and blue: 0xFF804020 becomes about (0.502,
  // 0.251, 0.125, 1.0).
  const uint32_t ambient = xk_AmbientColour();
  const float inverse = 1.0f / 255.0f;
  colours->ambient[0] = float(ambient >> 16 & 0xFF) * inverse;
  colours->ambient[1] = float(ambient >> 8 & 0xFF) * inverse;
  colours->ambient[2] = float(ambient & 0xFF) * inverse;
  colours->ambient[3] = float(ambient >> 24) * inverse;
  // Stores the matrix's address, so the colours must be handed on before the current world matrix
  // changes. Both callers do so before they return.
  colours->modelToWorld = &xk_CurrentWorldMatrix();
}

}  // namespace

std::unique_ptr<xkPassProgram> xk_Material_BuildPassProgram(Material* material, int passIndex, const LightSet* lights,
                                                           uint32_t vertexFormat) {
  // The pass must exist. SelectPassProgram checks this before it gets here, and a direct caller
  // has to do the same.
  const RenderingPass& pass = *material->passes[passIndex];
  const bool layered = (material->flags2 & XK_MATFLAG2_LAYERED) != 0;
  return BuildProgram(Request(pass, lights, vertexFormat), pass, layered, false);
}

std::unique_ptr<xkPassProgram> xk_Material_BuildShadowProgram(Material* material, uint32_t vertexFormat) {
  xkPassProgramRequest request = Request(*material->shadowPass, nullptr, vertexFormat);
  // Set on the request so that the binding is made for a program that receives Depth, which the
  // shadow ps_main divides. The text writer sets the bit again for callers that use it directly.
  request.key.Set(XK_KEY_DEPTH_PAIR);
  return BuildProgram(request, *material->shadowPass, false, true);
}

std::string xk_Material_WritePassShaderText(const Material2RenderingPass& pass, const xkShaderKey& key,
                                            const LightSet* lights) {
  return WriteAuthoredText(pass, key, lights, true);
}

std::string xk_Material_WriteShadowShaderText(const Material2RenderingPass& pass, xkShaderKey key) {
  key.Set(XK_KEY_DEPTH_PAIR);
  // The code above must define ShadowCull, and must not define ps_main. The single quotient fills
  // all four channels: a Depth of (5, 10) returns 0.5 in each.
  return WriteAuthoredText(pass, key, nullptr, false) +
         "\nfloat4 ps_main( PS_IN In ) : COLOR\n{\n    ShadowCull(In);\n    return (In.Depth.x/In.Depth.y);\n}\n";
}

void xk_MaterialShaders_Install() {
  MaterialShaderHooks hooks{};
  hooks.selectPassProgram = SelectPassProgram;
  hooks.selectShadowProgram = SelectShadowProgram;
  hooks.setLayerAnimationConstants = xk_Material_SetLayerAnimationConstants;
  hooks.setPixelConstants = xk_Pass_SetPixelConstants;
  hooks.requiredVertexFormat = xk_Material_RequiredVertexFormat;
  hooks.lightMapStages = xk_LightSet_MapStages;
  xk_Material_SetShaderHooks(hooks);
}

// Combines the needs of every pass, so one vertex format can serve the whole material. Normals and
// two coordinate sets, for example, give 0x4 | 0x280 | 2 << 13 = 0x4284.
uint32_t xk_Material_RequiredVertexFormat(const Material* material) {
  uint32_t format = 0x4;  // one position stream
  uint32_t sets = 0;
  for (int i = 0; i < material->passCount; ++i) {
    const RenderingPass* pass = material->passes[i];
    if (!pass) continue;
    // Keeps the highest stream plus one, not the number of streams used: streams 0 and 2 ask for
    // three sets. Values 4 to 7 in the low three bits ask for none.
    for (const xkTextureCoordSource* source : pass->coordSources)
      if (source && (source->uvStream & 7) < 4) sets = std::max<uint32_t>(sets, (source->uvStream & 7) + 1u);
    const xkShaderKey key = PassKey(*pass);
    if (key.Has(XK_KEY_TANGENT_FRAME)) format |= 0x180 | 0x200;
    else if (key.Has(XK_KEY_NORMALS) || key.Has(XK_KEY_PIXEL_NORMAL)) format |= 0x80 | 0x200;
    if (key.Has(XK_KEY_VERTEX_COLOUR)) format |= 0x800;
  }
  return format | std::min(sets, 15u) << 13;
}

void xk_Material_SetLayerAnimationConstants(const RenderingPass* pass) {
  xkLayerAnimation layers[4];
  const xkLayerAnimation* used[4] = {};
  for (int i = 0; i < 4; ++i) {
    const xkTextureCoordSource* s = pass->coordSources[i];
    if (!s) continue;
    // An index of 255 means the texture with the layer's own number, so layer 2 takes textures[2].
    // An index past the end gives a null texture.
    const size_t texture = s->textureIndex == 255 ? size_t(i) : s->textureIndex;
    layers[i] = {s->transform, s->scrollX, s->scrollY, s->flipSpeed, s->flipFrame, s->columns, s->rows, s->sourceFlags,
                 texture < pass->textures.size() ? pass->textures[texture] : nullptr};
    // Layers without a source stay null in this array. The pointers lead to locals and are good
    // only for the call below.
    used[i] = &layers[i];
  }
  xk_ShaderConstants_SetLayerAnimation(used, xk_Time_RealSeconds(), xk_Time_GameSeconds(), false);
}

namespace {

// The vertex program's material colours (c20 diffuse, c21 specular, c22 emissive). Every pass
// sets them: the registers are shared by all draws, and a generated vertex program whose alpha
// comes from the material reads c20 even for an XML pass.
void SetVertexColourConstants(const Material* material) {
  const float* object = xk_ObjectColour();
  float diffuse[4] = {1, 1, 1, 1};
  if (material->flags & XK_MATFLAG_OBJECT_COLOUR) std::memcpy(diffuse, object, sizeof diffuse);
  // The material's colour replaces whatever was copied before it. With both flags set, red, green
  // and blue are multiplied and alpha is the object's: material (0.5, 1, 1, 0.3) and object (0.5,
  // 0.5, 1, 0.8) give (0.25, 0.5, 1, 0.8).
  if (material->flags & XK_MATFLAG_MATERIAL_COLOUR) {
    Colour(material->diffuseColour, diffuse);
    if (material->flags & XK_MATFLAG_OBJECT_COLOUR)
      for (int k = 0; k < 4; ++k) diffuse[k] = k < 3 ? diffuse[k] * object[k] : object[3];
  }
  float emissive[4], specular[4];
  // Writes alpha too, so it has to run before w is replaced; the emissive colour's own alpha never
  // reaches the register.
  Colour(material->emissiveColour, emissive);
  // The vertex program compares this w with the specular alpha.
  emissive[3] = (material->flags & XK_MATFLAG_TRANSLUCENT) ? -2.0f : 0.5f;
  Colour(material->specularColour, specular);
  xk_Shaders_SetGlobalVSConstant(20, diffuse);
  xk_Shaders_SetGlobalVSConstant(21, specular);
  xk_Shaders_SetGlobalVSConstant(22, emissive);
}

}  // namespace

void xk_EmulationPass_SetColourConstants(const Material* material, const RenderingPass* pass,
                                         const xkPSConstantLayout* layout) {
  // Done before the layout is tested, since the vertex program needs its colours even when there
  // are no pixel constants to set.
  SetVertexColourConstants(material);
  if (!layout) return;
  xkPassColours colours;
  // Layers the material does not have count as fully opaque.
  for (int i = 0; i < 4; ++i)
    colours.layerAlpha[i] = size_t(i) < material->layers.size() ? material->layers[size_t(i)].opacity : 1.0f;
  if (material->flags2 & XK_MATFLAG2_PER_PIXEL) {
    SetSceneColours(&colours);
    Colour(material->diffuseColour, colours.objectColour);
    Colour(material->emissiveColour, colours.emissive);
    Colour(material->specularColour, colours.specular);
  }
  const xkShaderKey key = PassKey(*pass);
  if (key.Has(XK_KEY_FOG_WANTED)) {
    std::memcpy(colours.fogColour, xk_Fog_Get().colour, sizeof colours.fogColour);
    std::memcpy(colours.fogValues, xk_Fog_Get().values, sizeof colours.fogValues);
  }
  xk_ShaderConstants_SetPassColours(*layout, colours);
}

void xk_XMLPass_SetNamedConstants(const xkPSConstantLayout* layout, const RenderingPass* pass) {
  // A missing layout and a negative register both mean that the program has no named constants.
  const int first = layout ? layout->slots[XK_PSC_NAMED].reg : -1;
  if (first < 0) return;
  // Each constant fills one register, counted from the first: with first at 8, index 2 goes to
  // register 10.
  for (const xkPassConstant& c : static_cast<const Material2RenderingPass*>(pass)->constants)
    xk_Shaders_SetPSConstants(uint32_t(first + c.index), c.value, 1);
}

void xk_Pass_SetPixelConstants(const xkPSConstantLayout* layout, const Material* material, const RenderingPass* pass) {
  // Layered passes leave here, before the cast in xk_XMLPass_SetNamedConstants, which would be
  // wrong for them.
  if (material->flags2 & XK_MATFLAG2_LAYERED) return xk_EmulationPass_SetColourConstants(material, pass, layout);
  SetVertexColourConstants(material);
  if (!layout) return;
  xkPassColours colours;
  SetSceneColours(&colours);
  // Here the pixel program's object colour comes from the drawn object; the layered path takes it
  // from the material's diffuse colour.
  std::memcpy(colours.objectColour, xk_ObjectColour(), sizeof colours.objectColour);
  if (PassKey(*pass).Has(XK_KEY_FOG_WANTED)) {
    std::memcpy(colours.fogColour, xk_Fog_Get().colour, sizeof colours.fogColour);
    std::memcpy(colours.fogValues, xk_Fog_Get().values, sizeof colours.fogValues);
  }
  xk_ShaderConstants_SetPassColours(*layout, colours);
  xk_XMLPass_SetNamedConstants(layout, pass);
}

const xkPassConstant* xk_Material_FindPassConstant(const Material* material, int passIndex, const char* name) {
  // Layered materials are refused because their passes have no named constants to cast to. The
  // result points into the pass's own list, so it lasts only as long as that list is unchanged.
  if (!material || !name || (material->flags2 & XK_MATFLAG2_LAYERED) || passIndex < 0 ||
      passIndex >= material->passCount || !material->passes[passIndex])
    return nullptr;
  for (const xkPassConstant& c : static_cast<const Material2RenderingPass*>(material->passes[passIndex])->constants)
    if (c.alias == name) return &c;
  return nullptr;
}

}  // namespace XK
