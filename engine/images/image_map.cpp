/*
 * Turns the bytes of an image map file into image records. xk_ImageMap_Load reads the file and
 * passes it to xk_ImageMap_Parse, which walks the tagged records and calls xk_ImageMap_ReadImage
 * for each picture. That function checks the header, decodes the payload into a temporary buffer
 * and writes it to the locked image pixel by pixel. The helpers share no state: position travels
 * in a cursor that moves only when a record was read successfully, and failures are reported
 * through the last-error value.
 */
#include "engine/images/image_map.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "engine/foundation/core/error.h"
#include "engine/foundation/core/memory.h"
#include "engine/foundation/files/file_io.h"
#include "engine/images/image.h"
#include "engine/images/image_map_codings.h"

using namespace XK;

namespace {

// A record header after unpacking. It is filled field by field from the bytes, so its own layout
// need not match the file's.
struct Header {
  uint16_t version;
  uint8_t flags, flagsHigh, kind;
  uint32_t size;  // S; the name length of an IMG_NAME record
  uint32_t width, height;
  uint32_t userValue;
};

// Low byte first: the bytes 0x2C 0x01 give 300.
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// Reads a record header whose tag must be exactly `tag`; advances the cursor.
int ReadHeader(const uint8_t** cursor, const uint8_t* end, const char* tag, Header* h) {
  // Works on a copy, so a refused header leaves the caller's cursor where it was.
  const uint8_t* p = *cursor;
  if (end - p < 24) return ERR_WRONG_SIZE;
  if (std::memcmp(p, tag, 8) != 0) return ERR_OUTDATED_VERSION;
  h->version = U16(p + 8);
  h->flags = p[10];
  h->flagsHigh = p[11];
  h->kind = p[12];
  h->size = xk_ImageMap_ReadU32(p + 16);
  h->width = U16(p + 20);
  h->height = U16(p + 22);
  // The value for records older than version 0x0101, whose header ends before this field.
  h->userValue = 100;
  size_t length = 24;
  if (h->version >= 0x0101) {
    if (end - p < 28) return ERR_WRONG_SIZE;
    h->userValue = xk_ImageMap_ReadU32(p + 24);
    length = 28;
  }
  *cursor = p + length;
  return 0;
}

// Kinds 5 and 6 give the same image types as 0 and 1; they differ in that their compressed payload
// is split into planes. Unknown kinds give -1, which xk_ImageMap_ReadImage refuses.
int ImageType(uint8_t kind) {
  switch (kind) {
    case 0: case 5: return XK_IMAGE_888;
    case 1: case 6: return XK_IMAGE_8888;
    case 2: return XK_IMAGE_ALPHA;
    case 3: return XK_IMAGE_CLUT4;
    case 4: return XK_IMAGE_CLUT8;
    case 9: return XK_IMAGE_88;
    default: return -1;
  }
}

bool FourByteKind(uint8_t kind) { return kind == 0 || kind == 1 || kind == 5 || kind == 6; }

// Bytes of a decoded payload.
size_t DecodedSize(const Header& h) {
  const size_t pixels = size_t(h.width) * h.height;
  if (FourByteKind(h.kind)) return pixels * 4;
  // Two pixels share a byte and rows are not padded, so only the total is rounded up: 5 by 3
  // pixels need 8 bytes.
  if (h.kind == 3) return (pixels + 1) / 2;
  if (h.kind == 9) return pixels * 4;  // run-length items are A, R, G, B
  return pixels;
}

// The file holds all first components, then all second, then all third. With 16 colours, entry 2
// takes bytes 2, 18 and 34. Entries past the count become opaque white, and one-bit alpha makes
// entry 0 the transparent one. The caller has checked that 3 * count bytes are there.
void ReadPalette(xkImage* image, const uint8_t* planes, int count, bool oneBitAlpha) {
  for (int i = 0; i < 256; ++i) {
    uint8_t* e = image->palette + 4 * i;
    if (i < count) {
      e[0] = planes[i];
      e[1] = planes[count + i];
      e[2] = planes[2 * count + i];
    } else {
      e[0] = e[1] = e[2] = 255;
    }
    e[3] = 255;
  }
  if (oneBitAlpha) image->palette[3] = 0;
}

// Decodes the planes of kinds 5 and 6: 32-bit plane sizes, then the planes, each filling its
// byte (A first) of every 4-byte pixel.
void DecodePlanes(const Header& h, const uint8_t* in, size_t size, uint8_t* out, uint8_t coding) {
  const size_t pixels = size_t(h.width) * h.height;
  // Run-length data carries four planes even for kind 5; the other codings store the alpha plane
  // for kind 6 only.
  const int planes = coding == XK_IMG_CODING_RLE || h.kind == 6 ? 4 : 3;
  const int first = 4 - planes;  // kind 5 without run-length: R, G, B only
  if (size < size_t(planes) * 4) return;
  size_t offset = size_t(planes) * 4;
  for (int p = 0; p < planes; ++p) {
    const size_t bytes = xk_ImageMap_ReadU32(in + 4 * p);
    // offset never exceeds size, so the subtraction cannot wrap. A plane that claims too much ends
    // the decoding and leaves the planes before it in place.
    if (bytes > size - offset) return;
    // Planes are interleaved while decoding: with three planes they land on bytes 1, 2 and 3 of
    // each pixel, and byte 0 keeps the buffer's zero.
    uint8_t* target = out + first + p;
    if (coding == XK_IMG_CODING_RLE) xk_ImageMap_DecodeRle(in + offset, bytes, target, pixels, 1, 4);
    else if (coding == XK_IMG_CODING_TREE) xk_ImageMap_DecodeTree(in + offset, bytes, target, pixels, 4);
    else xk_ImageMap_DecodePredictive(in + offset, bytes, target, pixels, 4, h.width);
    offset += bytes;
  }
}

// The payload as decoded bytes: copied as is, or through its coding.
std::vector<uint8_t> DecodePayload(const Header& h, const uint8_t* in) {
  // The buffer starts zeroed and has its full size whatever the payload holds, so a short or
  // broken payload leaves zeros and StorePixels can still index every pixel.
  std::vector<uint8_t> out(DecodedSize(h));
  if (!(h.flags & XK_IMG_COMPRESSED)) {
    std::memcpy(out.data(), in, std::min<size_t>(h.size, out.size()));
    return out;
  }
  const uint8_t coding = h.flagsHigh & 7;
  const size_t pixels = size_t(h.width) * h.height;
  if (h.kind == 5 || h.kind == 6) {
    if (coding <= XK_IMG_CODING_PREDICTIVE) DecodePlanes(h, in, h.size, out.data(), coding);
    return out;
  }
  const bool wide = FourByteKind(h.kind) || h.kind == 9;
  switch (coding) {
    case XK_IMG_CODING_RLE:
      // Four-byte kinds repeat whole pixels, the others single bytes, so the count is in pixels or
      // in bytes to match.
      xk_ImageMap_DecodeRle(in, h.size, out.data(), wide ? pixels : out.size(), wide ? 4 : 1, 1);
      break;
    case XK_IMG_CODING_TREE:
      xk_ImageMap_DecodeTree(in, h.size, out.data(), h.kind == 3 ? pixels / 2 : out.size(), 1);
      break;
    case XK_IMG_CODING_PREDICTIVE: {
      // The predictor looks one row up, so it needs the row length in bytes, not pixels: a width
      // of 64 gives 32 for kind 3, 64 for kind 4 and 256 for four-byte pixels.
      const size_t row = h.kind == 3 ? h.width / 2 : wide ? size_t(h.width) * 4 : h.width;
      xk_ImageMap_DecodePredictive(in, h.size, out.data(), h.kind == 3 ? pixels / 2 : out.size(), 1, row);
      break;
    }
    default: break;  // an unknown coding leaves the image blank
  }
  return out;
}

// Expects the image to be locked and data to hold DecodedSize bytes.
void StorePixels(xkImage* image, const Header& h, const std::vector<uint8_t>& data) {
  const bool compressed = h.flags & XK_IMG_COMPRESSED;
  for (uint32_t y = 0; y < h.height; ++y) {
    for (uint32_t x = 0; x < h.width; ++x) {
      const size_t i = size_t(y) * h.width + x;
      switch (h.kind) {
        case 9: {
          const uint8_t* p = compressed ? &data[i * 4] : &data[i * 2];
          // Uncompressed: alpha, red. Run-length items: A, R, G, B.
          xk_Image_SetPixel(image, int(x), int(y), p[1], 0, 0, p[0]);
          break;
        }
        case 3:
        case 4: {
          // The even pixel sits in the high half of the byte: 0xA3 gives index 10, then 3.
          const uint8_t index = h.kind == 4 ? data[i] : uint8_t(data[i / 2] >> (i & 1 ? 0 : 4) & 15);
          // An image with one byte per pixel keeps the index itself; any other gets the colour
          // looked up in the palette.
          if (image->bytesPerPixel == 1) {
            image->pixels[size_t(y) * image->pitch + x] = index;
          } else {
            const uint8_t* e = image->palette + 4 * index;
            xk_Image_SetPixel(image, int(x), int(y), e[0], e[1], e[2], e[3]);
          }
          break;
        }
        case 2: xk_Image_SetPixel(image, int(x), int(y), 255, 255, 255, data[i]); break;
        default: {
          const uint8_t* p = &data[i * 4];
          xk_Image_SetPixel(image, int(x), int(y), p[1], p[2], p[3], p[0]);
          break;
        }
      }
    }
  }
}

// Links the image behind the last one and names it after the root. Its own reference count is left
// alone, since xk_Image_AddRef and xk_Image_Release only use the root's.
void Append(xkImage** root, xkImage** last, xkImage* image) {
  if (!*root) {
    *root = *last = image;
    return;
  }
  (*last)->nextSubImage = image;
  image->parentImage = *last;
  (*last)->layoutFlags |= XK_IMAGE_LAYOUT_CHAIN;
  image->layoutFlags |= XK_IMAGE_LAYOUT_CHAIN;
  int position = 0;
  // The number of steps back to the root is the number in the name: the second picture counts 1
  // and becomes "#1".
  for (xkImage* i = image; i->parentImage; i = i->parentImage) ++position;
  const std::string chained = std::string((*root)->name ? (*root)->name : "") + " #" + std::to_string(position);
  xk_Image_SetName(image, chained.c_str());
  *last = image;
}

}  // namespace

int xk_ImageMap_ReadImage(const uint8_t** cursor, const uint8_t* end, xkImage* existing, const char* name, int face,
                          xkImage** out) {
  *out = nullptr;
  Header h{};
  const uint8_t* p = *cursor;
  if (int r = ReadHeader(&p, end, "IMAGEMAP", &h)) return xk_SetLastError(r);
  // Sizes: the payload fits the picture and the bytes left.
  if (size_t(h.width) * h.height * 4 < h.size || h.size > size_t(end - p) || !h.width || !h.height ||
      h.width > XK_IMAGE_MAX_SIZE || h.height > XK_IMAGE_MAX_SIZE)
    return xk_SetLastError(ERR_WRONG_SIZE);
  // The type is settled before anything is created, so an unknown kind costs no clean-up.
  const int type = ImageType(h.kind);
  if (type < 0) return xk_SetLastError(ERR_IMGMAP_VOID);
  const uint8_t coding = h.flagsHigh & 7;
  // A payload codes at most 128 bytes a byte (run-length records, one-bit tree and predictive
  // codes): a small file cannot ask for a huge picture.
  const size_t codable = (h.flags & XK_IMG_COMPRESSED) ? size_t(h.size) * 128 + 4096 : size_t(h.size) * 2 + 4096;
  // A compressed payload of 100 bytes may ask for at most 16896 decoded bytes: 64 by 64 four-byte
  // pixels (16384) pass, 128 by 128 (65536) do not. The factor 2 for plain payloads fits kind 9,
  // stored in two bytes a pixel but sized here as four.
  if (DecodedSize(h) > codable) return xk_SetLastError(ERR_WRONG_SIZE);
  // StorePixels reads compressed kind 9 data as four-byte items, the form that only the run-length
  // coding is accepted for.
  if (h.kind == 9 && (h.flags & XK_IMG_COMPRESSED) && coding != XK_IMG_CODING_RLE) return xk_SetLastError(ERR_BAD_DATA);
  xkImage* image = existing;
  if (!image) {
    uint16_t flags = 0;
    if (h.flags & XK_IMG_HIGH_COLOUR) flags |= XK_IMAGE_CREATE_HIGH_COLOUR;
    if (h.flags & XK_IMG_KEEP_UNCOMPRESSED) flags |= XK_IMAGE_CREATE_KEEP_UNCOMPRESSED;
    if (h.flags & XK_IMG_SINGLE_LEVEL) flags |= XK_IMAGE_CREATE_SINGLE_LEVEL;
    if (h.flagsHigh & 0x08) flags |= XK_IMAGE_CREATE_OPTION_200;
    if (h.flagsHigh & 0x10) flags |= XK_IMAGE_CREATE_OPTION_400;
    if (h.flags & XK_IMG_CUBE) {
      flags |= XK_IMAGE_CREATE_CUBE;
      if (h.width != h.height) return xk_SetLastError(ERR_WRONG_SIZE);
    }
    image = xk_Image_Create(flags, name, int(h.width), int(h.height), type);
    if (!image) return xk_SetLastError(ERR_IMGMAP_VOID);
    // xk_Image_Create sets alpha flags from the type alone, for example one-bit alpha for every
    // XK_IMAGE_CLUT4 image. The header knows better, so they are cleared and set again from it.
    image->textureFlags &= uint8_t(~(XK_IMAGE_TEX_ALPHA | XK_IMAGE_TEX_ONE_BIT_ALPHA));
    if (h.flags & XK_IMG_ONE_BIT_ALPHA) image->textureFlags |= XK_IMAGE_TEX_ONE_BIT_ALPHA;
    else if (h.kind == 1 || h.kind == 2 || h.kind == 6) image->textureFlags |= XK_IMAGE_TEX_ALPHA;
    if (h.flags & XK_IMG_KEEP_FULL_SIZE) image->layoutFlags |= XK_IMAGE_LAYOUT_KEEP_FULL_SIZE;
    if (h.flags & XK_IMG_SINGLE_LEVEL) image->layoutFlags |= XK_IMAGE_LAYOUT_SINGLE_LEVEL;
    image->userValue = h.userValue;
    if (h.kind == 3 || h.kind == 4) {
      const int count = h.kind == 3 ? 16 : 256;
      // The earlier size check covered the payload alone; here the palette in front of it, 48 or
      // 768 bytes, has to fit as well.
      if (size_t(end - p) < size_t(3 * count) + h.size || !image->palette) {
        xk_Image_Release(image);
        return xk_SetLastError(ERR_WRONG_SIZE);
      }
      ReadPalette(image, p, count, h.flags & XK_IMG_ONE_BIT_ALPHA);
      p += 3 * count;
    }
  } else if (h.width != uint32_t(existing->width) || h.height != uint32_t(existing->height) ||
             type != existing->type) {
    // A face is written into storage that already exists, so its size and type must equal those of
    // the cube.
    return xk_SetLastError(ERR_WRONG_SIZE);
  }
  const uint8_t* payload = p;
  p += h.size;
  // If the lock fails, the pixels stay as they were, but the record is still passed over and
  // counts as read.
  if (xk_Image_Lock(image, image->kind == XK_IMAGE_KIND_CUBE ? face : -1) == 0) {
    StorePixels(image, h, DecodePayload(h, payload));
    xk_Image_Unlock(image, image->kind == XK_IMAGE_KIND_CUBE ? face : -1);
  }
  if (h.flags & XK_IMG_DATA_BLOCK) {
    const uint32_t n = end - p >= 4 ? xk_ImageMap_ReadU32(p) : UINT32_MAX;
    if (n > size_t(end - p) - 4) {
      if (!existing) xk_Image_Release(image);
      return xk_SetLastError(ERR_WRONG_SIZE);
    }
    if (n) {
      // All faces of a cube write to one image, so a block that comes with a later face replaces
      // the earlier one.
      xk_Mem_FreeIfSet(image->dataBlock);
      image->dataBlock = static_cast<uint8_t*>(xk_Mem_Alloc(n, MEM_COPY, p + 4));
      image->dataBlockSize = int32_t(n);
    }
    p += 4 + n;
  }
  *cursor = p;
  if (!existing) *out = image;
  return 0;
}

// Works in two modes. Pictures are chained one after another until a cube appears; from then on
// each picture record is read as the cube's next face.
xkImage* xk_ImageMap_Parse(const uint8_t* bytes, size_t size, const char* name) {
  const uint8_t* cursor = bytes;
  const uint8_t* end = bytes + size;
  xkImage* root = nullptr;
  xkImage* last = nullptr;
  xkImage* cube = nullptr;
  int faces = 0;
  auto fail = [&](int code) -> xkImage* {
    // Releasing the root destroys every image chained so far; before the first picture it is null
    // and the call does nothing.
    xk_Image_Release(root);
    xk_SetLastError(code);
    return nullptr;
  };
  // Fewer than 8 bytes cannot hold a tag, so such a tail ends the parse without an error, as does
  // a missing end record.
  while (end - cursor >= 8) {
    if (strncasecmp(reinterpret_cast<const char*>(cursor), "IMAGEEND", 8) == 0) break;
    if (strncasecmp(reinterpret_cast<const char*>(cursor), "IMAGEMAP", 8) == 0) {
      if (cube) {
        // The cube's own record was face 0, so five more are taken and a sixth ends the parse.
        if (++faces > 5) break;
        xkImage* none = nullptr;
        const uint8_t* before = cursor;
        if (xk_ImageMap_ReadImage(&cursor, end, cube, name, faces, &none)) {
          // A face that fails is ignored; a record that cannot be passed over ends the parse.
          Header h{};
          const uint8_t* p = before;
          if (ReadHeader(&p, end, "IMAGEMAP", &h) || h.size > size_t(end - p)) return fail(ERR_WRONG_SIZE);
          cursor = p + h.size;
        }
        continue;
      }
      xkImage* image = nullptr;
      if (int r = xk_ImageMap_ReadImage(&cursor, end, nullptr, name, 0, &image)) return fail(r);
      Append(&root, &last, image);
      if (image->kind == XK_IMAGE_KIND_CUBE) cube = image;
      continue;
    }
    if (strncasecmp(reinterpret_cast<const char*>(cursor), "IMG_NAME", 8) == 0) {
      Header h{};
      if (int r = ReadHeader(&cursor, end, "IMG_NAME", &h)) return fail(r);
      if (h.size > size_t(end - cursor)) return fail(ERR_WRONG_SIZE);
      cursor += h.size;
      continue;
    }
    return fail(ERR_OUTDATED_VERSION);
  }
  // Reached without a picture, for example when the file is empty or holds name records only.
  if (!root) xk_SetLastError(ERR_NOT_FOUND);
  // A cube may stand behind earlier pictures in the chain. Returning it is enough to own them all,
  // since its references count at the root.
  return cube ? cube : root;
}

xkImage* xk_ImageMap_Load(const char* name) {
  if (!name) return nullptr;
  // "wall" becomes "wall.img" for the file only; the images get the name as it was passed in.
  const std::string path = std::strstr(name, ".img") || std::strstr(name, ".IMG") ? name : std::string(name) + ".img";
  int length = 0;
  uint8_t* bytes = xk_File_LoadWhole(path.c_str(), &length);
  if (!bytes) return nullptr;
  xkImage* image = length > 0 ? xk_ImageMap_Parse(bytes, size_t(length), name) : nullptr;
  xk_File_FreeWhole(bytes);
  // Set after parsing and with release order, so a thread that reads the flag with acquire order
  // also sees the finished image.
  if (image) image->stateFlags.fetch_or(XK_IMAGE_STATE_LOADED, std::memory_order_release);
  return image;
}
