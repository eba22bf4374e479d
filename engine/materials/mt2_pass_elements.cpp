// Passes, textures, samplers, coordinate sources, constants, substance and base files.
#include <strings.h>

#include <algorithm>
#include <cstring>

#include "engine/foundation/core/error.h"
#include "engine/foundation/files/file_io.h"
#include "engine/foundation/log/log.h"
#include "engine/images/image.h"
#include "engine/materials/emulation_pass.h"
#include "engine/materials/material_lookup.h"
#include "engine/materials/mt2_local.h"
#include "engine/materials/mt2_keywords.h"
#include "engine/physics/substance.h"

namespace XK::Mat2Elements {

namespace {

// Bounds the sampler slots and also the texture indices that may be given an alias.
constexpr int kStages = RenderingPass::kSamplerStages;

// A null image counts as not padded, so empty texture slots can be passed straight in.
bool IsPadded(const xkImage* image) {
  return image && (image->stateFlags.load(std::memory_order_acquire) & XK_IMAGE_STATE_PADDED);
}

// Creates the pass on first use and otherwise returns the one in place, so a pass already filled
// from a base file is added to, not replaced. The caller must have checked the index against
// kMaxPasses.
Material2RenderingPass* PassAt(Material* material, int index) {
  if (!material->passes[index]) material->passes[index] = new Material2RenderingPass;
  return static_cast<Material2RenderingPass*>(material->passes[index]);
}

} // namespace

// Without "Number" the element opens the slot after the last counted pass. With it, an existing
// pass can be reopened and extended.
void PassStart(Mat2XMLHandler& h, const Attributes& attributes) {
  Material* m = h.material;
  int index = m->passCount;
  for (const auto& [name, value] : attributes)
    if (name == "Number") index = xk_Mat2_ReadInt(value);
  // Passes 0-2 only: a pass outside them is left out with what it holds.
  if (index < 0 || index >= MaterialBaseType::kMaxPasses) return;
  // The count only grows. "Number" 2 in a material without passes makes it 3 and leaves slots 0
  // and 1 null, while reopening pass 0 later keeps it at 3.
  m->passCount = std::max(m->passCount, index + 1);
  h.currentPass = PassAt(m, index);
}

// The padding check waits for the end tag because textures and coordinate sources may come in
// either order; only here are both lists complete.
void PassEnd(Mat2XMLHandler& h) {
  Material2RenderingPass* pass = h.currentPass;
  if (!pass) return;
  for (xkTextureCoordSource* source : pass->coordSources) {
    // The hinted index comes from the file, so it is checked against the textures the pass really
    // has.
    if (!source || source->textureIndex >= pass->textures.size()) continue;
    if (IsPadded(pass->textures[source->textureIndex])) source->sourceFlags |= 8;
  }
  h.currentPass = nullptr;
}

// A shadow pass already there, such as one from a base file, is thrown away and filled anew,
// unlike the numbered passes, which are extended.
void ShadowPassStart(Mat2XMLHandler& h, const Attributes&) {
  delete h.material->shadowPass;
  h.material->shadowPass = new Material2RenderingPass;
  h.currentPass = h.material->shadowPass;
}

// Layer sources are packed only once all children of the pass have been read. Clearing currentPass
// makes later elements outside a pass have no effect on this one.
void ShadowPassEnd(Mat2XMLHandler& h) {
  if (h.currentPass) xk_EmulationPass_PackLayerSources(h.currentPass);
  h.currentPass = nullptr;
}

void SubstanceStart(Mat2XMLHandler& h, const Attributes& attributes) {
  for (const auto& [name, value] : attributes)
    if (name == "Name") h.material->surfaceType = xk_SurfaceType_FromName(value.c_str());
}

// Parses the base into the same material at the point where the tag stands. What the base sets is
// therefore already there when the elements after the tag are read, and they can add to it or
// override it.
void BasedOffOfStart(Mat2XMLHandler& h, const Attributes& attributes) {
  for (const auto& [name, value] : attributes) {
    if (name != "Name") continue;
    std::string path;
    if (xk_Material_ResolveFileName(value.c_str(), &path) != XK_MATERIAL_FILE_MT2) continue;
    // Cuts the four characters of the extension, so a path ending in "wall.mt2" gives a key ending
    // in "wall". Keys on the chain must all be made this way or the comparison below misses them.
    std::string key = path.substr(0, path.size() - 4);
    // The comparison ignores case, so a base spelled with other capitals is still recognised.
    // Without this test, a file based on itself, directly or through others, would recurse without
    // end.
    const bool reading = std::any_of(h.chain->begin(), h.chain->end(),
                                     [&](const std::string& open) { return strcasecmp(open.c_str(), key.c_str()) == 0; });
    if (reading) {
      xk_Log_Printf("Mat2XMLHandler::BasedOffOf \"%s\" is already being read; the cycle is refused.\n", value.c_str());
      xk_SetLastError(ERR_INVALID_PARAMETER);
      continue;
    }
    int size = 0;
    uint8_t* bytes = xk_File_LoadWhole(path.c_str(), &size);
    // A base that cannot be loaded is passed over and the rest of this file is still read.
    if (!bytes) continue;
    // A base with a shadow pass of its own replaces the one this file may be filling; this file
    // then goes on with the pass in place.
    const bool inShadowPass = h.currentPass && h.currentPass == h.material->shadowPass;
    // The key is on the chain only while the base is being parsed. Popping it afterwards lets the
    // same base be named again later without being taken for a cycle.
    h.chain->push_back(key);
    xk_Mat2XML_ParseInto(h.material, bytes, static_cast<size_t>(size), h.chain);
    h.chain->pop_back();
    if (inShadowPass) h.currentPass = h.material->shadowPass;
    xk_File_FreeWhole(bytes);
  }
}

// Attributes are handled in file order, so an "Alias" affects the texture only when it stands
// before "FileName".
void TextureStart(Mat2XMLHandler& h, const Attributes& attributes) {
  std::string alias;
  for (const auto& [name, value] : attributes) {
    if (name == "Alias") alias = value;
    if (name != "FileName" || !h.currentPass) continue;
    Material2RenderingPass* pass = h.currentPass;
    // The texture is appended by default. An alias the pass already knows selects its old slot
    // instead, which is how a file swaps a texture of its base: with aliases "base" and "detail",
    // a new "detail" goes to index 1.
    size_t index = pass->textures.size();
    const auto named = std::find(pass->textureAliases.begin(), pass->textureAliases.end(), alias);
    if (!alias.empty() && named != pass->textureAliases.end()) {
      index = static_cast<size_t>(named - pass->textureAliases.begin());
    } else if (!alias.empty() && index < kStages) {
      // Aliases share their index with the textures, so the list is padded with empty strings for
      // unnamed ones. After two unnamed textures, "glow" resizes it to 3 and goes to entry 2. An
      // empty alias must not be searched for, as it would match such a gap.
      pass->textureAliases.resize(std::max(pass->textureAliases.size(), index + 1));
      pass->textureAliases[index] = alias;
    }
    xkImage* image = xk_Image_LoadByName(value.c_str());
    xk_RenderingPass_SetTexture(pass, static_cast<int>(index), image);
    // Gives back this function's own reference from the load once the pass has been handed the
    // image.
    xk_Image_Release(image);
  }
}

// Collects the description and picks the stage; SamplerEnd turns them into a state object.
// Starting from the defaults keeps settings of the previous sampler from leaking into this one.
void SamplerStart(Mat2XMLHandler& h, const Attributes& attributes) {
  xk_SamplerDesc_SetDefaults(&h.sampler);
  Material2RenderingPass* pass = h.currentPass;
  for (const auto& [name, value] : attributes) {
    const auto address = static_cast<uint32_t>(xk_Mat2Keyword_Address(value));
    const auto filter = static_cast<uint32_t>(xk_Mat2Keyword_Filter(value));
    if (name == "Alias" && pass) {
      int stage = 0;
      while (stage < kStages && pass->samplerStates[stage]) ++stage;
      // The first stage without a state is the candidate, but an alias found on an earlier stage
      // wins. With "a" and "b" on stages 0 and 1, "c" gets stage 2, while another "a" gets stage 0
      // and replaces its state.
      const int fresh = stage;
      for (int earlier = 0; earlier < static_cast<int>(pass->samplerAliases.size()) && earlier < fresh; ++earlier)
        if (pass->samplerAliases[static_cast<size_t>(earlier)] == value) stage = earlier;
      if (stage == fresh && fresh < kStages) {
        pass->samplerAliases.resize(std::max(pass->samplerAliases.size(), static_cast<size_t>(fresh) + 1));
        pass->samplerAliases[static_cast<size_t>(fresh)] = value;
      }
      // When all stages are taken and the alias is new, this is kStages, which the range check in
      // SamplerEnd rejects.
      h.samplerStage = stage;
    } else if (name == "MinFilter") {
      h.sampler.minFilter = filter;
    } else if (name == "MagFilter") {
      h.sampler.magFilter = filter;
    } else if (name == "MipFilter") {
      h.sampler.mipFilter = filter;
    } else if (name == "AddressU") {
      h.sampler.addressU = address;
    } else if (name == "AddressV") {
      h.sampler.addressV = address;
    } else if (name == "AddressW") {
      h.sampler.addressW = address;
    }
  }
}

void SamplerEnd(Mat2XMLHandler& h) {
  if (h.currentPass && h.samplerStage >= 0 && h.samplerStage < kStages)
    h.currentPass->samplerStates[h.samplerStage] = xk_SamplerState_Get(h.sampler);
  // Counts the element even when no state was stored for it.
  ++h.samplerCount;
}

// Gathers the attributes in a local and copies it into the first empty slot of the pass; with no
// free slot it is dropped. Flag bits 1, 2 and 4 are set here, and PassEnd adds 8 once the textures
// are known.
void TextureCoordSourceStart(Mat2XMLHandler& h, const Attributes& attributes) {
  xkTextureCoordSource source;
  for (const auto& [name, value] : attributes) {
    const bool on = xk_Mat2Keyword_Boolean(value);
    if (name == "UVStream") source.uvStream = static_cast<uint8_t>(xk_Mat2_ReadInt(value));
    else if (name == "Scrolling" && on) source.sourceFlags |= 4;
    else if (name == "ScrollX") xk_Mat2_ReadFloats(value, &source.scrollX, 1);
    else if (name == "ScrollY") xk_Mat2_ReadFloats(value, &source.scrollY, 1);
    else if (name == "FlipBook" && on) source.sourceFlags |= 1;
    else if (name == "FramesX") source.columns = static_cast<uint8_t>(xk_Mat2_ReadInt(value));
    else if (name == "FramesY") source.rows = static_cast<uint8_t>(xk_Mat2_ReadInt(value));
    else if (name == "FlipBookSelect" && on) source.sourceFlags |= 2;
    else if (name == "UsageHintTextureIndex") source.textureIndex = static_cast<uint8_t>(xk_Mat2_ReadInt(value));
  }
  if (!h.currentPass) return;
  for (xkTextureCoordSource*& slot : h.currentPass->coordSources) {
    if (slot) continue;
    slot = new xkTextureCoordSource(source);
    return;
  }
}

// Keeps the constant only when alias, type and value were all given inside a pass. "Type" must
// stand before "Value", because it decides how many floats are read.
void ConstantStart(Mat2XMLHandler& h, const Attributes& attributes) {
  xkPassConstant constant;
  bool alias = false, type = false, value = false;
  for (const auto& [name, text] : attributes) {
    if (name == "Alias") {
      constant.alias = text;
      alias = true;
    } else if (name == "Type") {
      constant.type = text;
      type = true;
    } else if (name == "Value") {
      static const char* const kTypes[] = {"float", "float2", "float3", "float4"};
      const auto known = std::find_if(std::begin(kTypes), std::end(kTypes),
                                      [&](const char* t) { return constant.type == t; });
      if (known == std::end(kTypes)) return;
      // The position in kTypes plus one is the number of floats: "float3" is entry 2, so three are
      // read.
      xk_Mat2_ReadFloats(text, constant.value, static_cast<int>(known - std::begin(kTypes)) + 1);
      value = true;
    }
  }
  if (!alias || !type || !value || !h.currentPass) return;
  // The number is taken only after the constant is accepted, so a dropped one uses up no index.
  constant.index = h.constantCount++;
  h.currentPass->constants.push_back(std::move(constant));
}

// Stores the collected element text as the pass code and derives two need bits from it. The search
// is a plain substring match, so a name inside a shader comment sets its bit too.
void ManualCodeEnd(Mat2XMLHandler& h) {
  if (!h.currentPass) return;
  h.currentPass->code = h.text;
  if (h.text.find("TangentToLightingSpace") != std::string::npos) h.currentPass->needs |= 1u << 31;
  if (h.text.find("GetAmbientLight") != std::string::npos) h.currentPass->needs |= 1u << 30;
}

} // namespace XK::Mat2Elements
