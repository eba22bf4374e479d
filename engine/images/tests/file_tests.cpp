// Texture files and image maps: the codings' vectors, the size rules, chains, cube faces and the
// large-texture level drop, on small files built here.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/foundation/core/error.h"
#include "engine/images/image.h"
#include "engine/images/image_formats.h"
#include "engine/images/image_map.h"
#include "engine/images/image_map_codings.h"
#include "engine/images/tests/image_fixture.h"
#include "engine/images/texture_file.h"
#include "testsupport/temp_dir.h"


namespace XK {
namespace {

using Bytes = std::vector<uint8_t>;

void Put16(Bytes& b, uint32_t v) { b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)}); }
// Low half first, so the whole word is little-endian like the fields the parsers read.
void Put32(Bytes& b, uint32_t v) { Put16(b, v & 0xFFFF), Put16(b, v >> 16); }

// Builds a 16-byte header: four 16-bit fields, the two flag bytes, two zero bytes and the format.
// The pixel bytes of the levels are appended by the tests.
Bytes TdxHeader(uint16_t version, uint16_t w, uint16_t h, uint16_t levels, uint8_t a, uint8_t b, GpuFormat format) {
  Bytes out;
  Put16(out, version), Put16(out, w), Put16(out, h), Put16(out, levels);
  out.insert(out.end(), {a, b, 0, 0});
  Put32(out, uint32_t(format));
  return out;
}

// One IMAGEMAP record of kind 2 (alpha bytes), stored as given.
Bytes AlphaRecord(uint16_t version, uint16_t w, uint16_t h, const Bytes& payload, uint32_t size) {
  // The tests patch this layout by offset: the tag fills bytes 0 to 7, the version 8 and 9, the
  // compression flag is byte 10, the coding byte 11 and the kind byte 12. The payload starts at
  // byte 24, or 28 with the extra field.
  Bytes out(reinterpret_cast<const uint8_t*>("IMAGEMAP"), reinterpret_cast<const uint8_t*>("IMAGEMAP") + 8);
  Put16(out, version);
  out.insert(out.end(), {0, 0, 2, 0, 0, 0});
  // Passed separately from the payload, so a test can make the stated size disagree with the bytes
  // present.
  Put32(out, size);
  Put16(out, w), Put16(out, h);
  // Only the newer version carries this field; the tests expect it back as the user value.
  if (version >= 0x0101) Put32(out, 5);
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

std::string Write(const XK::Test::TempDir& dir, const std::string& name, const Bytes& bytes) {
  return dir.Write(name, {reinterpret_cast<const char*>(bytes.data()), bytes.size()}).string();
}

std::string At(const XK::Test::TempDir& dir, const std::string& name) { return (dir.Path() / name).string(); }

// Lower case on purpose: the chain test thereby also covers the end tag's freedom of case.
Bytes End() { return Bytes(reinterpret_cast<const uint8_t*>("imageend"), reinterpret_cast<const uint8_t*>("imageend") + 8); }

TEST(ImageMapCodings, RunLengthVector) {
  // 0x83 announces three literals, 1, 2 and 3; 0x02 then repeats the 9 twice. That is five items,
  // so the sixth output byte must stay 0.
  const uint8_t in[] = {0x83, 0x01, 0x02, 0x03, 0x02, 0x09};
  uint8_t out[8] = {};
  EXPECT_EQ(xk_ImageMap_DecodeRle(in, sizeof in, out, 5, 1, 1), 5u);
  EXPECT_EQ(Bytes(out, out + 6), (Bytes{1, 2, 3, 9, 9, 0}));
  // The output bound holds against a longer run, and a record cut short stops.
  EXPECT_EQ(xk_ImageMap_DecodeRle(in, sizeof in, out, 4, 1, 1), 4u);
  // Three input bytes hold the control byte and two of its three literals, hence 2 outputs.
  EXPECT_EQ(xk_ImageMap_DecodeRle(in, 3, out, 5, 1, 1), 2u);
}

TEST(ImageMapCodings, PredictiveVectors) {
  // Row 0 is 10, 13 stored raw; then sample 2 between them (1, then b = 2 bits "10") = 12, and
  // sample 3 above the range of 13 and 12 (0, 1, unary 0, then 011) = 13 + 3 + 1 = 17.
  const uint8_t in[] = {10, 13, 0b11001001, 0b10000000};
  uint8_t out[4] = {};
  // The nine code bits 1 10 0 1 0 011 are packed from the top bit down, so the last one spills
  // into the fourth byte. The count of 4 ends decoding before the padding bits are taken for a
  // sample. A row length of 8 keeps all four samples in the first row.
  EXPECT_EQ(xk_ImageMap_DecodePredictive(in, sizeof in, out, 4, 1, 8), 4u);
  EXPECT_EQ(out[2], 12);
  EXPECT_EQ(out[3], 17);
  // Exhausted input stops without reading past it.
  EXPECT_EQ(xk_ImageMap_DecodePredictive(in, 2, out, 4, 1, 8), 2u);
}

TEST(ImageMapCodings, TreeRefusesBrokenHeadersAndDeepTrees) {
  uint8_t out[4] = {};
  Bytes tree;
  // The header built here comes to 32 bytes, the value in its second field.
  Put32(tree, 0x42545442), Put32(tree, 32), Put16(tree, 0x0100), Put16(tree, 0);
  Put32(tree, 4000), Put32(tree, 0), Put32(tree, 1), Put32(tree, 0), Put32(tree, 1);
  // Inner nodes all the way down: a tree as deep as its bits, which ends without a leaf.
  tree.insert(tree.end(), 4000, 0xAA);
  EXPECT_EQ(xk_ImageMap_DecodeTree(tree.data(), tree.size(), out, 4, 1), 0u);
  // Byte 8 is the low byte of the version, which turns from 0x0100 into 0x0101.
  tree[8] = 0x01;  // version
  EXPECT_EQ(xk_ImageMap_DecodeTree(tree.data(), tree.size(), out, 4, 1), 0u);
}

using ImageFiles = Test::ImageDeviceTest;

TEST_F(ImageFiles, SizeRuleAndHeaderVersions) {
  // The stated size and the payload agree at 17 bytes, so what is wrong is the size against the 2
  // x 2 = 4 bytes the image needs.
  Bytes wrong = AlphaRecord(0x0101, 2, 2, Bytes(17, 0), 17);
  EXPECT_EQ(xk_ImageMap_Parse(wrong.data(), wrong.size(), "w"), nullptr);
  EXPECT_EQ(xk_LastError(), ERR_WRONG_SIZE);
  Bytes beyond = AlphaRecord(0x0101, 2, 2, Bytes(3, 0), 4);  // S past the end of the data
  EXPECT_EQ(xk_ImageMap_Parse(beyond.data(), beyond.size(), "b"), nullptr);
  // Neither refused record may leave an image behind in the list.
  EXPECT_EQ(xk_Images_LiveCount(), 0);

  Bytes old = AlphaRecord(0x0100, 2, 2, {1, 2, 3, 4}, 4);
  xkImage* image = xk_ImageMap_Parse(old.data(), old.size(), "old");
  ASSERT_TRUE(image);
  // A version 0x0100 record has no such field, so the parser has to supply 100 itself.
  EXPECT_EQ(image->userValue, 100u);
  xk_Image_Release(image);
  Bytes current = AlphaRecord(0x0101, 2, 2, {1, 2, 3, 4}, 4);
  image = xk_ImageMap_Parse(current.data(), current.size(), "new");
  ASSERT_TRUE(image);
  EXPECT_EQ(image->userValue, 5u);
  xk_Image_Release(image);

  // The tag of a record must be upper case; only IMAGEEND may be written in any case.
  Bytes lower = AlphaRecord(0x0101, 2, 2, {1, 2, 3, 4}, 4);
  std::memcpy(lower.data(), "imagemap", 8);
  EXPECT_EQ(xk_ImageMap_Parse(lower.data(), lower.size(), "l"), nullptr);
  EXPECT_EQ(xk_LastError(), ERR_OUTDATED_VERSION);
}

// Three records and an end tag become one linked chain. The images are named after the file
// without its extension, the later ones with their position added.
TEST_F(ImageFiles, ChainsShareOneCount) {
  Bytes file;
  for (int i = 0; i < 3; ++i) {
    const Bytes record = AlphaRecord(0x0101, 1, 1, {uint8_t(i)}, 1);
    file.insert(file.end(), record.begin(), record.end());
  }
  const Bytes end = End();
  file.insert(file.end(), end.begin(), end.end());
  xkImage* root = xk_ImageMap_Parse(file.data(), file.size(), "DATA\\P.img");
  ASSERT_TRUE(root);
  xkImage* second = root->nextSubImage;
  ASSERT_TRUE(second && second->nextSubImage);
  xkImage* third = second->nextSubImage;
  EXPECT_STREQ(root->name, "DATA\\P");
  EXPECT_STREQ(second->name, "DATA\\P #1");
  EXPECT_STREQ(third->name, "DATA\\P #2");
  // The parent link leads to the previous image in the chain, not to the root.
  EXPECT_EQ(third->parentImage, second);
  EXPECT_TRUE(third->layoutFlags & XK_IMAGE_LAYOUT_CHAIN);
  // A reference taken or dropped through any member counts for the whole chain. The third image
  // raises the root's count from 1 to 2, the release through the second gives 1 and the last one
  // gives 0, which frees all three.
  xk_Image_AddRef(third);
  EXPECT_EQ(root->referenceCount, 2);
  EXPECT_EQ(xk_Image_Release(second), 1);
  EXPECT_EQ(xk_Image_Release(third), 0);
  EXPECT_EQ(xk_Images_LiveCount(), 0);
}

TEST_F(ImageFiles, UnknownCodingLeavesTheImageBlankAndKindNineRefusesTrees) {
  Bytes blank = AlphaRecord(0x0101, 2, 1, {0xFF, 0xFF}, 2);
  blank[10] = XK_IMG_COMPRESSED;
  // The parser has no decoder for coding 3. The image is still expected to load, with zero pixels
  // in place of the 0xFF payload bytes.
  blank[11] = 3;
  xkImage* image = xk_ImageMap_Parse(blank.data(), blank.size(), "blank");
  ASSERT_TRUE(image);
  // The pixels are read under a lock; -1 is accepted because this is not a cube image.
  ASSERT_EQ(xk_Image_Lock(image, -1), 0);
  EXPECT_EQ(image->pixels[0], 0);
  xk_Image_Unlock(image, -1);
  xk_Image_Release(image);

  Bytes nine = AlphaRecord(0x0101, 2, 1, {0, 0, 0, 0}, 4);
  nine[10] = XK_IMG_COMPRESSED;
  nine[11] = XK_IMG_CODING_TREE;
  // The same tree coding is refused outright for kind 9: the parse returns null and the live count
  // stays 0.
  nine[12] = 9;
  EXPECT_EQ(xk_ImageMap_Parse(nine.data(), nine.size(), "nine"), nullptr);
  EXPECT_EQ(xk_Images_LiveCount(), 0);
}

// Checks when the first stored level is skipped: the wide, tall file loses it, but a flag in the
// header or a height of 4 keeps it. Both the reported sizes and the bytes of the top surface are
// compared.
TEST_F(ImageFiles, LargeTexturesDropTheirTopLevel) {
  struct Case {
    uint16_t w, h, levels;
    uint8_t flagsB;
    int16_t expectW, expectH;
  } cases[] = {
      {4096, 1024, 5, 0, 2048, 512},
      {4096, 1024, 5, XK_TDX_B_KEEP_FULL_SIZE, 4096, 1024},
      {4096, 4, 1, 0, 4096, 4},  // height not above 4
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.w);
    Bytes file = TdxHeader(XK_TEXTURE_VERSION, c.w, c.h, c.levels, 0, c.flagsB, GpuFormat::DXT1);
    size_t level1 = 0;
    for (uint32_t k = 0; k < c.levels; ++k) {
      if (k == 1) level1 = file.size();
      // Level 0 is filled with 0x11 and the later levels with 0x22, so a single byte shows which
      // level ended up on top.
      file.resize(file.size() + xk_D3DFormat_LevelSize(GpuFormat::DXT1, std::max(1u, uint32_t(c.w) >> k), std::max(1u, uint32_t(c.h) >> k)),
                  uint8_t(k == 0 ? 0x11 : 0x22));
    }
    xkImage* image = xk_Image_NewRecord("big");
    ASSERT_TRUE(xk_Texture_ReadFromMemory(image, file.data(), file.size()));
    EXPECT_EQ(image->width, c.expectW);
    EXPECT_EQ(image->height, c.expectH);
    // The comparison is 1 when the width shrank, so five stored levels leave four; otherwise
    // nothing is taken off.
    EXPECT_EQ(image->levelCount, c.levels - (c.expectW != int16_t(c.w)));
    EXPECT_TRUE(image->textureFlags & XK_IMAGE_TEX_COMPRESSED);
    // Stays 0 for the file with one level, which skips the surface check. With more levels it is
    // non-zero, since the header and level 0 come before it.
    if (level1) {
      GpuSurface top;
      GpuLockedRect locked{};
      ASSERT_EQ(m_device->GetSurfaceLevel(image->texture, GpuCubeFace::PositiveX, 0, &top), kGpuOk);
      ASSERT_EQ(m_device->LockRect(top, nullptr, kGpuLockReadOnly, &locked), kGpuOk);
      // The dropped level's bytes were passed over: the top level holds the second level's.
      EXPECT_EQ(static_cast<uint8_t*>(locked.bits)[0], c.expectW == int16_t(c.w) ? 0x11 : 0x22);
      m_device->UnlockRect(top);
    }
    xk_Image_Release(image);
  }
}

TEST_F(ImageFiles, TextureFallbacksAndTypes) {
  // An A8 file without A8 textures: white with the file's alpha, transparent black at 0.
  Formats({{GpuFormat::A8R8G8B8, 0}, {GpuFormat::R5G6B5, 0}});
  // Device formats are limited first, so the A8 file has to be widened to four bytes per pixel.
  Bytes a8 = TdxHeader(XK_TEXTURE_VERSION, 2, 1, 1, XK_TDX_A_KEEP_UNCOMPRESSED, 0, GpuFormat::A8);
  a8.insert(a8.end(), {0x00, 0x80});
  xkImage* image = xk_Image_NewRecord("a8");
  ASSERT_TRUE(xk_Texture_ReadFromMemory(image, a8.data(), a8.size()));
  EXPECT_EQ(GpuFormat(image->deviceFormat), GpuFormat::A8R8G8B8);
  EXPECT_EQ(image->type, XK_IMAGE_8888);
  ASSERT_EQ(xk_Image_Lock(image, -1), 0);
  uint32_t pixels[2];
  std::memcpy(pixels, image->pixels, 8);
  // Alpha 0 clears the colour too: the word is 0, not 0x00FFFFFF.
  EXPECT_EQ(pixels[0], 0u);
  EXPECT_EQ(pixels[1], 0x80FFFFFFu);
  xk_Image_Unlock(image, -1);
  xk_Image_Release(image);

  // P8 types follow flags A on a device with palettes.
  Formats({{GpuFormat::P8, 0}});
  const std::pair<uint8_t, int> paletteCases[] = {
      {XK_TDX_A_ALPHA_ONLY, XK_IMAGE_ALPHA}, {XK_TDX_A_PALETTE16, XK_IMAGE_CLUT4}, {0, XK_IMAGE_CLUT8}};
  for (auto [flags, type] : paletteCases) {
    Bytes p8 = TdxHeader(XK_TEXTURE_VERSION, 4, 4, 1, uint8_t(flags), 0, GpuFormat::P8);
    // A 16-entry palette takes 16 x 4 = 64 bytes and comes before the pixels; the other two cases
    // go straight from header to pixels.
    if (flags == XK_TDX_A_PALETTE16) p8.resize(p8.size() + 64, 7);
    p8.resize(p8.size() + 16, 3);
    image = xk_Image_NewRecord("p8");
    ASSERT_TRUE(xk_Texture_ReadFromMemory(image, p8.data(), p8.size()));
    EXPECT_EQ(image->type, type);
    if (flags == XK_TDX_A_PALETTE16) {
      EXPECT_EQ(image->palette[0], 7);
      // Entry 16 starts at byte 64, and its first byte equals its own index.
      EXPECT_EQ(image->palette[4 * 16], 16);  // the identity palette beyond the file's 16
    }
    xk_Image_Release(image);
  }
}

TEST_F(ImageFiles, BadTextureFilesAreFailedLoads) {
  XK::Test::TempDir dir;
  struct Case {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"old", TdxHeader(0x0100, 4, 4, 1, 0, 0, GpuFormat::A8R8G8B8)},
      {"short", Bytes(16, 0)},
      {"huge", TdxHeader(XK_TEXTURE_VERSION, 20000, 4, 1, 0, 0, GpuFormat::A8R8G8B8)},
      {"truncated", TdxHeader(XK_TEXTURE_VERSION, 4, 4, 1, 0, 0, GpuFormat::A8R8G8B8)},
  };
  // The old file gets the full 4 x 4 x 4 = 64 pixel bytes, so its version is what must fail it.
  // The truncated one gets 63, a single byte short.
  cases[0].bytes.resize(cases[0].bytes.size() + 64);
  cases[2].bytes.resize(cases[2].bytes.size() + 64);
  cases[3].bytes.resize(cases[3].bytes.size() + 63);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string base = At(dir, c.name);
    // The file is written with its extension, but the loader is given the bare name and adds the
    // extension itself.
    Write(dir, std::string(c.name) + ".tdx", c.bytes);
    EXPECT_EQ(xk_Texture_Load(base.c_str()), nullptr);
    // A failed load must also remove the record it may have made.
    EXPECT_EQ(xk_Images_LiveCount(), 0);
  }
  EXPECT_EQ(xk_Texture_Load(At(dir, "missing").c_str()), nullptr);
  // A name of 300 characters has to fail as an ordinary load.
  EXPECT_EQ(xk_Texture_Load(std::string(300, 'x').c_str()), nullptr);
}

// Rock exists in both forms and Map only as an image map, so the first shows which file wins and
// the second shows the fallback.
TEST_F(ImageFiles, LoadByNamePrefersTheTextureFileAndSharesLoadedImages) {
  XK::Test::TempDir dir;
  Bytes tdx = TdxHeader(XK_TEXTURE_VERSION, 2, 2, 1, 0, 0, GpuFormat::A8R8G8B8);
  tdx.resize(tdx.size() + 16, 0x40);
  Bytes img = AlphaRecord(0x0101, 1, 1, {9}, 1);
  Write(dir, "Rock.tdx", tdx);
  Write(dir, "Rock.img", img);
  Write(dir, "Map.img", img);
  const std::string rock = At(dir, "Rock");
  xkImage* first = xk_Image_LoadByName(rock.c_str());
  ASSERT_TRUE(first);
  // This flag proves that the .tdx file was read although Rock.img lies beside it.
  EXPECT_TRUE(first->layoutFlags & XK_IMAGE_LAYOUT_TEXTURE_FILE);
  EXPECT_TRUE(xk_Image_IsLoaded(first));
  EXPECT_STREQ(first->shortName, rock.c_str());
  // The second load returns the same image and adds a reference, so it takes two releases at the
  // end to reach 0.
  EXPECT_EQ(xk_Image_LoadByName(rock.c_str()), first);
  EXPECT_EQ(first->referenceCount, 2);
  EXPECT_EQ(xk_Image_FindByName(rock.c_str()), first);

  xkImage* map = xk_Image_LoadByName(At(dir, "Map").c_str());
  ASSERT_TRUE(map);
  EXPECT_TRUE(map->textureFlags & XK_IMAGE_TEX_MANAGED);  // uploaded
  EXPECT_NE(map->texture.id, 0u);
  EXPECT_EQ(xk_Image_LoadByName(At(dir, "Nothing").c_str()), nullptr);
  xk_Image_Release(map);
  xk_Image_Release(first);
  EXPECT_EQ(xk_Image_Release(first), 0);
}

// After its source is forgotten, an image stays valid for those who hold it but is no longer found
// by name. The next load therefore reads the file into a new image.
TEST_F(ImageFiles, AnImageWhoseSourceIsForgottenIsReadAgainByTheNextLoad) {
  XK::Test::TempDir dir;
  Bytes tdx = TdxHeader(XK_TEXTURE_VERSION, 2, 2, 1, 0, 0, GpuFormat::A8R8G8B8);
  tdx.resize(tdx.size() + 16, 0x40);
  Write(dir, "Rock.tdx", tdx);
  const std::string rock = At(dir, "Rock");
  xkImage* first = xk_Image_LoadByName(rock.c_str());
  ASSERT_TRUE(first);

  xk_Image_ForgetSource(first);
  EXPECT_EQ(xk_Image_FindByName(rock.c_str()), nullptr);
  xkImage* again = xk_Image_LoadByName(rock.c_str());
  ASSERT_TRUE(again);
  // Both images are alive at this point, so different pointers prove that a new one was made.
  EXPECT_NE(again, first);
  EXPECT_TRUE(xk_Image_IsLoaded(again));
  EXPECT_EQ(xk_Image_FindByName(rock.c_str()), again);
  EXPECT_EQ(xk_Image_LoadByName(rock.c_str()), again) << "the new copy is shared as usual";
  EXPECT_EQ(first->referenceCount, 1) << "the old holder keeps its image";
  EXPECT_EQ(xk_Image_Release(first), 0);
  // The new image was loaded twice, so this release leaves 1 and the next gives 0.
  xk_Image_Release(again);
  EXPECT_EQ(xk_Image_Release(again), 0);
}

TEST_F(ImageFiles, RenamedImagesAreFoundByTheNewNameAndMovedOnesAreNewest) {
  xkImage* a = xk_Image_NewRecord("A.tdx");
  xkImage* b = xk_Image_NewRecord("B.tdx");
  xkImage* c = xk_Image_NewRecord("C.tdx");
  // New records join at the end, giving A, B, C; moving A there gives B, C, A.
  xk_Image_MoveToEnd(a);
  std::vector<xkImage*> order;
  for (xkImage* image = xk_Images_First(); image; image = image->nextInList) order.push_back(image);
  EXPECT_EQ(order, (std::vector<xkImage*>{b, c, a}));
  // The head's previous link leads to the last image, so the end is reached without walking the
  // list. The next links, by contrast, end in null, as the loop above relies on.
  EXPECT_EQ(xk_Images_First()->previousInList, a);

  xk_Image_Rename(b, "TEXTURES\\Renamed.tdx");
  EXPECT_STREQ(b->name, "TEXTURES\\Renamed");
  // Both lookups must ignore case: one is given the name in lower case, the other in upper case.
  // The old name must no longer match.
  EXPECT_EQ(xk_Image_FindByHashedName("textures\\renamed"), b);
  EXPECT_EQ(xk_Image_FindByName("TEXTURES\\RENAMED"), b);
  EXPECT_EQ(xk_Image_FindByHashedName("B"), nullptr);
  for (xkImage* image : {a, b, c}) EXPECT_EQ(xk_Image_Release(image), 0);
}

}  // namespace
}  // namespace XK
