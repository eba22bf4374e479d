/*
 * Reads and writes length-prefixed names for emitter records, and builds and adjusts the materials
 * behind them. xk_Record_TextureName reduces an image path to a bare name, and
 * xk_Record_MakeMaterial loads an image by name.
 */
#include "engine/scene/particles/particle_record_local.h"

#include "engine/images/image.h"
#include "engine/materials/material.h"
#include "engine/scene/save_stream.h"

#include <cstring>

namespace XK {

bool xk_Record_ReadName(MemReader* cursor, bool padded, std::string* name) {
  name->clear();
  const uint32_t length = uint32_t(xk_Mem_ReadInt(cursor));
  // Padding rounds up to a multiple of four: a length of 5 takes 8 bytes.
  const size_t total = padded ? (size_t(length) + 3) & ~size_t(3) : size_t(length);
  if (cursor->overrun || length > kRecordNameMax || size_t(cursor->end - cursor->at) < total) {
    // Marking the cursor as overrun lets a caller that checks it once at the end still see the
    // failure.
    cursor->overrun = true;
    return false;
  }
  name->assign(reinterpret_cast<const char*>(cursor->at), length);
  cursor->at += total;
  return true;
}

void xk_Record_WriteName(SaveStream* stream, const std::string& name, bool padded) {
  // Longer names are cut to the limit, since xk_Record_ReadName rejects anything above it.
  const size_t length = std::min<size_t>(name.size(), kRecordNameMax);
  stream->WriteU32(uint32_t(length));
  stream->WriteBytes(name.data(), length);
  // The outer modulo matters for exact multiples: length 5 pads 3 bytes, length 8 pads none
  // instead of 4.
  if (padded) stream->WritePadding((4 - length % 4) % 4);
}

std::string xk_Record_TextureName(const Material* material) {
  if (!material || material->layers.empty() || !material->layers[0].image || !material->layers[0].image->name)
    return {};
  std::string name = material->layers[0].image->name;
  const size_t slash = name.find_last_of("\\/");
  if (slash != std::string::npos) name.erase(0, slash + 1);
  // The folder is already gone, so a dot in a folder name cannot cut the name short. Only the last
  // extension goes: "fire.01.tga" becomes "fire.01".
  const size_t dot = name.find_last_of('.');
  if (dot != std::string::npos) name.erase(dot);
  return name;
}

void xk_Record_RetainMaterial(Material* material) {
  if (material) material->AddRef();
}

void xk_Record_ReleaseMaterial(Material* material) { ReferenceCount::Release(material); }

uint32_t xk_Record_MaterialFlags(const Material* material) { return material ? material->flags : 0; }

void xk_Record_ClearMaterialFlags(Material* material, uint32_t bits) {
  if (!material) return;
  material->flags &= ~bits;
  xk_Material_BuildPasses(material);
}

Material* xk_Record_MakeMaterial(const char* name, const char* textureName, uint8_t blendMode, bool translucent) {
  xkImage* image = textureName && *textureName ? xk_Image_LoadByName(textureName) : nullptr;
  auto* material = new Material(name, image, blendMode);
  // Only the translucent case starts from zero flags; otherwise the constructor's flags stay and
  // vertex colour is added to them.
  if (translucent) {
    material->flags = 0;
    material->flags2 = 0;
  }
  material->AddFlags(XK_MATFLAG_VERTEX_COLOUR | (translucent ? XK_MATFLAG_FORCE_TRANSLUCENT : 0), 0);
  for (xkMaterialLayer& layer : material->layers) layer.layerFlags |= 0x80;
  xk_Material_BuildPasses(material);
  if (image) xk_Image_Release(image);
  return material;
}

}  // namespace XK
