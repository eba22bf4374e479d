#pragma once
// Builds material file images byte by byte for the tests, independently of the engine's writer.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace XK::Test {

class Bytes {
public:
  template <class T>
  Bytes& Put(T value) {
    const auto* p = reinterpret_cast<const uint8_t*>(&value);
    data.insert(data.end(), p, p + sizeof(T));
    return *this;
  }
  Bytes& U8(uint8_t v) { return Put(v); }
  Bytes& U16(uint16_t v) { return Put(v); }
  Bytes& U32(uint32_t v) { return Put(v); }
  Bytes& F32(float v) { return Put(v); }
  Bytes& Floats(std::initializer_list<float> values) {
    for (float v : values) F32(v);
    return *this;
  }
  // A zero-padded fixed field.
  Bytes& Field(const std::string& text, size_t size) {
    std::string field = text;
    field.resize(size, '\0');
    data.insert(data.end(), field.begin(), field.end());
    return *this;
  }
  Bytes& Zeros(size_t count) {
    data.insert(data.end(), count, 0);
    return *this;
  }
  // The fields of one layer record after its name.
  struct Layer {
    uint32_t blend = 0;
    float opacity = 1.0f;
    uint32_t type = 0;
    float flip = 0, scrollU = 0, scrollV = 0;
    uint8_t addressU = 1, addressV = 1, coordSet = 0, columns = 1, rows = 1, options = 0;
  };
  // Blend, opacity, type, then (from version 4.5 on) flip-book and scroll values and the bytes.
  Bytes& LayerFields(const Layer& l) {
    U32(l.blend).F32(l.opacity).U32(l.type).Floats({l.flip, l.scrollU, l.scrollV});
    return U8(l.addressU).U8(l.addressV).U8(l.coordSet).U8(l.columns).U8(l.rows).U8(l.options);
  }
  // A version 5.0 layer record: name with padding, then the 30 bytes.
  Bytes& Layer50(const std::string& name, const Layer& layer) {
    U32(uint32_t(name.size()));
    data.insert(data.end(), name.begin(), name.end());
    Zeros((4 - name.size() % 4) % 4);
    return LayerFields(layer);
  }
  Bytes& Layer50(const std::string& name, uint32_t blend, float opacity, uint32_t type, uint8_t addressU = 1,
                 uint8_t addressV = 1, uint8_t coordSet = 0, uint8_t options = 0) {
    return Layer50(name, Layer{blend, opacity, type, 0, 0, 0, addressU, addressV, coordSet, 1, 1, options});
  }
  // The version 5.0 trailer.
  Bytes& Trailer50(uint32_t fileFlags, std::initializer_list<float> emissive = {0, 0, 0},
                   std::initializer_list<float> diffuse = {1, 1, 1}, int32_t surfaceType = 0,
                   uint16_t packed = 0xBFFC, uint32_t fileValue1 = 0, uint32_t fileValue2 = 0,
                   std::initializer_list<float> specular = {0, 0, 0, 0}, float legacyValue = 0,
                   uint8_t legacyByte = 0) {
    U32(uint32_t(surfaceType)).F32(legacyValue).U8(legacyByte).U16(packed).U32(fileFlags);
    Floats(emissive).Floats(diffuse).Floats(specular);
    return U32(fileValue1).U32(fileValue2);
  }

  std::vector<uint8_t> data;
};

} // namespace XK::Test
