// Old material files: the legacy record, parsing any known version into it, and the in-memory
// conversion to version 5.0 bytes.
#include <cstring>

#include "engine/foundation/core/error.h"
#include "engine/foundation/core/hash.h"
#include "engine/foundation/core/memory.h"
#include "engine/foundation/files/path.h"
#include "engine/foundation/log/log.h"
#include "engine/images/image.h"
#include "engine/materials/mtl_local.h"

namespace XK {

namespace {

// An error code that serves as the success result here: the record was filled from an older
// version and still has to be written out as 5.0.
constexpr int kResultConverted = ERR_OUTDATED_VERSION;
constexpr int kResultRefused = ERR_INVALID_PARAMETER;

std::string TexturePath(const std::string& directory, const std::string& name) {
  std::string path = directory;
  xk_Path_AddSeparator(path);
  return path + name;
}

// Names and layers are matched by index, so both lists must have the same length, as the parser
// makes them. An empty name means no texture. A failed load is logged and leaves the layer without
// image, but does not stop the conversion.
void LoadTextures(xkLegacyMaterial* record, const std::vector<std::string>& names, const std::string& directory) {
  for (size_t i = 0; i < record->layers.size(); ++i) {
    if (names[i].empty()) continue;
    const std::string path = TexturePath(directory, names[i]);
    xkImage* image = xk_Image_LoadByName(path.c_str());
    if (!image) {
      xk_Log_Printf("LoadThisMaterial::Could not load texture. %s\n", path.c_str());
      continue;
    }
    xk_MaterialLayer_SetImage(image, &record->layers[i]);
    // The layer keeps its own reference, so the one from the load is given back.
    xk_Image_Release(image);
  }
}

// The layers hold raw pointers, so images and transforms must be let go by hand before the vector
// is cleared.
void ReleaseLayers(std::vector<xkMaterialLayer>& layers) {
  for (xkMaterialLayer& layer : layers) {
    xk_Image_Release(layer.image);
    xk_Mem_FreeIfSet(layer.transform);
  }
  layers.clear();
}

// Drops trailing layers without image, never the first.
void DropTrailingLayers(xkLegacyMaterial* record) {
  // Only the tail is cut, so the layers that stay keep their index: image, none, image, none
  // becomes three layers, with the empty one in the middle kept. A dropped layer has no image to
  // release, just its transform.
  while (record->layers.size() > 1 && !record->layers.back().image) {
    xk_Mem_FreeIfSet(record->layers.back().transform);
    record->layers.pop_back();
  }
  record->layerCount = static_cast<uint8_t>(record->layers.size());
}

} // namespace

// A null name gives an empty record that still holds one reference for the caller.
xkLegacyMaterial* xk_LegacyMaterial_Create(const char* name) {
  auto* record = new xkLegacyMaterial;
  if (!name) return record;
  record->name = name;
  const size_t length = record->name.size();
  // The cut needs a dot exactly four characters from the end: "rock.mtl" becomes "rock", while
  // "rock.mt" stays whole. It comes before the hash, so the hash does not depend on the extension.
  if (length >= 4 && record->name[length - 4] == '.') record->name.resize(length - 4);
  record->nameHash = xk_Hash_NameNoCase(record->name.c_str());
  const size_t slash = record->name.find_last_of('\\');
  // For "stone\wall" the backslash is at 5 and the short name starts at 6. Forward slashes do not
  // count.
  record->shortName = slash == std::string::npos ? 0 : slash + 1;
  return record;
}

void xk_LegacyMaterial_Release(xkLegacyMaterial* record) {
  if (!record || --record->referenceCount > 0) return;
  ReleaseLayers(record->layers);
  delete record;
}

// Reads the version, parses the matching layout, repairs what old files lack, then loads the
// textures. The order matters at the end: trailing layers are judged by their images, so they can
// be dropped only after loading.
int LoadThisMaterial(xkLegacyMaterial* record, const std::vector<uint8_t>& image, const std::string& directory) {
  ByteReader in{image.data(), image.size()};
  const uint16_t version = in.U16();
  if (in.failed) return kResultRefused;
  // The high byte is the major version and the low byte the minor: 0x0407 is 4.7.
  const int major = version >> 8;
  const int minor = version & 0xFF;
  if (version != XK_MTL_VERSION) xk_Log_Printf("LoadThisMaterial::Loading material, version %d.%d\n", major, minor);
  if (version >= XK_MTL_VERSION) {
    if (version == XK_MTL_VERSION) return 0;
    xk_Log_Printf("LoadThisMaterial::A newer version loaded than this exe and deal with.\n");
    return kResultRefused;
  }
  // Set before parsing so that versions below 4.5, which store no such value, keep the default;
  // later ones overwrite it.
  record->packedValue = XK_MATERIAL_PACKED_DEFAULT;
  std::vector<std::string> names;
  if (!xk_LegacyMaterial_ParseVersion(record, in, version, &names)) {
    xk_Log_Printf("LoadThisMaterial::Material version %d.%d cannot be read.\n", major, minor);
    return kResultRefused;
  }
  for (xkMaterialLayer& layer : record->layers) {
    // Address modes outside 1-4 become 1. This also covers layouts that store none, whose layers
    // arrive here with 0.
    if (layer.addressU < 1 || layer.addressU > 4) layer.addressU = 1;
    if (layer.addressV < 1 || layer.addressV > 4) layer.addressV = 1;
  }
  if (!record->layers.empty()) record->layers[0].layerFlags |= XK_LAYERFLAG_CONVERTED;
  constexpr uint32_t kColourSources = XK_MATFLAG_OBJECT_COLOUR | XK_MATFLAG_MATERIAL_COLOUR | XK_MATFLAG_VERTEX_COLOUR;
  // Makes sure at least one colour source is chosen when the file names none.
  if (!(record->flags & kColourSources)) record->flags |= XK_MATFLAG_MATERIAL_COLOUR;
  LoadTextures(record, names, directory);
  DropTrailingLayers(record);
  xk_Log_Printf("LoadThisMaterial::Old version loaded, conversion needed.\n");
  return kResultConverted;
}

bool xk_Material_LoadFile(const char* fileName, std::vector<uint8_t>* image) {
  ByteReader in{image->data(), image->size()};
  // Current files leave here with no record built. An image too short for a version word goes on
  // and is refused by LoadThisMaterial.
  if (in.U16() == XK_MTL_VERSION && !in.failed) return true;
  xkLegacyMaterial* record = xk_LegacyMaterial_Create(fileName);
  std::string drive, directory;
  xk_Path_Split(fileName ? fileName : "", &drive, &directory, nullptr, nullptr);
  // Texture names in old files are taken relative to the folder of the material file.
  directory = drive + directory;
  const int result = LoadThisMaterial(record, *image, directory);
  // Parsing is finished by now, so the source bytes can be overwritten with the converted ones. On
  // any other result the image stays as it was.
  if (result == kResultConverted) xk_Material_WriteBuffer(*record, image);
  xk_LegacyMaterial_Release(record);
  return result == kResultConverted;
}

} // namespace XK
