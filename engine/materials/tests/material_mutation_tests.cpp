// Truncated and randomly mutated material files fail cleanly or load; the sanitizer build checks
// every read.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "engine/materials/mt2_handler.h"
#include "engine/materials/mtl_file.h"
#include "engine/materials/tests/material_fixture.h"
#include "engine/materials/tests/mt2_fixtures.h"
#include "engine/materials/tests/mtl_fixtures.h"

namespace XK::Test {
namespace {

// Feeds damaged material images to the binary and the XML reader. Mutate takes a valid file and a
// reader, passing first each shorter prefix and then 600 random mutants, while ReadBinary and
// ReadXml give every image a new material and release it afterwards. Whether an image loads is not
// checked, only that reading it ends without a fault and, for XML, that the pass count stays in
// range. The seeds are fixed, so a failing run repeats.
constexpr int kMutationsPerFile = 600;

void ReadBinary(const std::vector<uint8_t>& bytes) {
  // The reader takes the buffer by non-const pointer and may rewrite it when it converts an old
  // version, so it works on a copy.
  std::vector<uint8_t> image = bytes;
  auto* material = new Material("mutant");
  CreateFromOldMaterialMemoryBuffer(material, "mutant.MTL", &image);
  material->Release();
}

void ReadXml(const std::vector<uint8_t>& bytes) {
  auto* material = new Material("mutant");
  xk_Mat2XML_Parse(material, bytes.data(), bytes.size());
  EXPECT_LE(material->passCount, MaterialBaseType::kMaxPasses);
  material->Release();
}

// Every prefix, then mutants with a few bytes changed (some set to 0 or 0xFF, the values that
// reach limits most often).
template <class Read>
void Mutate(const std::vector<uint8_t>& file, Read read, uint32_t seed) {
  for (size_t size = 0; size < file.size(); ++size) read({file.begin(), file.begin() + long(size)});
  std::mt19937 random(seed);
  for (int i = 0; i < kMutationsPerFile; ++i) {
    std::vector<uint8_t> mutant = file;
    const int changes = 1 + int(random() % 4);
    for (int c = 0; c < changes; ++c) {
      // The file must not be empty, since a size of 0 would make this a modulo by zero. Two
      // changes may land on the same byte.
      const size_t at = random() % mutant.size();
      const uint32_t kind = random() % 3;
      mutant[at] = kind == 0 ? 0 : kind == 1 ? 0xFF : uint8_t(random());
    }
    read(mutant);
  }
}

class MaterialMutation : public MaterialTest {
 protected:
  void SetUp() override {
    xk_Mat2XML_RegisterHandlers();
    for (const char* name : {"a", "b", "c", "stone", "mask"}) Image(name);
  }
};

TEST_F(MaterialMutation, BinaryFilesOfEveryVersionFailCleanlyOrLoad) {
  Bytes current;
  current.U16(0x0500).U32(2).Layer50("a", 1, 0.5f, 9).Layer50("b", 6, 1.0f, 0).Trailer50(0x400);
  const std::vector<uint8_t> files[] = {current.data, Version23().data, Version30(0x0300).data, Version32().data,
                                        Version45WithTenLayers().data};
  uint32_t seed = 1;
  // The five files get seeds 1 to 5, so each is damaged by its own random sequence.
  for (const auto& file : files) Mutate(file, ReadBinary, seed++);
}

TEST_F(MaterialMutation, XmlFilesFailCleanlyOrLoad) {
  const std::string xml = kFullPass;
  Mutate({xml.begin(), xml.end()}, ReadXml, 7);
}

} // namespace
} // namespace XK::Test
