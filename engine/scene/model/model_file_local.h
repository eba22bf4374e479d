#pragma once
// Little-endian cursors over a model file image. The reader never reads past its end: a short
// read sets `failed` and yields zeros, and every count taken from the file is checked against the
// bytes left before anything is sized from it.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace XK {

class Material;
class Model;

struct ModelByteReader {
  const uint8_t* at;
  const uint8_t* end;
  bool failed = false;

  size_t Left() const { return size_t(end - at); }
  bool Has(uint64_t bytes) {
    if (failed || bytes > Left()) {
      failed = true;
      return false;
    }
    return true;
  }
  bool Bytes(void* out, size_t bytes) {
    if (!Has(bytes)) {
      std::memset(out, 0, bytes);
      return false;
    }
    std::memcpy(out, at, bytes);
    at += bytes;
    return true;
  }
  bool Skip(uint64_t bytes) {
    if (!Has(bytes)) return false;
    at += bytes;
    return true;
  }
  template <typename T>
  T Get() {
    T value{};
    Bytes(&value, sizeof(T));
    return value;
  }
  uint8_t U8() { return Get<uint8_t>(); }
  uint16_t U16() { return Get<uint16_t>(); }
  uint32_t U32() { return Get<uint32_t>(); }
  float F32() { return Get<float>(); }
  // A skin weight: a fraction of its vertex, so anything outside [0, 1] (NaN included) fails the read.
  float Weight() {
    const float weight = F32();
    if (!(weight >= 0.0f && weight <= 1.0f)) failed = true;
    return weight;
  }
};

struct ModelByteWriter {
  std::vector<uint8_t> bytes;

  void Raw(const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), p, p + size);
  }
  template <typename T>
  void Put(T value) {
    Raw(&value, sizeof(T));
  }
  void U8(uint8_t v) { Put(v); }
  void U16(uint16_t v) { Put(v); }
  void U32(uint32_t v) { Put(v); }
  void F32(float v) { Put(v); }
  void PatchU32(size_t at, uint32_t v) { std::memcpy(bytes.data() + at, &v, 4); }
};

// The material slots of one file: a slot holds one reference (or null for "DEFAULT").
struct MaterialSlots {
  std::vector<Material*> slots;
  ~MaterialSlots();
};

// Reads one name field (u32 length, bytes, padding to four). False for a length above 259 or
// past the end.
bool xk_ModelFile_ReadName(ModelByteReader& r, std::string* out);
// The material of a slot name through the installed lookup (a reference), or null.
Material* xk_ModelFile_LoadMaterial(const std::string& name, Model* model);

struct ModelGeometry;
// Reads the skeleton block into the geometry's skeleton record; false when it is cut short or
// its counts, links or influences are out of range.
bool xk_ModelFile_ReadSkeleton(ModelByteReader& r, ModelGeometry* g);

// Quantising to 0..65534 over [min, max]; a range of zero width stores 0.
uint16_t xk_ModelFile_Quantise(float value, float min, float max);
float xk_ModelFile_Dequantise(uint16_t q, float min, float max);

} // namespace XK
