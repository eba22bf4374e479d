// Old material files convert in memory to the version 5.0 bytes the current writer would give;
// the file and its folder are never written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/materials/mtl_file.h"
#include "engine/materials/tests/material_fixture.h"
#include "engine/materials/tests/mtl_bytes.h"
#include "engine/materials/tests/mtl_fixtures.h"
#include "testsupport/temp_dir.h"

namespace XK::Test {
namespace {

using MtlConvert = MaterialTest;
using Layer = Bytes::Layer;

// Checks that old binary files are converted in memory and that nothing on disk changes. Each
// table row pairs an old image with the version 5.0 bytes expected from it, both built with the
// byte builder and so independent of the engine's writer. Further tests cover a conversion that
// the reader refuses and a load from a folder without write permission.
TEST_F(MtlConvert, OldVersionsBecomeTheExpectedVersion50Bytes) {
  for (const char* name : {"a", "b", "c", "d"}) Image(name);
  // The flip, scroll, address, column and row fields hold different values, so two fields swapped
  // in the conversion would change the bytes.
  Layer converted45{0, 1.0f, 0, 2.0f, 0.5f, 0.25f, 2, 3, 1, 4, 2, 0x01};
  Layer converted45b = converted45;
  converted45b.blend = 1;
  struct Case {
    const char* what;
    Bytes file;
    Bytes expected;
  };
  // The 3.0 and 3.1 rows use the same fixture with another version number: stored blend modes 2
  // and 4 stay as they are under 3.1 but become 1 and 2 under 3.0.
  Case cases[] = {
      {"2.3: blend 255 gives type 3, emissive by the glow rule, empty layers dropped", Version23(),
       Bytes().U16(0x0500).U32(1).Layer50("a", Converted(0, 80 / 100.0f, 3))
           .Trailer50(kFileLit | kFileMaterialColour, {0.5f, 0, 1}, {0.5f, 1, 0}, 0, 0xBFFC, 9)},
      {"3.0 remaps blend modes", Version30(0x0300),
       Bytes().U16(0x0500).U32(2).Layer50("a", Converted(1, 1.0f, 0)).Layer50("b", Converted(2, 0.5f, 1))
           .Trailer50(kFileMaterialColour, {0, 0, 0}, {1, 1, 1})},
      {"3.1 keeps them", Version30(0x0301),
       Bytes().U16(0x0500).U32(2).Layer50("a", Converted(2, 1.0f, 0)).Layer50("b", Converted(4, 0.5f, 1))
           .Trailer50(kFileMaterialColour, {0, 0, 0}, {1, 1, 1})},
      {"3.2 reads its three layers of four; addressing from type", Version32(),
       Bytes().U16(0x0500).U32(3).Layer50("a", Converted(0, 1.0f, 1, 3)).Layer50("b", Converted(0, 1.0f, 0, 1, 1))
           .Layer50("c", Converted(0, 1.0f, 0)).Trailer50(kFileLit | kFileMaterialColour, {0.5f, 0, 1}, {1, 1, 1},
                                                           0, 0xBFFC, 3)},
      {"4.5 with ten layers reads eight and its trailer", Version45WithTenLayers(),
       Bytes().U16(0x0500).U32(2).Layer50("a", converted45).Layer50("b", converted45b)
           .Trailer50(kFileLit | kFileMaterialColour, {0, 0, 0}, {1, 1, 1}, 12, 0x1111, 5, 0,
                      {0.1f, 0.2f, 0.3f, 0.4f}, 2.5f, 7)},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    // LoadFile replaces the old bytes in this buffer with the converted ones, so the comparison
    // below covers length as well as content.
    std::vector<uint8_t> image = c.file.data;
    ASSERT_TRUE(xk_Material_LoadFile("old.MTL", &image));
    EXPECT_EQ(image, c.expected.data);
  }
}

TEST_F(MtlConvert, AFourLayerConversionIsRefusedByTheVersion50Reader) {
  for (const char* name : {"a", "b", "c"}) Image(name);
  Bytes file;
  file.U16(0x0400).U32(3);
  // A version 4.0 record is a 32-byte name, three 4-byte values and three single bytes, 47 in all.
  // It has no flip-book or scroll values, which start with version 4.5.
  for (const char* name : {"a", "b", "c"}) file.Field(name, 32).U32(0).F32(1.0f).U32(0).U8(1).U8(1).U8(0);
  file.U32(0).Floats({0, 0, 0}).Floats({1, 1, 1}).U32(0);
  std::vector<uint8_t> image = file.data;
  auto* material = new Material("three");
  EXPECT_FALSE(CreateFromOldMaterialMemoryBuffer(material, "three.MTL", &image));
}

TEST_F(MtlConvert, LoadingAnOldFileLeavesTheDataFolderAsItWas) {
  TempDir data;
  const std::vector<uint8_t> old = Version30(0x0300).data;
  const std::string oldText(old.begin(), old.end());
  const std::filesystem::path path = data.Write("old.MTL", oldText);
  // On POSIX systems a folder without write permission refuses new, renamed or deleted entries,
  // while the file in it can still be read.
  std::filesystem::permissions(data.Path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> image{std::istreambuf_iterator<char>(in), {}};
  auto* material = new Material("old");
  // This is EXPECT and not ASSERT so that a failure still reaches the next line, which restores
  // the permissions before the temporary folder is cleaned up.
  EXPECT_TRUE(CreateFromOldMaterialMemoryBuffer(material, path.string().c_str(), &image));
  std::filesystem::permissions(data.Path(), std::filesystem::perms::owner_all);
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(data.Path())) ++entries;
  // A single entry means that no backup or converted file was left beside the original.
  EXPECT_EQ(entries, 1);
  EXPECT_EQ(data.Read("old.MTL"), oldText);
}

} // namespace
} // namespace XK::Test
