#pragma once
// Texture files (.tdx): a 16-byte header, an optional extra block and palette, and either the
// texture's mip levels in a device format or a JPEG stream.
//
// Layout (little-endian): version (0x0200), width, height, level count (16 bits each), flags A,
// flags B, 2 reserved bytes, the stored format (32 bits); with flags B 0x02 a 32-bit count and that
// many extra bytes; with flags B 0x10 a JPEG stream to the end; otherwise a 16-entry (flags A 0x01)
// or 256-entry (flags A 0x02) palette of R, G, B, A bytes, then the levels, largest first (rows
// of 4 x 4 blocks for DXT formats, rows of pixels without padding otherwise). A cube texture
// (flags B 0x20) stores its six faces one after another, each with its levels.
//
// Loading runs on the thread that loads content; while the background loader defers decoding,
// the file's bytes are queued and decoded on the loader thread (image_loader.h).

#include <cstddef>
#include <cstdint>

#include "engine/foundation/files/file_io.h"
#include "engine/images/data_stream.h"

struct xkImage;

inline constexpr uint16_t XK_TEXTURE_VERSION = 0x0200;

// Texture header flags.
enum : uint8_t {
  XK_TDX_A_PALETTE16 = 0x01,
  XK_TDX_A_PALETTE256 = 0x02,
  XK_TDX_A_ONE_BIT_ALPHA = 0x04,
  XK_TDX_A_ALPHA = 0x08,
  XK_TDX_A_ALPHA_ONLY = 0x10,
  XK_TDX_A_KEEP_UNCOMPRESSED = 0x40,
  XK_TDX_A_HIGH_COLOUR = 0x80,
  XK_TDX_B_KEEP_FULL_SIZE = 0x01,
  XK_TDX_B_EXTRA = 0x02,
  XK_TDX_B_SINGLE_LEVEL = 0x04,
  XK_TDX_B_JPEG = 0x10,
  XK_TDX_B_CUBE = 0x20,
};

// Loads "<name>.tdx" into a new image (count 1), or null: a missing file, a name of 252
// characters or more, or a file that cannot be read (logged).
xkImage* xk_Texture_Load(const char* name);
// Read one texture into an existing record; true on success.
bool xk_Texture_ReadFromFile(xkImage* image, XK::FileHandle* file);
bool xk_Texture_ReadFromMemory(xkImage* image, const uint8_t* bytes, size_t size);
bool xk_Texture_ReadFromStream(xkImage* image, xkDataStream* stream);
// Decodes a queued image's file bytes (loader thread); true on success.
bool xk_Texture_DecodePending(xkImage* image);
