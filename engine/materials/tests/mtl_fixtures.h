/*
 * Builds complete material file images in memory for several old format versions, plus the layer a
 * conversion is expected to give. Each builder chains writes onto a `Bytes` in the order that
 * version stores its fields, so the order of the calls is the layout, and moving one shifts
 * everything after it. The builders share no state and return a fresh image, which a test may cut
 * or alter freely.
 */
#pragma once
// Old-version material file images shared by the conversion and mutation tests.
#include "engine/materials/tests/mtl_bytes.h"

namespace XK::Test {

inline constexpr uint32_t kFileLit = 0x400;
inline constexpr uint32_t kFileMaterialColour = 0x4;

// A converted layer: the converter zero-fills columns and rows.
inline Bytes::Layer Converted(uint32_t blend, float opacity, uint32_t type, uint8_t addressU = 1, uint8_t coordSet = 0) {
  Bytes::Layer layer{blend, opacity, type};
  layer.addressU = layer.addressV = addressU;
  layer.coordSet = coordSet;
  layer.columns = layer.rows = 0;
  return layer;
}

inline Bytes Version23() {
  Bytes file;
  file.U16(0x0203).Field("a", 16).Field("", 16).U32(kFileLit);
  file.U32(0x1FF).U32(0).U32(5); // blend word (low byte 255), layer 0 and layer 1 types
  file.U8(75).U8(40).U8(100).U8(50).U8(100).U8(0).Zeros(5).U8(80).U32(9);
  return file;
}

inline Bytes Version30(uint16_t version) {
  Bytes file;
  file.U16(version).Field("a", 32).Field("b", 32).Field("", 32).U32(0);
  file.U32(2).F32(1.0f).U32(0).U32(4).F32(0.5f).U32(1).U32(255).F32(1.0f).U32(0);
  file.U8(0).U8(0).U8(0).U8(100).U8(100).U8(100).U32(0);
  return file;
}

inline Bytes Version32() {
  Bytes file;
  // Four layers are more than the two the 5.0 reader accepts, so a conversion cannot simply copy
  // them all across.
  file.U16(0x0302).U32(4);
  const std::pair<const char*, uint32_t> layers[] = {{"a", 1}, {"b", 6}, {"c", 0}, {"d", 0}};
  for (const auto& [name, type] : layers) file.Field(name, 32).U32(0).F32(1.0f).U32(type);
  file.U32(kFileLit).Floats({0.75f, 0.25f, 1.0f}).Floats({1, 1, 1}).U32(3);
  return file;
}

inline Bytes Version45WithTenLayers() {
  Bytes file;
  file.U16(0x0405).U32(10);
  for (int i = 0; i < 10; ++i) {
    // Layers 0 and 1 are named "a" and "b", 2 to 7 have empty names, and 8 and 9 are both "c".
    const char* name = i == 0 ? "a" : i == 1 ? "b" : i >= 8 ? "c" : "";
    // The blend value is the layer's index, so layers that share a name can still be told apart.
    Bytes::Layer layer{uint32_t(i), 1.0f, 0, 2.0f, 0.5f, 0.25f, 2, 3, 1, 4, 2, 0x01};
    file.Field(name, 32).U32(layer.blend).F32(layer.opacity).U32(layer.type).Floats({layer.flip, layer.scrollU, layer.scrollV});
    file.U8(layer.addressU).U8(layer.addressV).U8(layer.coordSet).U8(layer.columns).U8(layer.rows).U8(layer.options);
  }
  file.U32(12).F32(2.5f).U8(7).U16(0x1111).U32(kFileLit | kFileMaterialColour);
  file.Floats({0.5f, 0.5f, 0.5f}).Floats({1, 1, 1}).Floats({0.1f, 0.2f, 0.3f, 0.4f}).U32(5);
  return file;
}

} // namespace XK::Test
