#pragma once
// The model file (".MDL"): loading by name through the model search paths with the load cache,
// parsing a file image (the current 0x0602 layout and the older ones), the writer (plain and
// compressed encodings) and the geometry checksum. Loading and saving run on the calling thread.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/scene/model/model.h"

namespace XK {

class Lump;

inline constexpr uint16_t XK_MODEL_MAGIC = 0x2345;
inline constexpr uint16_t XK_MODEL_MAGIC_SHORT = 0x1234;
inline constexpr uint16_t XK_MODEL_VERSION = 0x0602;

// Header flags.
inline constexpr uint32_t XK_MDL_EDIT_DATA = 0x01;
inline constexpr uint32_t XK_MDL_SKELETON = 0x20;
inline constexpr uint32_t XK_MDL_COMPRESSED = 0x40;
inline constexpr uint32_t XK_MDL_THIN = 0x80;

// A model with one reference for the caller, or null.
Model* xk_Model_LoadByName(const char* name);
// Parses one file image: the model, null (error code set), or the "Box" placeholder for an
// unsupported version or a body that cannot be read.
Model* xk_Model_ReadFromMemory(const uint8_t* buffer, size_t size, const char* path, uint32_t nameHash);
// The file image of the model (0x0602).
void xk_Model_Write(std::vector<uint8_t>* out, Model* model, bool withEditData, bool withGeometry);
// Cuts the extension off `path` in place and writes path + ".MDL" (through a temporary file and
// a rename). 0, or 20 when the file cannot be written.
int xk_Model_Save(char* path, Model* model, bool withEditData, bool withGeometry);
// Saves a model or skinned-model lump's model to the save folder under the lump's name.
int xk_Lump_SaveModel(Lump* lump, uint32_t options);
void xk_Model_SetSaveFolder(const char* folder);
// Checksum options.
inline constexpr uint32_t XK_CHECKSUM_FACES = 0x1;
inline constexpr uint32_t XK_CHECKSUM_ROTATE = 0x2;
uint32_t xk_Model_ComputeGeometryChecksum(Model* model, uint32_t options);

// How slot names become materials: returns a material with one reference for the caller, or
// null. The default is the materials' own lookup (loaded ones, then the material files).
using ModelMaterialLookup = Material* (*)(const char* name, Model* model);
void xk_Model_SetMaterialLookup(ModelMaterialLookup lookup);

// Hooks of the application (all optional).
struct ModelLoadHooks {
  bool (*load)(const char* resolvedName, Model** out) = nullptr;
  Model* (*loadFailed)(const char* resolvedName) = nullptr;
  void (*materialLoaded)(Material* material) = nullptr;
};
void xk_Model_SetLoadHooks(const ModelLoadHooks& hooks);
const ModelLoadHooks& xk_Model_LoadHooks();
// Switches the load cache off (every load reads the file).
void xk_Model_SetSharing(bool on);

} // namespace XK
