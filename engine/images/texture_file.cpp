// Texture files: the header, the extra block, the levels and the load and deferred paths.
#include "engine/images/texture_file.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/foundation/core/error.h"
#include "engine/foundation/core/memory.h"
#include "engine/foundation/files/wad.h"
#include "engine/foundation/log/log.h"
#include "engine/foundation/system/render_lock.h"
#include "engine/images/image.h"
#include "engine/images/image_device.h"
#include "engine/images/image_loader.h"
#include "engine/images/pixel_convert.h"
#include "engine/images/texture_file_local.h"
#include "platform/gpu/gpu.h"

using namespace XK;

namespace {

// Texture files become images with a managed device texture here, either at once or from bytes
// kept for the loader. File, memory and stream inputs are wrapped as sources and share
// ReadTexture, which takes the header, an optional extra block, and then a JPEG payload or stored
// levels. A source is read strictly forward, so a level that is not wanted must be skipped by its
// exact stored size. Failures return false with the record partly filled, and the load and
// deferred paths clean up after them. Numbers in the file are little-endian.
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
// The casts come before the shifts because a top byte of 0x80 or more would overflow a signed int.
uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// Stored size of a level that is passed over when large textures drop their top level.
size_t DroppedLevelSize(GpuFormat format, uint32_t w, uint32_t h) {
  // Sizes are counted in bits because DXT1 takes 4 bits a pixel, which the bytes-per-pixel answer
  // cannot express. Sides under 4 count as a whole block. A 4096x2048 DXT1 level gives 4096 * 2048
  // * 4 / 8 = 4194304 bytes.
  uint32_t bits = xk_D3DFormat_GetBytesPerPixel(format) * 8, m = 1;
  if (format == GpuFormat::DXT1) bits = 4, m = 4;
  if (format == GpuFormat::DXT3 || format == GpuFormat::DXT5) bits = 8, m = 4;
  return size_t(std::max(w, m)) * std::max(h, m) * bits / 8;
}

bool ReadTexture(xkImage* image, TextureSource& source, const char* what) {
  // The header alone is not a texture, so at least one byte must follow its 16.
  if (source.Remaining() <= 16) return false;
  uint8_t raw[16];
  source.Read(raw, 16);
  // Bytes 10 and 11 are not used, and the stored format starts at byte 12.
  xkTextureHeader header{U16(raw), U16(raw + 2), U16(raw + 4), U16(raw + 6), raw[8], raw[9], U32(raw + 12)};
  if (header.version != XK_TEXTURE_VERSION) {
    xk_Log_Printf("xkImage: %s: texture file version 0x%04X is not 0x%04X\n", what, header.version, XK_TEXTURE_VERSION);
    xk_SetLastError(ERR_OUTDATED_VERSION);
    return false;
  }
  // This check comes before the casts below, as the limit also keeps both sides within int16_t. A
  // cube must be square because its texture is created from a single side.
  if (!header.width || !header.height || header.width > XK_IMAGE_MAX_SIZE || header.height > XK_IMAGE_MAX_SIZE ||
      ((header.flagsB & XK_TDX_B_CUBE) && header.width != header.height)) {
    xk_Log_Printf("xkImage: %s: texture size %ux%u refused\n", what, header.width, header.height);
    xk_SetLastError(ERR_WRONG_SIZE);
    return false;
  }
  image->width = int16_t(header.width);
  image->height = int16_t(header.height);
  if (header.flagsB & XK_TDX_B_EXTRA) {
    uint8_t count[4];
    if (!source.Read(count, 4)) return false;
    const uint32_t n = U32(count);
    if (n) {
      // The count comes from the file, so it is compared with what is left before memory is asked
      // for.
      if (n > source.Remaining()) return false;
      // The extra block takes over dataBlock. On the deferred path that field has already been
      // cleared, so the bytes being read are not freed here.
      xk_Mem_FreeIfSet(image->dataBlock);
      image->dataBlock = static_cast<uint8_t*>(xk_Mem_Alloc(n, 0));
      image->dataBlockSize = int32_t(n);
      if (!image->dataBlock || !source.Read(image->dataBlock, n)) return false;
    }
  }
  // The flags and the kind must be set before the levels are read, since they decide on
  // compression, dropped levels and the number of faces.
  image->textureFlags |= XK_IMAGE_TEX_MANAGED;
  image->layoutFlags |= XK_IMAGE_LAYOUT_TEXTURE_FILE;
  if (header.flagsA & XK_TDX_A_ONE_BIT_ALPHA) image->textureFlags |= XK_IMAGE_TEX_ONE_BIT_ALPHA;
  if (header.flagsA & XK_TDX_A_ALPHA) image->textureFlags |= XK_IMAGE_TEX_ALPHA;
  if (header.flagsA & XK_TDX_A_ALPHA_ONLY) image->stateFlags.fetch_or(XK_IMAGE_STATE_ALPHA_ONLY);
  if (header.flagsA & XK_TDX_A_KEEP_UNCOMPRESSED) image->textureFlags |= XK_IMAGE_TEX_KEEP_UNCOMPRESSED;
  if (header.flagsA & XK_TDX_A_HIGH_COLOUR) image->textureFlags |= XK_IMAGE_TEX_HIGH_COLOUR;
  if (header.flagsB & XK_TDX_B_SINGLE_LEVEL) image->layoutFlags |= XK_IMAGE_LAYOUT_SINGLE_LEVEL;
  if (header.flagsB & XK_TDX_B_KEEP_FULL_SIZE) image->layoutFlags |= XK_IMAGE_LAYOUT_KEEP_FULL_SIZE;
  image->kind = header.flagsB & XK_TDX_B_CUBE ? XK_IMAGE_KIND_CUBE : XK_IMAGE_KIND_2D;
  bool ok = false;
  // A JPEG payload has no stored levels and takes all the remaining bytes. Its flags keep it
  // uncompressed and at full size.
  if (header.flagsB & XK_TDX_B_JPEG) {
    image->layoutFlags |= XK_IMAGE_LAYOUT_JPEG | XK_IMAGE_LAYOUT_KEEP_FULL_SIZE;
    image->textureFlags |= XK_IMAGE_TEX_KEEP_UNCOMPRESSED | XK_IMAGE_TEX_HIGH_COLOUR;
    size_t size = 0;
    const uint8_t* payload = source.ReadRest(&size);
    ok = payload && xk_Texture_DecodeJpeg(image, header, payload, size);
  } else {
    ok = xk_Texture_ReadLevels(image, header, source);
  }
  // The type follows from the device format, which is known only after a successful read.
  if (ok) xk_Image_TypeFromD3DFormat(image, &header);
  return ok;
}

// Fills one locked level from the source: stored rows into successive pitch steps.
bool FillLevel(TextureSource& source, GpuFormat format, uint32_t w, uint32_t h, const GpuLockedRect& locked) {
  const size_t row = xk_D3DFormat_LevelPitch(format, w);
  // For compressed formats these are rows of blocks: 8x8 in DXT1 has 16 bytes a row and 32 in all,
  // so 2 rows. The inner test avoids a division by zero.
  const uint32_t rows = xk_D3DFormat_LevelSize(format, w, h) / uint32_t(row ? row : 1);
  uint8_t* bits = static_cast<uint8_t*>(locked.bits);
  // With no padding between rows, one read fills the level.
  if (size_t(locked.pitch) == row) return source.Read(bits, row * rows);
  for (uint32_t y = 0; y < rows; ++y)
    if (!source.Read(bits + size_t(y) * locked.pitch, row)) return false;
  return true;
}

// Reads a level through a scratch surface of the stored format and converts it into the
// texture's level. A level that cannot be had is passed over in the source.
bool ConvertLevel(xkImage* image, TextureSource& source, GpuFormat stored, uint32_t w, uint32_t h, GpuSurface level) {
  IGpuDevice* device = xk_D3DDevice().device;
  const size_t size = xk_D3DFormat_LevelSize(stored, w, h);
  GpuSurface scratch;
  // Device calls return nonzero on failure. Skipping the level keeps the source in step, so the
  // texture still loads without this level's contents.
  if (device->CreateOffscreenPlainSurface(w, h, stored, &scratch)) return source.Skip(size);
  GpuLockedRect locked{};
  bool ok = device->LockRect(scratch, nullptr, 0, &locked) == 0;
  if (ok) {
    ok = FillLevel(source, stored, w, h, locked);
    // The scratch surface is unlocked even after a short read, and before it is used as the source
    // of the conversion.
    device->UnlockRect(scratch);
  }
  if (ok) {
    if (stored == GpuFormat::A8) xk_Surface_LoadFromA8(level, scratch);
    else xk_Surface_Load(device, level, scratch, w, h, image->palette);
  }
  device->ReleaseSurface(scratch);
  return ok;
}

}  // namespace

bool xk_Texture_ReadLevels(xkImage* image, const xkTextureHeader& header, TextureSource& source) {
  if (header.flagsA & (XK_TDX_A_PALETTE16 | XK_TDX_A_PALETTE256)) {
    // Entries are 4 bytes, so 16 of them take 64 bytes and 256 take 1024. The palette is stored
    // ahead of the levels and must be read first.
    const size_t bytes = header.flagsA & XK_TDX_A_PALETTE16 ? 64 : 1024;
    // The identity palette is shared and must not be written over, so the image gets its own copy.
    // A 16-entry palette then replaces the first 64 bytes and the rest stays identity.
    if (!image->palette || image->palette == xk_IdentityPalette())
      image->palette = static_cast<uint8_t*>(xk_Mem_Alloc(1024, MEM_COPY, xk_IdentityPalette()));
    if (!image->palette || !source.Read(image->palette, bytes)) return false;
  }
  IGpuDevice* device = xk_D3DDevice().device;
  if (!device) {
    xk_SetLastError(ERR_NO_D3D_INTERFACE);
    return false;
  }
  const GpuFormat stored = GpuFormat(header.storedFormat);
  // The adapter may lack the stored format. Sizes in the source always follow the stored one,
  // while the texture uses the chosen one, and a difference sends the levels through ConvertLevel.
  const GpuFormat format =
      xk_TextureFormat_ChooseSupported(stored, image->textureFlags & XK_IMAGE_TEX_KEEP_UNCOMPRESSED);
  image->deviceFormat = uint32_t(format);
  uint32_t levels = header.levelCount;
  uint32_t w = header.width, h = header.height;
  const bool cube = image->kind == XK_IMAGE_KIND_CUBE;
  // Large textures lose their top levels before any device memory is used.
  while (!(image->layoutFlags & XK_IMAGE_LAYOUT_KEEP_FULL_SIZE) && levels > 1 && (w > 2048 || h > 2048) && w > 4 &&
         h > 4 && !cube) {
    // An 8192x4096 texture skips that level and the 4096x2048 one, and goes on from 2048x1024 with
    // two levels fewer. The last level is never dropped.
    if (!source.Skip(DroppedLevelSize(stored, w, h))) return false;
    --levels;
    w = std::max(1u, w / 2);
    h = std::max(1u, h / 2);
  }
  // The image takes the reduced size, which replaces the header's size set earlier.
  image->width = int16_t(w);
  image->height = int16_t(h);
  // Every stored level must be in the source before any device memory is asked for; 16384
  // pixels have at most 15 levels.
  if (levels > 15) {
    xk_SetLastError(ERR_WRONG_SIZE);
    return false;
  }
  // An 8x8 DXT1 texture with 4 levels needs 32 + 8 + 8 + 8 = 56 bytes, as small levels still fill
  // a block. Cubes need this for six faces.
  size_t needed = 0;
  for (uint32_t k = 0; k < levels; ++k)
    needed += xk_D3DFormat_LevelSize(stored, std::max(1u, w >> k), std::max(1u, h >> k)) * (cube ? 6 : 1);
  if (needed > source.Remaining()) {
    xk_SetLastError(ERR_WRONG_SIZE);
    return false;
  }

  // The render lock is held from here to the return, covering creation and filling. The checks
  // above need no device work and run without it.
  RenderLockScope lock;
  uint32_t tw = w, th = h;
  // A power of two has one bit set, so w & (w - 1) is 0 for it. Otherwise the lowest set bit is
  // added until one is left: 100, 104, 112, 128. Width and height of the image stay unpadded.
  if (!xk_D3DDevice().caps.textureNonPow2 && ((w & (w - 1)) || (h & (h - 1)))) {
    while (tw & (tw - 1)) tw += tw & -tw;
    while (th & (th - 1)) th += th & -th;
    image->stateFlags.fetch_or(XK_IMAGE_STATE_PADDED);
  }
  // Starting as a failure sends an Unknown format through the same error as a refused creation.
  int created = 1;
  if (format != GpuFormat::Unknown) {
    created = cube ? device->CreateCubeTexture(tw, levels, 0, format, &image->texture)
                   : device->CreateTexture(tw, th, levels, 0, format, &image->texture);
  }
  if (created) {
    xk_SetLastError(ERR_CREATE_TEXTURE);
    return false;
  }
  // The device's own count is kept, as it may differ from the number asked for.
  image->levelCount = uint8_t(device->GetLevelCount(image->texture));
  if (!cube) device->GetSurfaceLevel(image->texture, GpuCubeFace::PositiveX, 0, &image->levelSurface);
  if (xk_D3DFormat_IsCompressed(format)) image->textureFlags |= XK_IMAGE_TEX_COMPRESSED;
  // The header's count bounds the levels filled; levels the texture lacks are passed over.
  const uint32_t filled = std::min<uint32_t>(levels, image->levelCount);
  // The source stores all levels of one face before the next face, so the loops must nest this
  // way.
  for (uint32_t face = 0; face < (cube ? 6u : 1u); ++face) {
    for (uint32_t k = 0; k < levels; ++k) {
      // Sizes come from the unpadded image, so in a padded texture only the top left part is
      // filled. The wider pitch is handled row by row in FillLevel.
      const uint32_t lw = std::max(1u, w >> k), lh = std::max(1u, h >> k);
      const size_t size = xk_D3DFormat_LevelSize(stored, lw, lh);
      // The bytes must still be passed over, or the next face would start in the wrong place.
      if (k >= filled) {
        if (!source.Skip(size)) return false;
        continue;
      }
      GpuSurface level;
      if (device->GetSurfaceLevel(image->texture, GpuCubeFace(face), k, &level)) {
        if (!source.Skip(size)) return false;
        continue;
      }
      if (format != stored) {
        if (!ConvertLevel(image, source, stored, lw, lh, level)) return false;
        continue;
      }
      GpuLockedRect locked{};
      if (device->LockRect(level, nullptr, 0, &locked)) {
        xk_SetLastError(ERR_IMGMAP_ADDRESS);
        return false;
      }
      const bool ok = FillLevel(source, stored, lw, lh, locked);
      // Unlocking comes before the result is tested, so that a short read does not leave the level
      // locked.
      device->UnlockRect(level);
      if (!ok) return false;
    }
  }
  return true;
}

bool xk_Texture_ReadFromFile(xkImage* image, FileHandle* file) {
  FileSource source(file);
  // The name serves only the log messages, with a plain word for images that have none.
  return ReadTexture(image, source, image->name ? image->name : "file");
}

bool xk_Texture_ReadFromMemory(xkImage* image, const uint8_t* bytes, size_t size) {
  MemorySource source(bytes, size);
  return ReadTexture(image, source, image->name ? image->name : "memory");
}

bool xk_Texture_ReadFromStream(xkImage* image, xkDataStream* stream) {
  StreamSource source(stream);
  return ReadTexture(image, source, image->name ? image->name : "stream");
}

bool xk_Texture_DecodePending(xkImage* image) {
  uint8_t* block = image->dataBlock;
  const int32_t size = image->dataBlockSize;
  const uint32_t pending = image->pendingSize;
  // The block is detached first because reading the texture may free dataBlock and put the extra
  // block there. From here this function owns the bytes and frees them on both paths below.
  image->dataBlock = nullptr;
  image->dataBlockSize = 0;
  image->pendingSize = 0;
  if (!block) return false;
  bool ok = false;
  // The sign tells how the bytes are packed: negative means compressed, with the expanded size in
  // pendingSize. The negation is done in 64 bits because the lowest int32_t has no positive
  // counterpart.
  if (size <= 0) {
    xkDataStream stream;
    xk_DataStream_Init(&stream, block, uint32_t(-int64_t(size)), pending);
    ok = xk_Texture_ReadFromStream(image, &stream);
    xk_DataStream_End(&stream);
  } else {
    ok = xk_Texture_ReadFromMemory(image, block, size_t(size));
  }
  xk_Mem_Free(block);
  if (!ok) image->width = image->height = 0;  // a failed decode leaves the image empty
  return ok;
}

xkImage* xk_Texture_Load(const char* name) {
  // The longest name accepted has 251 characters, which with ".tdx" and the terminator makes 256.
  if (!name || std::strlen(name) >= 252) return nullptr;
  FileHandle* file = xk_File_Open((std::string(name) + ".tdx").c_str(), "rb");
  if (!file) return nullptr;
  // The record is made only once the file is open, so a missing file leaves nothing to release.
  xkImage* image = xk_Image_NewRecord(name);
  if (!xk_ImageLoader_IsDeferring()) {
    const bool ok = xk_Texture_ReadFromFile(image, file);
    xk_fclose(file);
    if (!ok) {
      xk_Log_Printf("xkImage: texture %s could not be read\n", name);
      // A failed read may have set sizes, flags or a texture, so the whole record is given up.
      xk_Image_Release(image);
      return nullptr;
    }
    // Release order publishes the finished image: a thread that sees this flag with an acquire
    // load also sees the fields written before it.
    image->stateFlags.fetch_or(XK_IMAGE_STATE_LOADED, std::memory_order_release);
    return image;
  }
  int length = 0;
  if (xk_WAD_IsCompressedEntry(file)) {
    image->dataBlock = xk_WAD_ReadEntryWhole(file, &length);
    // The negative length marks the block as compressed for xk_Texture_DecodePending, and the
    // file's length supplies the expanded size.
    image->dataBlockSize = -length;
    image->pendingSize = uint32_t(file->length);
  } else {
    image->dataBlock = xk_File_ReadWhole(file, &length);
    image->dataBlockSize = length;
  }
  xk_fclose(file);
  if (!image->dataBlock) {
    xk_Image_Release(image);
    return nullptr;
  }
  // Queueing comes last because the loader thread may start on the record at once. The caller gets
  // an image that may still have no size and must wait for it before using the pixels.
  xk_ImageLoader_QueueImage(image);
  return image;
}
