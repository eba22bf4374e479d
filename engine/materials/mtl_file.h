#pragma once
// The binary material file (.MTL): the version 5.0 reader that fills a material, the writer, and
// the converter that reads the older versions (2.3, 3.0-3.2, 4.0-4.7) into a legacy record and
// turns it into version 5.0 bytes in memory. Nothing is ever written over a file that is read.
//
// Threads: the main thread or the application's loading threads; building the passes at the end
// of a read takes the render lock.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/materials/material.h"

namespace XK {

inline constexpr uint16_t XK_MTL_VERSION = 0x0500;
inline constexpr int XK_MTL_MAX_NAME = 254;
inline constexpr int XK_MTL_MAX_LAYERS = 2;

// The converter's record of an old file, zero-filled at creation.
struct xkLegacyMaterial {
  int32_t surfaceType = 0;
  uint32_t flags = 0;
  uint32_t flags2 = 0;
  int16_t packedValue = 0;
  float emissive[3] = {};
  float legacyValue = 0.0f;
  float diffuse[3] = {};
  uint8_t legacyByte = 0;
  uint8_t layerCount = 0;
  float specular[4] = {};
  // Each layer holds one reference to its image and owns its transform block.
  std::vector<xkMaterialLayer> layers;
  uint32_t fileValue1 = 0;
  uint32_t fileValue2 = 0;
  int32_t referenceCount = 1;
  uint32_t nameHash = 0;
  std::string name;     // the 3-character extension cut
  size_t shortName = 0; // offset of the name after its last backslash
};

xkLegacyMaterial* xk_LegacyMaterial_Create(const char* name);
void xk_LegacyMaterial_Release(xkLegacyMaterial* record);

// The file's flag word from the material's two flag words, and back.
uint32_t xk_MaterialFile_FlagsToFile(uint32_t flags, uint32_t flags2);
void xk_MaterialFile_FlagsFromFile(uint32_t fileFlags, uint32_t* flags, uint32_t* flags2);
// A layer's option byte from its layerFlags (bits 2, 3, 4, 7 to bits 0-3), and back.
uint8_t xk_MaterialFile_LayerOptionsToFile(uint8_t layerFlags);
uint8_t xk_MaterialFile_LayerOptionsFromFile(uint8_t options);

// Parses any known version into the record: 0 for 5.0, 59 for an older version (converted),
// 30 for a newer one, a version without a layout or a file that ends early.
int LoadThisMaterial(xkLegacyMaterial* record, const std::vector<uint8_t>& image, const std::string& directory);

// The record as version 5.0 bytes.
void xk_Material_WriteBuffer(const xkLegacyMaterial& record, std::vector<uint8_t>* out);
// Writes the record as a version 5.0 file (the name's extension becomes ".MTL"), whole or not at
// all: 0, or 20 when the file cannot be written.
int xk_Material_WriteFile(const char* fileName, const xkLegacyMaterial& record);

// Leaves a version 5.0 image as it is and converts an older one in memory. False, with the
// image untouched, when there is nothing to read.
bool xk_Material_LoadFile(const char* fileName, std::vector<uint8_t>* image);

// Fills `material` from a file image (converted first when old; the image may be replaced by the
// converted one) and builds its passes. True on success.
bool CreateFromOldMaterialMemoryBuffer(Material* material, const char* fileName, std::vector<uint8_t>* image);

} // namespace XK
