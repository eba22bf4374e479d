// The binary material file: flag mapping, the version 5.0 reader and writer, and the in-memory
// conversion of the old versions.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/foundation/files/file_io.h"
#include "engine/images/image.h"
#include "engine/materials/mtl_file.h"
#include "engine/materials/tests/material_fixture.h"
#include "engine/materials/tests/mtl_bytes.h"
#include "testsupport/temp_dir.h"

namespace XK::Test {
namespace {

using MtlFile = MaterialTest;

// Each row pairs one file bit with the material bit it stands for, in `flags` or in `flags2`, and
// the loop checks both directions. 0x00000100 is the one row whose bit lands in `flags2`, so a
// mapping that ignored the second word would fail there.
TEST(MtlFlags, EachFileBitMapsToItsMaterialBitAndBack) {
  struct Case {
    uint32_t file, flags, flags2;
  };
  const Case cases[] = {
      {0x00000001, XK_MATFLAG_OBJECT_COLOUR, 0},      {0x00000002, XK_MATFLAG_FORCE_TRANSLUCENT, 0},
      {0x00000004, XK_MATFLAG_MATERIAL_COLOUR, 0},    {0x00000008, XK_MATFLAG_ALPHA_TEST, 0},
      {0x00000010, XK_MATFLAG_SPECULAR, 0},           {0x00000020, XK_MATFLAG_NO_RECEIVE_SHADOWS, 0},
      {0x00000040, XK_MATFLAG_FILE_2000, 0},          {0x00000080, XK_MATFLAG_NO_CAST_SHADOWS, 0},
      {0x00000100, 0, XK_MATFLAG2_PER_PIXEL},         {0x00000200, XK_MATFLAG_FILE_0200, 0},
      {0x00000400, XK_MATFLAG_LIT, 0},                {0x00000800, XK_MATFLAG_VERTEX_COLOUR, 0},
      {0x00010000, XK_MATFLAG_NO_SORT, 0},            {0x00040000, XK_MATFLAG_DOUBLE_SIDED, 0},
      {0x00080000, XK_MATFLAG_NO_COLLISION, 0},       {0x00800000, XK_MATFLAG_INVISIBLE, 0},
      {0x02000000, XK_MATFLAG_MIPMAP, 0},             {0x08000000, XK_MATFLAG_ALPHA_FOG, 0},
      {0x10000000, XK_MATFLAG_FOG, 0},                {0x20000000, XK_MATFLAG_FILTERED, 0},
  };
  for (const Case& c : cases) {
    // Both outputs start at zero for each row, so a bit carried over from the previous row cannot
    // make a comparison pass.
    uint32_t flags = 0, flags2 = 0;
    xk_MaterialFile_FlagsFromFile(c.file, &flags, &flags2);
    EXPECT_EQ(flags, c.flags) << std::hex << c.file;
    EXPECT_EQ(flags2, c.flags2) << std::hex << c.file;
    EXPECT_EQ(xk_MaterialFile_FlagsToFile(c.flags, c.flags2), c.file);
  }
  // These material bits have no row in the table above. The writer drops them silently, so a round
  // trip through a file loses them.
  EXPECT_EQ(xk_MaterialFile_FlagsToFile(XK_MATFLAG_NO_DEPTH_TEST | XK_MATFLAG_ANISOTROPIC | XK_MATFLAG_TRANSLUCENT,
                                        XK_MATFLAG2_LAYERED),
            0u) << "bits without a file bit are not stored";
}

// File bits 0x00100000 and 0x00008000 override the colour and lighting bits 0x1, 0x4, 0x400 and
// 0x800 instead of adding to them. For example, 0x00100000 with 0x4 and 0x400 gives vertex colour
// alone. When both overriding bits are set, 0x00100000 wins. Unrelated bits such as specular
// (0x10) come through unchanged.
TEST(MtlFlags, TheReadOnlyColourBitsReplaceTheFourColourAndLightingBits) {
  struct Case {
    uint32_t file, flags;
  };
  const Case cases[] = {
      {0x00100000 | 0x00000004 | 0x00000400, XK_MATFLAG_VERTEX_COLOUR},
      {0x00008000 | 0x00000001 | 0x00000800, XK_MATFLAG_MATERIAL_COLOUR},
      {0x00100000 | 0x00008000, XK_MATFLAG_VERTEX_COLOUR},
      {0x00008000 | 0x00000010, XK_MATFLAG_MATERIAL_COLOUR | XK_MATFLAG_SPECULAR},
  };
  for (const Case& c : cases) {
    uint32_t flags = 0, flags2 = 0;
    xk_MaterialFile_FlagsFromFile(c.file, &flags, &flags2);
    EXPECT_EQ(flags, c.flags) << std::hex << c.file;
  }
}

TEST_F(MtlFile, AVersion50FileFillsTheLayersAndTheTrailer) {
  xkImage* rock = Image("rock");
  Bytes file;
  // The version word comes first, then the layer count. Two is the largest count the reader
  // accepts.
  file.U16(0x0500).U32(2);
  // Two codes are out of range on purpose: address V is 7 and the coordinate set is 3. The low
  // four option bits are all set, and each turns into its own layer flag below.
  file.Layer50("rock", 1, 0.75f, 9, 3, 7, 3, 0x0F);
  file.Layer50("", 0, 1.0f, 0);
  file.Trailer50(0x00000400 | 0x00000004 | 0x00040000, {0.1f, 0.2f, 0.3f}, {0.4f, 0.5f, 0.6f}, 35, 0x1234, 7, 8);
  auto* material = new Material("m");
  // The loader takes the image by pointer and may convert it in place, so it gets a copy and the
  // builder keeps its own bytes.
  std::vector<uint8_t> image = file.data;
  ASSERT_TRUE(CreateFromOldMaterialMemoryBuffer(material, "m.MTL", &image));
  ASSERT_EQ(material->layers.size(), 2u);
  const xkMaterialLayer& layer = material->layers[0];
  EXPECT_EQ(layer.image, rock);
  // A count of 3 also shows that loading builds the passes, because the third reference belongs to
  // a pass.
  EXPECT_EQ(rock->referenceCount, 3) << "the test's, the layer's and the pass's";
  EXPECT_EQ(layer.blendMode, 1);
  EXPECT_EQ(layer.opacity, 0.75f);
  EXPECT_EQ(layer.type, 9);
  EXPECT_EQ(layer.addressU, 3);
  EXPECT_EQ(layer.addressV, -1) << "codes outside 1-5 read as -1";
  EXPECT_EQ(layer.coordSet, 0) << "sets above 1 read as 0";
  EXPECT_EQ(layer.layerFlags, XK_LAYERFLAG_FILE_OPTION | XK_LAYERFLAG_FLIP_BY_TIME | XK_LAYERFLAG_SCROLL |
                                  XK_LAYERFLAG_VERTEX_ALPHA);
  EXPECT_EQ(material->layers[1].image, nullptr);
  EXPECT_EQ(xk_Material_GetSubstance(material), 35);
  EXPECT_EQ(material->packedValue, 0x1234);
  // The two masked bits are not stored in the file. The pass build derives them from the layers,
  // so the comparison leaves them out and checks just what the trailer supplied.
  EXPECT_EQ(material->flags & ~(XK_MATFLAG_TRANSLUCENT | XK_MATFLAG_ENV_MAPPED),
            XK_MATFLAG_LIT | XK_MATFLAG_MATERIAL_COLOUR | XK_MATFLAG_DOUBLE_SIDED);
  // The file holds three floats for each of these colours, and the reader fills in an alpha of 1.
  EXPECT_EQ(material->emissiveColour, (MaterialColour{0.1f, 0.2f, 0.3f, 1.0f}));
  EXPECT_EQ(material->diffuseColour, (MaterialColour{0.4f, 0.5f, 0.6f, 1.0f}));
  EXPECT_EQ(material->fileValue1, 7u);
  EXPECT_EQ(material->fileValue2, 8u);
  EXPECT_EQ(material->passCount, 2) << "the pass made for layer 1 stays empty: it has no image";
  // This gives back the test's own reference. The layer and the pass still hold theirs.
  xk_Image_Release(rock);
}

TEST_F(MtlFile, LayerCountsAndNameLengthsAtTheirLimits) {
  struct Case {
    const char* what;
    uint32_t count;
    size_t nameLength;
    bool loads;
  };
  // The limits are two layers and 254 name bytes. The three-layer row uses empty names, so its
  // refusal cannot come from a name that is too long.
  const Case cases[] = {
      {"no layers", 0, 0, true},   {"254-byte name", 1, 254, true}, {"255-byte name", 1, 255, false},
      {"three layers", 3, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes file;
    file.U16(0x0500).U32(c.count);
    for (uint32_t i = 0; i < c.count; ++i) file.Layer50(std::string(c.nameLength, 'n'), 0, 1.0f, 0);
    file.Trailer50(0);
    auto* material = new Material("limits");
    std::vector<uint8_t> image = file.data;
    EXPECT_EQ(CreateFromOldMaterialMemoryBuffer(material, "limits.MTL", &image), c.loads);
    // With no layers the trailer follows the count directly. The load succeeds, but the material
    // is not marked as layered and gets no passes.
    if (c.loads && c.count == 0) {
      EXPECT_TRUE(material->layers.empty());
      EXPECT_FALSE(material->flags2 & XK_MATFLAG2_LAYERED);
      EXPECT_EQ(material->passCount, 0);
    }
    delete material;
  }
}

TEST_F(MtlFile, WritingThenReadingKeepsTheStoredLayerOptions) {
  xkImage* stone = Image("DATA\\Textures\\stone");
  xkLegacyMaterial* record = xk_LegacyMaterial_Create("round.MTL");
  record->layers.resize(1);
  xk_MaterialLayer_SetImage(stone, &record->layers[0]);
  // All eight option bits are set, so any bit the format does not store shows up as missing after
  // reading.
  record->layers[0].layerFlags = 0xFF;
  record->flags = XK_MATFLAG_LIT | XK_MATFLAG_MATERIAL_COLOUR;
  std::vector<uint8_t> bytes;
  xk_Material_WriteBuffer(*record, &bytes);
  xk_LegacyMaterial_Release(record);
  // The sum is the version (2), the layer count (4), the name length (4), the name (8), the
  // layer's remaining fields (30) and the trailer (63), 111 bytes in all. The folder part of the
  // image name is not written, or the name would need more than 8 bytes.
  ASSERT_EQ(bytes.size(), 2u + 4 + 4 + 8 + 30 + 63) << "name \"stone\" padded to 8";
  auto* material = new Material("round");
  ASSERT_TRUE(CreateFromOldMaterialMemoryBuffer(material, "round.MTL", &bytes));
  // 0x9C is 0x80 + 0x10 + 0x08 + 0x04, which is what remains of the 0xFF set before writing.
  EXPECT_EQ(material->layers[0].layerFlags, 0x9C) << "bits 2, 3, 4 and 7 are stored; 0, 1, 5 and 6 are not";
  xk_Image_Release(stone);
}

TEST_F(MtlFile, TheFileWriterWritesTheWholeFileOrNone) {
  xk_FileIO_Init();
  TempDir out;
  xkLegacyMaterial* record = xk_LegacyMaterial_Create("written.txt");
  record->layers.resize(1);
  std::vector<uint8_t> bytes;
  // The buffer writer supplies the expected contents, so the file writer is checked for adding or
  // losing nothing.
  xk_Material_WriteBuffer(*record, &bytes);
  const std::string folder = out.Path().string();
  EXPECT_EQ(xk_Material_WriteFile((folder + "/written.txt").c_str(), *record), 0);
  EXPECT_EQ(out.Read("written.MTL"), std::string(bytes.begin(), bytes.end())) << "the extension becomes .MTL";
  // The folder "missing" does not exist, so the write fails with code 20.
  EXPECT_EQ(xk_Material_WriteFile((folder + "/missing/written.MTL").c_str(), *record), 20);
  int files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(out.Path())) ++files;
  // The one entry is written.MTL from the first call. A leftover temporary file, or a "missing"
  // folder created on the way, would raise the count.
  EXPECT_EQ(files, 1) << "no partial file is left";
  xk_LegacyMaterial_Release(record);
}

TEST_F(MtlFile, FilesThatEndEarlyOrComeFromElsewhereAreRefused) {
  Bytes whole;
  whole.U16(0x0500).U32(1).Layer50("x", 0, 1.0f, 0).Trailer50(0);
  // This tries every length from 0 up to one byte short of the whole file, so a cut inside any
  // field has to be refused. The complete image is not part of the loop.
  for (size_t size = 0; size < whole.data.size(); ++size) {
    std::vector<uint8_t> image(whole.data.begin(), whole.data.begin() + long(size));
    auto* material = new Material("cut");
    EXPECT_FALSE(CreateFromOldMaterialMemoryBuffer(material, "cut.MTL", &image)) << size << " bytes";
    delete material;
  }
  for (uint16_t version : {uint16_t(0x0501), uint16_t(0x0600), uint16_t(0x0408), uint16_t(0x0200), uint16_t(0)}) {
    Bytes file;
    // Zeros follow the version word so that the image is more than a bare two-byte header.
    file.U16(version).Zeros(200);
    std::vector<uint8_t> image = file.data;
    auto* material = new Material("odd");
    EXPECT_FALSE(CreateFromOldMaterialMemoryBuffer(material, "odd.MTL", &image)) << std::hex << version;
    EXPECT_EQ(image, file.data) << "an image that cannot be read is left as it was";
    delete material;
  }
}

} // namespace
} // namespace XK::Test
