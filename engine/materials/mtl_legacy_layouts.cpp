/*
 * Decodes the byte layouts of material versions 2.3 to 4.7 into one legacy record. The entry point
 * at the end picks one of three parsers by version: one for 2.3, one shared by 3.0 and 3.1, and
 * one for the later versions, which store a layer count. Each parser sizes the layers and the
 * texture names together, then pulls fields from the same reader, so the order of the read calls
 * is the file format. Textures are handed back as names for the caller to load. Reads are not
 * checked one by one; the reader's failed flag decides the result at the end.
 */
#include "engine/materials/mtl_local.h"

namespace XK {

namespace {

// Most layers read from a file that stores a count; records beyond it are skipped by their size.
constexpr int kMaxOldLayers = 8;
constexpr int kFixedLayers = 3;

// A layer of an old file before anything is read into it: all fields zero.
xkMaterialLayer ZeroLayer() {
  xkMaterialLayer layer;
  layer.opacity = 0.0f;
  layer.addressU = layer.addressV = 0;
  return layer;
}

// Gives both lists the same length, so one index serves a layer and its texture name. Fields a
// version does not store keep the zeros set here.
void AllocateLayers(xkLegacyMaterial* record, std::vector<std::string>* names, size_t count) {
  record->layers.assign(count, ZeroLayer());
  names->assign(count, std::string());
}

float Glow(float value) { return value >= 0.5f ? (value - 0.5f) * 2.0f : 0.0f; }

// One byte per channel in percent, put through the glow rule: 75 becomes 0.75 and then 0.5.
void ReadGlowPercentages(ByteReader& in, float out[3]) {
  for (int i = 0; i < 3; ++i) out[i] = Glow(static_cast<float>(in.U8()) / 100.0f);
}
void ReadPercentages(ByteReader& in, float out[3]) {
  for (int i = 0; i < 3; ++i) out[i] = static_cast<float>(in.U8()) / 100.0f;
}
void ReadFloats(ByteReader& in, float* out, int count) {
  for (int i = 0; i < count; ++i) out[i] = in.F32();
}

void ReadFlagWord(ByteReader& in, xkLegacyMaterial* record) {
  xk_MaterialFile_FlagsFromFile(in.U32(), &record->flags, &record->flags2);
}

// A stored blend word of 255 becomes blend mode 0 with type 3.
void SetBlendWord(xkMaterialLayer& layer, uint32_t word) {
  // Only the low byte counts. Since 255 also overwrites the type, the type must be read from the
  // file before this is called.
  layer.blendMode = static_cast<uint8_t>(word);
  if (layer.blendMode == 255) {
    layer.blendMode = 0;
    layer.type = 3;
  }
}

// Values above 1 fall back to set 0; they are not clamped to 1.
uint8_t CoordSet(uint8_t value) { return value > 1 ? 0 : value; }

// Allocates three layers but fills two; the third stays empty and is later dropped for want of an
// image. The file has one blend word and one opacity, which both layers share.
bool ParseVersion23(xkLegacyMaterial* record, ByteReader& in, std::vector<std::string>* names) {
  AllocateLayers(record, names, kFixedLayers);
  (*names)[0] = xk_ByteReader_Field(in, 16);
  (*names)[1] = xk_ByteReader_Field(in, 16);
  ReadFlagWord(in, record);
  record->flags |= XK_MATFLAG_MATERIAL_COLOUR;
  xkMaterialLayer& first = record->layers[0];
  xkMaterialLayer& second = record->layers[1];
  // The blend word comes before the types in the file but is applied at the end, because it may
  // replace a type.
  const uint32_t blend = in.U32();
  first.type = static_cast<uint8_t>(in.U32());
  second.type = static_cast<uint8_t>(in.U32());
  ReadGlowPercentages(in, record->emissive);
  ReadPercentages(in, record->diffuse);
  // These five bytes are not used, but must be passed over to reach the opacity byte.
  in.Skip(5);
  first.opacity = static_cast<float>(in.U8()) / 100.0f;
  record->fileValue1 = in.U32();
  for (xkMaterialLayer* layer : {&first, &second}) {
    SetBlendWord(*layer, blend);
    layer->opacity = first.opacity;
  }
  return !in.failed;
}

// 3.0 remaps its blend modes: 1 and 2 add, 3 and 4 modulate, 5 inverse modulate.
uint8_t RemapVersion30(uint8_t mode) {
  switch (mode) {
    case 1: case 2: return 1;
    case 3: case 4: return 2;
    case 5: return 4;
    default: return mode;
  }
}

// Three names come first, then the flag word, then three layer records of blend, opacity and type.
// Versions 3.0 and 3.1 differ only in the blend remapping.
bool ParseVersion30(xkLegacyMaterial* record, ByteReader& in, std::vector<std::string>* names, bool remap) {
  AllocateLayers(record, names, kFixedLayers);
  for (int i = 0; i < kFixedLayers; ++i) (*names)[static_cast<size_t>(i)] = xk_ByteReader_Field(in, 32);
  ReadFlagWord(in, record);
  for (xkMaterialLayer& layer : record->layers) {
    const uint32_t blend = in.U32();
    layer.opacity = in.F32();
    layer.type = static_cast<uint8_t>(in.U32());
    SetBlendWord(layer, blend);
    // Runs after SetBlendWord, so a stored 255 is already mode 0 here and passes through
    // unchanged.
    if (remap) layer.blendMode = RemapVersion30(layer.blendMode);
  }
  ReadGlowPercentages(in, record->emissive);
  ReadPercentages(in, record->diffuse);
  record->fileValue1 = in.U32();
  return !in.failed;
}

// The size of one layer record of the versions with a layer count.
size_t RecordSize(uint16_t version) {
  // Each size includes the 32-byte name. With blend, opacity and type that is 32 + 12 = 44; three
  // address and coordinate bytes make 47; an option byte makes 48; three floats and two
  // frame-count bytes make 62. The sizes must match what ParseCounted and ReadCountedLayer
  // consume, or skipping a layer puts the trailer out of step.
  if (version == 0x0302) return 44;
  if (version <= 0x0401) return 47;
  if (version <= 0x0404) return 48;
  return 62;
}

// Reads what follows the name in a layer record. Unlike the earlier layouts, the blend byte is
// taken as it is, with no special case for 255.
void ReadCountedLayer(xkMaterialLayer& layer, ByteReader& in, uint16_t version) {
  layer.blendMode = static_cast<uint8_t>(in.U32());
  layer.opacity = in.F32();
  layer.type = static_cast<uint8_t>(in.U32());
  if (version == 0x0302) {
    // Version 3.2 stores no address modes, so they follow from the type: 3 for types 1, 2, 7 and
    // 12, otherwise 1. Type 6 turns into type 0 on coordinate set 1.
    const bool clamp = layer.type == 1 || layer.type == 2 || layer.type == 7 || layer.type == 12;
    layer.addressU = layer.addressV = clamp ? 3 : 1;
    if (layer.type == 6) {
      layer.type = 0;
      layer.coordSet = 1;
    }
    return;
  }
  // From 4.5 on, these three floats stand before the address bytes, so the two version checks
  // cannot be merged.
  if (version >= 0x0405) {
    layer.flipSpeed = in.F32();
    layer.scrollU = in.F32();
    layer.scrollV = in.F32();
  }
  layer.addressU = in.U8();
  layer.addressV = in.U8();
  layer.coordSet = CoordSet(in.U8());
  if (version >= 0x0405) {
    layer.columns = in.U8();
    layer.rows = in.U8();
    layer.layerFlags |= xk_MaterialFile_LayerOptionsFromFile(in.U8());
  } else if (version >= 0x0402) {
    // Versions 4.2 to 4.4 have the option byte too, but only its lowest bit is used.
    if (in.U8() & 1) layer.layerFlags |= XK_LAYERFLAG_FILE_OPTION;
  }
}

// Flag word, emissive by the glow rule, diffuse, specular from 4.1, fileValue1.
void ReadColourTrailer(ByteReader& in, xkLegacyMaterial* record, uint16_t version) {
  ReadFlagWord(in, record);
  ReadFloats(in, record->emissive, 3);
  // The glow rule applies to all versions read here; 4.7 has its own trailer and keeps emissive as
  // stored.
  for (float& value : record->emissive) value = Glow(value);
  ReadFloats(in, record->diffuse, 3);
  if (version >= 0x0401) ReadFloats(in, record->specular, 4);
  record->fileValue1 = in.U32();
}

// The version 5.0 trailer, as 4.7 stores it.
void ReadCurrentTrailer(ByteReader& in, xkLegacyMaterial* record) {
  record->surfaceType = static_cast<int32_t>(in.U32());
  record->legacyValue = in.F32();
  record->legacyByte = in.U8();
  record->packedValue = static_cast<int16_t>(in.U16());
  ReadFlagWord(in, record);
  ReadFloats(in, record->emissive, 3);
  ReadFloats(in, record->diffuse, 3);
  ReadFloats(in, record->specular, 4);
  record->fileValue1 = in.U32();
  record->fileValue2 = in.U32();
}

// The trailer grew with the versions, and each check adds a field at its place in the file, so
// neither the checks nor the reads can be reordered. For example, 4.3 has a surface type,
// legacyValue and legacyByte before the colours, and 4.5 adds packedValue after them.
void ReadTrailer(ByteReader& in, xkLegacyMaterial* record, uint16_t version) {
  if (version == 0x0407) return ReadCurrentTrailer(in, record);
  if (version >= 0x0403) record->surfaceType = static_cast<int32_t>(in.U32());
  // Version 4.1 stores no such value and gets 1, while 3.2 and 4.0 keep the record's 0.
  if (version == 0x0401) record->legacyValue = 1.0f;
  if (version >= 0x0402) {
    record->legacyValue = in.F32();
    record->legacyByte = in.U8();
  }
  if (version >= 0x0405) record->packedValue = static_cast<int16_t>(in.U16());
  ReadColourTrailer(in, record, version);
  if (version == 0x0406) record->fileValue2 = in.U32();
}

bool ParseCounted(xkLegacyMaterial* record, ByteReader& in, uint16_t version, std::vector<std::string>* names) {
  // Only the low byte of the stored count is used, so at most 255 layers are allocated; 258 would
  // count as 2.
  const uint8_t count = static_cast<uint8_t>(in.U32());
  // A 3.2 file has room for three layers; records past them are skipped like those past the eighth.
  const size_t allocated = version == 0x0302 ? std::min<size_t>(count, kFixedLayers) : count;
  AllocateLayers(record, names, allocated);
  // A 4.3 file with 10 layers allocates 10, reads 8 and skips two records of 48 bytes; the last
  // two stay empty. A 3.2 file with 5 allocates and reads 3 and skips two of 44 bytes.
  const size_t readable = std::min<size_t>(allocated, kMaxOldLayers);
  // Stops at the first failed read instead of running through the remaining count of a short file.
  for (size_t i = 0; i < count && !in.failed; ++i) {
    if (i >= readable) {
      in.Skip(RecordSize(version));
      continue;
    }
    (*names)[i] = xk_ByteReader_Field(in, 32);
    ReadCountedLayer(record->layers[i], in, version);
    if (version == 0x0401) record->layers[i].layerFlags &= ~XK_LAYERFLAG_FILE_OPTION;
  }
  ReadTrailer(in, record, version);
  return !in.failed;
}

} // namespace

// Returns false for a version without a layout, before anything is read, and for data that ends
// early. In the second case the record may be partly filled, so the caller must not use its
// contents but still has to release it.
bool xk_LegacyMaterial_ParseVersion(xkLegacyMaterial* record, ByteReader& in, uint16_t version,
                                    std::vector<std::string>* names) {
  switch (version) {
    case 0x0203: return ParseVersion23(record, in, names);
    case 0x0300: return ParseVersion30(record, in, names, true);
    case 0x0301: return ParseVersion30(record, in, names, false);
    default: break;
  }
  if (version == 0x0302 || (version >= 0x0400 && version <= 0x0407)) return ParseCounted(record, in, version, names);
  return false;
}

} // namespace XK
