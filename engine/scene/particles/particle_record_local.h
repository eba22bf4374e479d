#pragma once
// Helpers shared by the two emitter records: counted names and the materials built from a
// texture name. Private to the particles area.

#include "engine/foundation/bits/bit_pack.h"

#include <cstdint>
#include <string>

namespace XK {

class Material;
class SaveStream;

// Longest texture or model name a record may carry.
inline constexpr uint32_t kRecordNameMax = 255;

// A u32 length then the bytes (and zero padding to a multiple of four when padded). False, with
// the name empty, for a length over kRecordNameMax or a record that ends first.
bool xk_Record_ReadName(MemReader* cursor, bool padded, std::string* name);
void xk_Record_WriteName(SaveStream* stream, const std::string& name, bool padded);
// The file name of the image of the material's first layer, without folder and extension.
std::string xk_Record_TextureName(const Material* material);
// A particle material: layer 0 takes the image (none when null) and blend mode, no flags but
// vertex colour (and forced translucency when asked), alpha from vertex colour on every layer,
// passes built.
Material* xk_Record_MakeMaterial(const char* name, const char* textureName, uint8_t blendMode, bool translucent);
// Reference counting and flags of a material for the files that cannot include the material
// header beside the scene's (the two define different colour types).
void xk_Record_RetainMaterial(Material* material);
void xk_Record_ReleaseMaterial(Material* material);
uint32_t xk_Record_MaterialFlags(const Material* material);
// Clears flag bits and rebuilds the passes.
void xk_Record_ClearMaterialFlags(Material* material, uint32_t bits);

}  // namespace XK
