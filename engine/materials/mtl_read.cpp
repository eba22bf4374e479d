// Reading a version 5.0 material file image into a material.
#include "engine/foundation/log/log.h"
#include "engine/images/image.h"
#include "engine/materials/byte_reader_local.h"
#include "engine/materials/mtl_file.h"
#include "engine/materials/pass_build.h"

namespace XK {

namespace {

// Codes 1 to 5 pass through and the rest, such as 0 or 255, become -1, so a stray byte can't reach
// the layer as an address mode.
int16_t AddressCode(uint8_t code) { return code >= 1 && code <= 5 ? code : -1; }

bool ReadLayer(ByteReader& in, xkMaterialLayer& layer) {
  const uint32_t length = in.U32();
  if (in.failed) return false;
  // The length comes from the file, so it is bounded before it sizes a read; the clamp to
  // INT32_MAX below keeps a huge value from printing as a negative number.
  if (length > XK_MTL_MAX_NAME) {
    xk_Log_Printf("CreateFromOldMaterialMemoryBuffer::Loading material, texture name too long, MAX length is 254 "
                  "found %d\n",
                  static_cast<int>(std::min<uint32_t>(length, INT32_MAX)));
    return false;
  }
  const std::string name = xk_ByteReader_Text(in, length);
  // The name is padded to a multiple of four: 5 characters are followed by 3 bytes, and the outer
  // modulo turns 4 into 0 for a length of 8.
  in.Skip((4 - length % 4) % 4);
  if (in.failed) return false;
  if (!name.empty()) {
    xkImage* image = xk_Image_LoadByName(name.c_str());
    xk_MaterialLayer_SetImage(image, &layer);
    // The reference from the load is dropped here, so the layer has to hold its own through
    // xk_MaterialLayer_SetImage.
    xk_Image_Release(image);
  }
  layer.blendMode = static_cast<uint8_t>(in.U32());
  layer.opacity = in.F32();
  layer.type = static_cast<uint8_t>(in.U32());
  layer.flipSpeed = in.F32();
  layer.scrollU = in.F32();
  layer.scrollV = in.F32();
  layer.addressU = AddressCode(in.U8());
  layer.addressV = AddressCode(in.U8());
  const uint8_t coordSet = in.U8();
  layer.coordSet = coordSet > 1 ? 0 : coordSet;
  layer.columns = in.U8();
  layer.rows = in.U8();
  // Bits 2, 3, 4 and 7 (0x9C) are cleared before the file's options are merged in; other bits
  // already set stay set.
  layer.layerFlags = static_cast<uint8_t>((layer.layerFlags & ~0x9Cu) | xk_MaterialFile_LayerOptionsFromFile(in.U8()));
  return !in.failed;
}

void ReadColour(ByteReader& in, MaterialColour& colour, bool withAlpha) {
  colour.red = in.F32();
  colour.green = in.F32();
  colour.blue = in.F32();
  if (withAlpha) colour.alpha = in.F32();
}

bool ReadTrailer(ByteReader& in, Material* material) {
  material->surfaceType = static_cast<int32_t>(in.U32());
  in.Skip(5); // the legacy value and byte
  material->packedValue = static_cast<int16_t>(in.U16());
  material->flags = 0;
  // This also wipes a layered bit set at the start of the load; xk_Material_BuildPasses sets it
  // again when the material has layers.
  material->flags2 = 0;
  xk_MaterialFile_FlagsFromFile(in.U32(), &material->flags, &material->flags2);
  ReadColour(in, material->emissiveColour, false);
  ReadColour(in, material->diffuseColour, false);
  ReadColour(in, material->specularColour, true);
  material->fileValue1 = in.U32();
  material->fileValue2 |= in.U32();
  return !in.failed;
}

} // namespace

// True only when the file was read to its end and the passes were built. A failure after the
// version check leaves the changes made so far in the material.
bool CreateFromOldMaterialMemoryBuffer(Material* material, const char* fileName, std::vector<uint8_t>* image) {
  material->AddFlags(0, XK_MATFLAG2_LAYERED);
  if (!xk_Material_LoadFile(fileName, image)) return false;
  ByteReader in{image->data(), image->size()};
  const uint16_t version = in.U16();
  if (version != XK_MTL_VERSION) {
    xk_Log_Printf("CreateFromOldMaterialMemoryBuffer::Loading material, version %d.%d is currently unsupported, only "
                  "version 5.0 is supported\n",
                  version >> 8, version & 0xFF);
    return false;
  }
  material->packedValue = XK_MATERIAL_PACKED_DEFAULT;
  const uint32_t count = in.U32();
  if (in.failed || count > XK_MTL_MAX_LAYERS) return false;
  material->RemoveLayersFrom(static_cast<int>(count));
  for (xkMaterialLayer& layer : material->layers)
    if (!ReadLayer(in, layer)) return false;
  if (!ReadTrailer(in, material)) return false;
  return xk_Material_BuildPasses(material, XK_BUILD_OPTIONS_DEFAULT) == 0;
}

} // namespace XK
