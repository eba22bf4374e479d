// The image manager, format selection and device objects on the null device.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/foundation/core/error.h"
#include "engine/images/image.h"
#include "engine/images/image_device.h"
#include "engine/images/image_formats.h"
#include "engine/images/tests/image_fixture.h"

namespace XK {
namespace {

using ImageManager = Test::ImageDeviceTest;
using F = GpuFormat;

// These tests check the image manager on the fixture's null device by making images and reading
// their record fields, return codes and the live count. The fixture's teardown destroys whatever
// images a test leaves, so a test starts with none and may fail early without upsetting the next.
// Tests that need a poorer adapter go through Formats or Caps, which set the device again so that
// cached answers are re-read. Pixel checks lock the image, write or read through its pixels and
// pitch, then unlock it.
TEST_F(ImageManager, NamesDropTheExtensionAndFindIgnoresCase) {
  xkImage* image = xk_Image_Create(XK_IMAGE_CREATE_CPU, "DATA\\Textures\\Rock.tdx", 4, 4, XK_IMAGE_8888);
  ASSERT_TRUE(image);
  EXPECT_STREQ(image->name, "DATA\\Textures\\Rock");
  EXPECT_EQ(xk_Image_FindByHashedName("data\\textures\\ROCK"), image);
  EXPECT_EQ(xk_Image_FindByHashedName("DATA\\Textures\\Roc"), nullptr);
  // Only images with a short name are found by it.
  EXPECT_EQ(xk_Image_FindByName("Textures\\Rock"), nullptr);
  // The short name points into the name itself. "DATA\" is 5 characters, so it starts at
  // "Textures\Rock", and it stays valid only as long as the name does.
  image->shortName = image->name + 5;
  EXPECT_EQ(xk_Image_FindByName("TEXTURES\\rock"), image);

  xkImage* unnamed = xk_Image_Create(XK_IMAGE_CREATE_CPU, nullptr, 4, 4, XK_IMAGE_8888);
  // An image without a name gets a hash of all ones.
  EXPECT_EQ(unnamed->nameHash, 0xFFFFFFFFu);
  EXPECT_EQ(xk_Images_LiveCount(), 2);
  // Release returns the count that is left, and 0 means the record is gone. The list head then
  // moves to the remaining image.
  EXPECT_EQ(xk_Image_Release(image), 0);
  EXPECT_EQ(xk_Images_First(), unnamed);
  xk_Image_AddRef(unnamed);
  EXPECT_EQ(xk_Image_Release(unnamed), 1);
  EXPECT_EQ(xk_Image_Release(unnamed), 0);
  EXPECT_EQ(xk_Images_LiveCount(), 0);
}

// An image made while the parent slot is set joins the parent's chain: one count on the root
// keeps the chain, and the last release frees both.
TEST_F(ImageManager, TheParentSlotChainsNewImagesToItsImage) {
  // The slot stays set until it is cleared, so it must go back to null before the next unrelated
  // image is made. "Loose" shows that images made afterwards have no parent.
  const int live = xk_Images_LiveCount();
  xkImage* colour = xk_Image_Create(XK_IMAGE_CREATE_CPU, "Colour", 4, 4, XK_IMAGE_8888);
  xk_Image_SetParentSlot(colour);
  xkImage* depth = xk_Image_Create(XK_IMAGE_CREATE_CPU, "Depth", 4, 4, XK_IMAGE_8888);
  xk_Image_SetParentSlot(nullptr);
  xkImage* loose = xk_Image_Create(XK_IMAGE_CREATE_CPU, "Loose", 4, 4, XK_IMAGE_8888);
  ASSERT_TRUE(colour && depth && loose);
  EXPECT_EQ(colour->nextSubImage, depth);
  EXPECT_EQ(depth->parentImage, colour);
  EXPECT_EQ(loose->parentImage, nullptr);
  // One count is the creator's and the other was added when the child joined the chain.
  EXPECT_EQ(colour->referenceCount, 2);
  // Releasing the child gives back a count on the root: 2 becomes 1 and all three images stay
  // alive. Releasing the root then reaches 0 and frees two records, which leaves just "Loose".
  EXPECT_EQ(xk_Image_Release(depth), 1);
  EXPECT_EQ(xk_Images_LiveCount(), live + 3);
  EXPECT_EQ(xk_Image_Release(colour), 0);
  EXPECT_EQ(xk_Images_LiveCount(), live + 1);
  xk_Image_Release(loose);
}

TEST_F(ImageManager, OversizedImagesAreRefused) {
  // 16385 is one above the largest side accepted. A refused creation returns null and leaves no
  // record behind, as the live count at the end confirms.
  EXPECT_EQ(xk_Image_Create(XK_IMAGE_CREATE_CPU, "big", 16385, 4, XK_IMAGE_8888), nullptr);
  EXPECT_EQ(xk_LastError(), ERR_WRONG_SIZE);
  EXPECT_EQ(xk_Image_Create(XK_IMAGE_CREATE_CPU, "negative", 4, -1, XK_IMAGE_8888), nullptr);
  EXPECT_EQ(xk_Images_LiveCount(), 0);
}

TEST_F(ImageManager, FormatNames) {
  EXPECT_STREQ(xk_Image_GetFormatName(0), "XK_IMAGE_ILLEGAL");
  EXPECT_STREQ(xk_Image_GetFormatName(11), "XK_IMAGE_CLUT8");
  EXPECT_STREQ(xk_Image_GetFormatName(53), "XK_IMAGE_NULL");
  // The type numbers have holes: 13, 44 and 45 lie below the valid 53 yet have no name. The other
  // values are outside the table on either side.
  for (int invalid : {-1, 13, 44, 45, 54, 99}) EXPECT_STREQ(xk_Image_GetFormatName(invalid), "XK_IMAGE_INVALID");
}

TEST_F(ImageManager, SetPixelPacksEachDeviceFormat) {
  struct Case {
    int type;
    uint8_t r, g, b, a;
    uint32_t expected;
  } cases[] = {
      {XK_IMAGE_565, 255, 255, 255, 0, 0xFFFF},
      {XK_IMAGE_565, 0x12, 0x34, 0x56, 0, 0x11AA},
      {XK_IMAGE_4444, 0x10, 0x20, 0x30, 0x80, 0x8123},
      {XK_IMAGE_1555, 0xFF, 0, 0x08, 0x80, 0xFC01},
      {XK_IMAGE_8888, 1, 2, 3, 4, 0x04010203},
  };
  // Channels are cut to their top bits, not rounded. For 565, 0x12 >> 3 is 2, 0x34 >> 2 is 13 and
  // 0x56 >> 3 is 10, which pack to 0x1000 + 0x1A0 + 0xA = 0x11AA. For 1555, alpha 0x80 just sets
  // the top bit.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    xkImage* image = xk_Image_Create(0, "pixel", 4, 4, c.type);
    ASSERT_TRUE(image);
    ASSERT_EQ(xk_Image_Lock(image, -1), 0);
    EXPECT_EQ(xk_Image_SetPixel(image, 1, 2, c.r, c.g, c.b, c.a), 0);
    uint32_t written = 0;
    // Pixel (1, 2) lies two pitches down and one pixel in. Only bytesPerPixel bytes are copied
    // into the zeroed word, so the upper half stays 0 for the 16-bit formats.
    std::memcpy(&written, image->pixels + 2 * image->pitch + image->bytesPerPixel, image->bytesPerPixel);
    EXPECT_EQ(written, c.expected);
    EXPECT_EQ(xk_Image_Unlock(image, -1), 0);
    xk_Image_Release(image);
  }
}

TEST_F(ImageManager, LockRules) {
  xkImage* cube = xk_Image_Create(XK_IMAGE_CREATE_CUBE, "cube", 8, 8, XK_IMAGE_8888);
  ASSERT_TRUE(cube);
  EXPECT_EQ(cube->height, 8);
  // A cube is locked one face at a time, so -1, which locks a plain image, is refused and must not
  // leave the locked flag behind.
  EXPECT_EQ(xk_Image_Lock(cube, -1), ERR_INVALID_PARAMETER);
  EXPECT_FALSE(cube->textureFlags & XK_IMAGE_TEX_LOCKED);
  ASSERT_EQ(xk_Image_Lock(cube, 3), 0);
  // Locks do not nest: a second one fails while the first is held, and one unlock is enough to end
  // it.
  EXPECT_EQ(xk_Image_Lock(cube, 3), ERR_IMGMAP_LOCKED);
  EXPECT_EQ(xk_Image_Unlock(cube, 3), 0);
  EXPECT_EQ(xk_Image_Unlock(cube, 3), ERR_IMGMAP_ADDRESS);
  EXPECT_EQ(xk_Image_Unlock(nullptr, -1), ERR_IMGMAP_VOID);

  // A CPU image is only marked.
  xkImage* cpu = xk_Image_Create(XK_IMAGE_CREATE_CPU, "cpu", 2, 2, XK_IMAGE_88);
  uint8_t* pixels = cpu->pixels;
  ASSERT_EQ(xk_Image_Lock(cpu, -1), 0);
  // Locking must not move the pixels of a CPU image, so a pointer taken earlier stays good.
  EXPECT_EQ(cpu->pixels, pixels);
  xk_Image_SetPixel(cpu, 1, 1, 0x11, 0, 0, 0x22);
  // This two-channel type still takes 4 bytes a pixel in a CPU image, so pixel (1, 1) starts at
  // pitch + 4.
  EXPECT_EQ(cpu->bytesPerPixel, 4);
  EXPECT_EQ(pixels[cpu->pitch + 4], 0x22);  // alpha, then red
  EXPECT_EQ(pixels[cpu->pitch + 5], 0x11);
  EXPECT_EQ(xk_Image_Unlock(cpu, -1), 0);
  xk_Image_Release(cube);
  xk_Image_Release(cpu);
}

TEST_F(ImageManager, RequestedFormats) {
  struct Case {
    uint16_t flags;
    int type;
    F expected;
  } cases[] = {
      {0, XK_IMAGE_8888, F::DXT5},
      {XK_IMAGE_CREATE_KEEP_UNCOMPRESSED | XK_IMAGE_CREATE_HIGH_COLOUR, XK_IMAGE_8888, F::A8R8G8B8},
      {XK_IMAGE_CREATE_KEEP_UNCOMPRESSED, XK_IMAGE_8888, F::A4R4G4B4},
      {0, XK_IMAGE_1555, F::DXT1},
      {XK_IMAGE_CREATE_KEEP_UNCOMPRESSED, XK_IMAGE_CLUT8, F::A1R5G5B5},
      {XK_IMAGE_CREATE_RENDER_TARGET, XK_IMAGE_888, F::X8R8G8B8},
      {XK_IMAGE_CREATE_RENDER_TARGET, XK_IMAGE_NULL, F::Null},
      {XK_IMAGE_CREATE_DEPTH, XK_IMAGE_D24, F::D24S8},
  };
  for (const Case& c : cases) {
    // The record is built by hand, without creating an image, because the choice depends on its
    // type and flags alone. Creation flags have to be translated to the record's own flags first.
    xkImage image{};
    image.type = int8_t(c.type);
    if (c.flags & XK_IMAGE_CREATE_KEEP_UNCOMPRESSED) image.textureFlags |= XK_IMAGE_TEX_KEEP_UNCOMPRESSED;
    if (c.flags & XK_IMAGE_CREATE_HIGH_COLOUR) image.textureFlags |= XK_IMAGE_TEX_HIGH_COLOUR;
    if (c.flags & XK_IMAGE_CREATE_RENDER_TARGET) image.textureFlags |= XK_IMAGE_TEX_RENDER_TARGET;
    if (c.flags & XK_IMAGE_CREATE_DEPTH) image.creationOptions |= XK_IMAGE_OPTION_DEPTH;
    // The palette case is given one-bit alpha here, which is why its row expects A1R5G5B5.
    if (c.type == XK_IMAGE_CLUT8) image.textureFlags |= XK_IMAGE_TEX_ONE_BIT_ALPHA;
    EXPECT_EQ(xk_Image_GetD3DFormat(&image), c.expected) << c.type;
  }
  // One-bit alpha alone turns the DXT5 of the first row into DXT1.
  xkImage oneBit{};
  oneBit.type = XK_IMAGE_8888;
  oneBit.textureFlags = XK_IMAGE_TEX_ONE_BIT_ALPHA;
  EXPECT_EQ(xk_Image_GetD3DFormat(&oneBit), F::DXT1);
}

TEST_F(ImageManager, FallbackChainsFollowTheAdapter) {
  // The table lists the only formats the adapter has, with the usage each one allows. D24S8 can
  // fall back to D16, but D32 has no substitute, and no entry allows a render target.
  Formats({{F::R5G6B5, 0}, {F::A4R4G4B4, 0}, {F::D16, kGpuUsageDepthStencil}});
  EXPECT_EQ(xk_TextureFormat_ChooseSupported(F::A8, false), F::R5G6B5);  // no A8, DXT5 or alpha palettes
  EXPECT_EQ(xk_TextureFormat_ChooseSupported(F::A8R8G8B8, false), F::A4R4G4B4);
  EXPECT_EQ(xk_TextureFormat_ChooseSupported(F::DXT1, false), F::R5G6B5);
  EXPECT_EQ(xk_DepthFormat_ChooseSupported(F::D24S8), F::D16);
  EXPECT_EQ(xk_DepthFormat_ChooseSupported(F::D32), F::Unknown);
  EXPECT_EQ(xk_RenderTargetFormat_ChooseSupported(F::X8R8G8B8), F::Unknown);
  Formats({{F::A8R8G8B8, kGpuUsageRenderTarget}, {F::G16R16F, kGpuUsageRenderTarget}});
  EXPECT_EQ(xk_RenderTargetFormat_ChooseSupported(F::A8R8G8B8), F::A8R8G8B8);
  // The integer format gives way to the float one of the same layout when only that can be a
  // target.
  EXPECT_EQ(xk_RenderTargetFormat_ChooseSupported(F::G16R16), F::G16R16F);
  Formats({{F::X1R5G5B5, 0}});
  // The second argument asks for an uncompressed format. Any listed format left in the chain is
  // taken, even one without alpha, before the answer becomes Unknown.
  EXPECT_EQ(xk_TextureFormat_ChooseSupported(F::A4R4G4B4, true), F::X1R5G5B5);
  Formats({});
  EXPECT_EQ(xk_TextureFormat_ChooseSupported(F::A8R8G8B8, true), F::Unknown);

  // DXT1 is reported as 1 byte a pixel although it stores half a byte, so sizes must come from the
  // level functions. These round up to 4x4 blocks: width 2 is one 8-byte block, width 9 in DXT5 is
  // three 16-byte blocks, and 8x2 in DXT1 is two blocks in one row.
  EXPECT_EQ(xk_D3DFormat_GetBytesPerPixel(F::DXT1), 1u);
  EXPECT_EQ(xk_D3DFormat_GetBytesPerPixel(F::R8G8B8), 3u);
  EXPECT_EQ(xk_D3DFormat_LevelPitch(F::DXT1, 2), 8u);
  EXPECT_EQ(xk_D3DFormat_LevelPitch(F::DXT5, 9), 48u);
  EXPECT_EQ(xk_D3DFormat_LevelSize(F::DXT1, 8, 2), 16u);
}

TEST_F(ImageManager, DeviceObjectsPerClass) {
  xkImage* depth32 = xk_Image_Create(XK_IMAGE_CREATE_DEPTH, "d32", 16, 16, XK_IMAGE_D32);
  ASSERT_TRUE(depth32);
  // Creation still succeeds, so callers cannot take a non-null image as proof of a texture.
  EXPECT_EQ(depth32->texture.id, 0u);  // no depth chain for D32

  GpuCaps caps = CurrentCaps();
  // Without this capability, sides are raised to powers of two: 100x60 gets a 128x64 surface while
  // the image keeps its own width. The level count follows the padded size, 128 down to 1 being 8
  // levels.
  caps.textureNonPow2 = false;
  Caps(caps);
  xkImage* managed = xk_Image_Create(XK_IMAGE_CREATE_MANAGED | XK_IMAGE_CREATE_KEEP_UNCOMPRESSED |
                                         XK_IMAGE_CREATE_HIGH_COLOUR, "padded", 100, 60, XK_IMAGE_8888);
  ASSERT_TRUE(managed);
  EXPECT_EQ(managed->width, 100);
  EXPECT_TRUE(managed->stateFlags & XK_IMAGE_STATE_PADDED);
  uint32_t w = 0, h = 0;
  GpuFormat format{};
  ASSERT_EQ(m_device->GetSurfaceDesc(managed->levelSurface, &w, &h, &format), kGpuOk);
  EXPECT_EQ(w, 128u);
  EXPECT_EQ(h, 64u);
  EXPECT_EQ(format, F::A8R8G8B8);
  EXPECT_EQ(managed->levelCount, 8);

  // A CPU-writable CLUT image has no texture of P8 here: a plain surface and its own palette.
  xkImage* clut = xk_Image_Create(0, "clut", 8, 8, XK_IMAGE_CLUT8);
  ASSERT_TRUE(clut);
  EXPECT_NE(clut->plainSurface.id, 0u);
  EXPECT_EQ(clut->stagingTexture.id, 0u);
  ASSERT_TRUE(clut->palette);
  EXPECT_NE(clut->palette, xk_IdentityPalette());
  // Palette entries are 4 bytes, and this byte of entry 7 holds its own index, as a copy of the
  // identity palette would.
  EXPECT_EQ(clut->palette[4 * 7 + 1], 7);
  // The handle is copied because the record cannot be read once it has been released.
  const GpuSurface plain = clut->plainSurface;
  xk_Image_Release(clut);
  EXPECT_NE(m_device->GetSurfaceDesc(plain, &w, &h, &format), kGpuOk);  // released with the image
  xk_Image_Release(managed);
  xk_Image_Release(depth32);
}

TEST_F(ImageManager, UploadCopiesTheImageIntoAManagedTexture) {
  // Both flags keep the device format at A8R8G8B8. Without them the image would be compressed and
  // the exact comparison below would not hold.
  xkImage* image = xk_Image_Create(XK_IMAGE_CREATE_KEEP_UNCOMPRESSED | XK_IMAGE_CREATE_HIGH_COLOUR, "up", 8, 4,
                                   XK_IMAGE_8888);
  ASSERT_TRUE(image);
  ASSERT_EQ(xk_Image_Lock(image, -1), 0);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) xk_Image_SetPixel(image, x, y, uint8_t(x * 30), uint8_t(y * 60), 7, 200);
  ASSERT_EQ(xk_Image_Unlock(image, -1), 0);
  ASSERT_EQ(xk_Image_Upload(image), 0);
  EXPECT_TRUE(image->textureFlags & XK_IMAGE_TEX_MANAGED);
  EXPECT_EQ(image->stagingTexture.id, 0u);
  EXPECT_EQ(image->type, XK_IMAGE_8888);
  ASSERT_EQ(xk_Image_Lock(image, -1), 0);
  uint32_t pixel = 0;
  std::memcpy(&pixel, image->pixels + 3 * image->pitch + 5 * 4, 4);
  // Pixel (5, 3) was written with red 5 * 30 = 150, green 3 * 60 = 180, blue 7 and alpha 200,
  // which is 0xC8.
  EXPECT_EQ(pixel, 0xC8000000u | 150u << 16 | 180u << 8 | 7u);
  xk_Image_Unlock(image, -1);
  xk_Image_Release(image);
}

TEST_F(ImageManager, DeviceResetRemakesTargetsAndLeavesManagedTextures) {
  xkImage* target = xk_Image_Create(XK_IMAGE_CREATE_RENDER_TARGET, "target", 32, 32, XK_IMAGE_8888);
  xkImage* depth = xk_Image_Create(XK_IMAGE_CREATE_DEPTH, "depth", 32, 32, XK_IMAGE_D24);
  xkImage* managed = xk_Image_Create(XK_IMAGE_CREATE_MANAGED, "managed", 32, 32, XK_IMAGE_8888);
  ASSERT_TRUE(target && depth && managed);
  ASSERT_NE(target->texture.id, 0u);
  ASSERT_NE(target->levelSurface.id, 0u);
  ASSERT_NE(depth->texture.id, 0u);
  // Handles are saved by value because the records are zeroed below.
  const GpuTexture oldTarget = target->texture, oldDepth = depth->texture, oldManaged = managed->texture;
  // The target is bound to a stage first, so that its release is tested while the device is using
  // it.
  ASSERT_EQ(m_device->SetTexture(0, oldTarget), kGpuOk);

  xk_Images_ReleaseDefaultPoolTextures();
  EXPECT_EQ(target->texture.id, 0u);
  EXPECT_EQ(target->levelSurface.id, 0u);
  EXPECT_EQ(depth->texture.id, 0u);
  EXPECT_EQ(managed->texture, oldManaged);
  EXPECT_EQ(m_device->GetLevelCount(oldTarget), 0u);  // the device no longer has it

  xk_Images_RestoreDeviceTextures();
  EXPECT_NE(target->texture.id, 0u);
  // A remade texture has a new handle, so code that keeps its own copy must fetch it again after a
  // reset.
  EXPECT_NE(target->texture, oldTarget);
  EXPECT_NE(target->levelSurface.id, 0u);
  EXPECT_NE(depth->texture, oldDepth);
  EXPECT_NE(depth->levelSurface.id, 0u);
  EXPECT_EQ(managed->texture, oldManaged);
  EXPECT_EQ(m_device->SetRenderTarget(0, target->levelSurface), kGpuOk);

  // Unlike the release for a reset, this one takes the managed textures too, so it has to come
  // last.
  xk_Images_ReleaseDeviceTextures();
  EXPECT_EQ(managed->texture.id, 0u);
  EXPECT_EQ(m_device->GetLevelCount(oldManaged), 0u);
}

TEST_F(ImageManager, NoDeviceMeansErrorFive) {
  // The fixture still owns the device, and only the image layer loses sight of it. The failed
  // creation must not leave a record.
  xk_D3DDevice_Set(nullptr, nullptr);
  EXPECT_EQ(xk_Image_Create(XK_IMAGE_CREATE_MANAGED, "x", 4, 4, XK_IMAGE_8888), nullptr);
  EXPECT_EQ(xk_LastError(), ERR_NO_D3D_INTERFACE);
  EXPECT_EQ(xk_Images_LiveCount(), 0);
}

}  // namespace
}  // namespace XK
