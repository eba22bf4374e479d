#pragma once
// Images: every texture, render target, depth buffer and CPU-side picture of the engine.
//
// An xkImage is a reference-counted record kept in one global list and found by name. Images are
// plain records handled by free functions: operations return 0 or an engine error code (and set
// the engine's last error), creators return the image or null.
//
// Chains: the pictures of one image map are linked through nextSubImage / parentImage and share
// one reference count, kept on the root.
//
// Threads: the list and the counts are not locked. Images are created, found and released on the
// thread that loads content; the background loader thread (image_loader.h) only fills in images
// that are already listed and sets their loaded flag. Device objects are made and released under
// the engine's render lock (image_device.h).

#include <atomic>
#include <cstdint>

#include "platform/gpu/gpu_types.h"

// Image types (signed 8-bit in the record).
enum xkImageType : int8_t {
  XK_IMAGE_ILLEGAL = 0,
  XK_IMAGE_88 = 1,
  XK_IMAGE_888 = 2,
  XK_IMAGE_565 = 3,
  XK_IMAGE_4444 = 4,
  XK_IMAGE_8888 = 5,
  XK_IMAGE_1555 = 6,
  XK_IMAGE_332 = 7,
  XK_IMAGE_BUMPMAP = 8,
  XK_IMAGE_NORMALMAP = 9,
  XK_IMAGE_CLUT4 = 10,
  XK_IMAGE_CLUT8 = 11,
  XK_IMAGE_ALPHA = 12,
  XK_IMAGE_D16 = 14,
  XK_IMAGE_D24 = 15,
  XK_IMAGE_D32 = 16,
  XK_IMAGE_D32F = 17,
  XK_IMAGE_DYUY2 = 18,
  XK_IMAGE_A8 = 19,
  XK_IMAGE_A8L8 = 20,
  XK_IMAGE_R5G6B5 = 21,
  XK_IMAGE_A1R5G5B5 = 22,
  XK_IMAGE_X1R5G5B5 = 23,
  XK_IMAGE_A4R4G4B4 = 24,
  XK_IMAGE_X4R4G4B4 = 25,
  XK_IMAGE_A8R8G8B8 = 26,
  XK_IMAGE_R8G8B8A8 = 27,
  XK_IMAGE_A8B8G8R8 = 28,
  XK_IMAGE_X8B8G8R8 = 29,
  XK_IMAGE_X8R8G8B8 = 30,
  XK_IMAGE_R8G8B8X8 = 31,
  XK_IMAGE_R8G8B8 = 32,
  XK_IMAGE_B8G8R8 = 33,
  XK_IMAGE_R16F = 34,
  XK_IMAGE_G16R16 = 35,
  XK_IMAGE_G16R16F = 36,
  XK_IMAGE_A16B16G16R16 = 37,
  XK_IMAGE_A16B16G16R16F = 38,
  XK_IMAGE_R32F = 39,
  XK_IMAGE_G32R32F = 40,
  XK_IMAGE_A32B32G32R32F = 41,
  XK_IMAGE_LIN_L8 = 42,
  XK_IMAGE_CLUT2 = 43,
  XK_IMAGE_DXT1 = 46,
  XK_IMAGE_DXT2 = 47,
  XK_IMAGE_DXT3 = 48,
  XK_IMAGE_DXT4 = 49,
  XK_IMAGE_DXT5 = 50,
  XK_IMAGE_A2B10G10R10 = 51,
  XK_IMAGE_A2R10G10B10 = 52,
  XK_IMAGE_NULL = 53,
};

// Creation flags of xk_Image_Create.
enum : uint16_t {
  XK_IMAGE_CREATE_MANAGED = 0x0001,
  XK_IMAGE_CREATE_SINGLE_LEVEL = 0x0002,
  XK_IMAGE_CREATE_KEEP_UNCOMPRESSED = 0x0004,
  XK_IMAGE_CREATE_HIGH_COLOUR = 0x0008,
  XK_IMAGE_CREATE_NOT_POW2 = 0x0010,
  XK_IMAGE_CREATE_CPU = 0x0020,
  XK_IMAGE_CREATE_OPTION_40 = 0x0040,
  XK_IMAGE_CREATE_RENDER_TARGET = 0x0080,
  XK_IMAGE_CREATE_DEPTH = 0x0100,
  XK_IMAGE_CREATE_OPTION_200 = 0x0200,
  XK_IMAGE_CREATE_OPTION_400 = 0x0400,
  XK_IMAGE_CREATE_OPTION_800 = 0x0800,
  XK_IMAGE_CREATE_DEPTH_OPTION = 0x1000,
  XK_IMAGE_CREATE_CUBE = 0x2000,
};

// Texture flags.
enum : uint8_t {
  XK_IMAGE_TEX_MANAGED = 0x01,
  XK_IMAGE_TEX_LOCKED = 0x02,
  XK_IMAGE_TEX_ONE_BIT_ALPHA = 0x04,
  XK_IMAGE_TEX_ALPHA = 0x08,
  XK_IMAGE_TEX_COMPRESSED = 0x10,
  XK_IMAGE_TEX_RENDER_TARGET = 0x20,
  XK_IMAGE_TEX_KEEP_UNCOMPRESSED = 0x40,
  XK_IMAGE_TEX_HIGH_COLOUR = 0x80,
};

// Layout flags.
enum : uint8_t {
  XK_IMAGE_LAYOUT_JPEG = 0x01,
  XK_IMAGE_LAYOUT_KEEP_FULL_SIZE = 0x02,
  XK_IMAGE_LAYOUT_TEXTURE_FILE = 0x04,
  XK_IMAGE_LAYOUT_SINGLE_LEVEL = 0x08,
  XK_IMAGE_LAYOUT_CHAIN = 0x10,
  XK_IMAGE_LAYOUT_NOT_POW2 = 0x20,
  XK_IMAGE_LAYOUT_STAGING_LOCK = 0x40,
};

// Creation options.
enum : uint8_t {
  XK_IMAGE_OPTION_CPU = 0x01,
  XK_IMAGE_OPTION_40 = 0x02,
  XK_IMAGE_OPTION_DEPTH = 0x08,
  XK_IMAGE_OPTION_200 = 0x10,
  XK_IMAGE_OPTION_400 = 0x20,
  XK_IMAGE_OPTION_800 = 0x40,
  XK_IMAGE_OPTION_DEPTH_1000 = 0x80,
};

// State flags. FAILED marks an image whose queued decode failed, so waiting for it ends;
// SOURCE_FORGOTTEN one that no longer stands for its file (xk_Image_ForgetSource).
enum : uint8_t {
  XK_IMAGE_STATE_PADDED = 0x01,
  XK_IMAGE_STATE_LOADED = 0x02,
  XK_IMAGE_STATE_FAILED = 0x04,
  XK_IMAGE_STATE_ALPHA_ONLY = 0x08,
  XK_IMAGE_STATE_SOURCE_FORGOTTEN = 0x10,
};

// Kinds.
enum : int32_t { XK_IMAGE_KIND_2D = 2, XK_IMAGE_KIND_CUBE = 4 };

// Largest width or height an image may have.
inline constexpr int XK_IMAGE_MAX_SIZE = 16384;

struct xkImage {
  int16_t width;
  int16_t height;
  int8_t type;
  uint8_t levelCount;
  uint8_t textureFlags;
  uint8_t layoutFlags;
  uint8_t creationOptions;
  std::atomic<uint8_t> stateFlags;  // written by the loader thread, read by waiters
  uint32_t userValue;
  uint32_t nameHash;
  char* name;             // owned; the path without extension
  const char* shortName;  // tail of name: the name the caller asked for
  int32_t referenceCount; // root of a chain only
  int32_t pitch;          // 32-bit: a 16384-pixel row of 4-byte pixels does not fit 16 bits
  uint8_t bytesPerPixel;
  uint8_t* pixels;
  uint32_t pendingSize;
  uint8_t* dataBlock;     // owned
  int32_t dataBlockSize;  // negative: compressed file data
  uint32_t deviceFormat;  // an XK::GpuFormat value
  XK::GpuTexture texture;
  XK::GpuTexture stagingTexture;
  XK::GpuSurface levelSurface;
  uint8_t* palette;       // 256 entries R, G, B, A; owned unless it is the shared identity palette
  XK::GpuSurface plainSurface;
  xkImage* nextSubImage;
  xkImage* parentImage;
  xkImage* previousInList;
  xkImage* nextInList;
  int32_t kind;
  // What the current lock holds, so unlock releases the same object.
  XK::GpuSurface lockedSurface;
  uint8_t* cpuPixels;     // owned pixel block of a CPU image
};

// --- Creation, names, references (loading thread) ---------------------------------------------

// A new image with count 1, or null. Flags are XK_IMAGE_CREATE_*; type an xkImageType.
xkImage* xk_Image_Create(uint16_t flags, const char* name, int width, int height, int type);
// An empty listed record with count 1 and no device objects, for the file readers to fill.
xkImage* xk_Image_NewRecord(const char* name);
// The image of a name with one more reference (a .tdx first, then an .img), or null.
xkImage* xk_Image_LoadByName(const char* name);
// A listed image by its stored name (oldest first), or null; no reference added.
xkImage* xk_Image_FindByHashedName(const char* name);
// A listed image by its short name (newest first), or null; no reference added.
xkImage* xk_Image_FindByName(const char* name);
// Cuts the image loose from the file it was loaded from: neither lookup finds it any more, so
// the next load of that name reads the file again. Holders keep the image until they release it.
void xk_Image_ForgetSource(xkImage* image);
// The parent slot: while it holds an image, every image xk_Image_Create makes joins the end of
// that image's chain, its creation reference counted on the chain's root. Null empties it.
void xk_Image_SetParentSlot(xkImage* parent);
void xk_Image_AddRef(xkImage* image);
// Drops one reference of the image's chain; returns the count left (0 when destroyed).
int xk_Image_Release(xkImage* image);
// Frees the image and the rest of its chain at once.
void xk_Image_Destroy(xkImage* image);
void xk_Image_SetName(xkImage* image, const char* name);
// Gives a listed image a new name (SetName's rule), which both lookups then find it by; the old
// name finds it no more.
void xk_Image_Rename(xkImage* image, const char* name);
void xk_Image_Link(xkImage* image);
void xk_Image_Unlink(xkImage* image);
// Unlinks the image and appends it again: it becomes the newest.
void xk_Image_MoveToEnd(xkImage* image);
// The first listed image, and the number of live image records.
xkImage* xk_Images_First();
int xk_Images_LiveCount();

// --- Pixels ----------------------------------------------------------------------------------

// Locks level 0 (face 0-5 of a cube; -1 for a two-dimensional image). 0 or an error code.
int xk_Image_Lock(xkImage* image, int face);
int xk_Image_Unlock(xkImage* image, int face);
// Writes one pixel of a locked or CPU image: 0, or 69 for a format without a writer.
int xk_Image_SetPixel(xkImage* image, int x, int y, uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha);
// "XK_IMAGE_888", ..., "XK_IMAGE_INVALID" for a value without a name.
const char* xk_Image_GetFormatName(int type);
// The loaded flag: decoding done.
inline bool xk_Image_IsLoaded(const xkImage* image) {
  return (image->stateFlags.load(std::memory_order_acquire) & XK_IMAGE_STATE_LOADED) != 0;
}

inline bool xk_Image_IsRenderTarget(const xkImage* image) { return image->textureFlags & XK_IMAGE_TEX_RENDER_TARGET; }
inline bool xk_Image_IsDepth(const xkImage* image) { return image->creationOptions & XK_IMAGE_OPTION_DEPTH; }

// The shared identity palette (entry i = i, i, i, 255).
const uint8_t* xk_IdentityPalette();
void xk_InitIdentityPalette();
