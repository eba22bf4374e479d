#pragma once
// Image map files (.img): one or more pictures in the engine's own pixel kinds and codings, made
// into CPU-writable images (the loader by name then uploads them).
//
// Records start with an 8-byte tag: "IMAGEMAP" (a picture: 24-byte header, or 28 bytes with the
// user value from version 0x0101; palette for kinds 3 and 4; S payload bytes; with flag 0x10 a
// data block), "IMG_NAME" (a name record, passed over) and "IMAGEEND". The second and later
// pictures follow the first as a chain named "P #1", "P #2", ... sharing its reference count; a
// cube image takes the following records as its faces 1-5.
//
// Runs on the loading thread that asked for the image.

#include <cstddef>
#include <cstdint>

struct xkImage;

// Low header flags.
enum : uint8_t {
  XK_IMG_KEEP_UNCOMPRESSED = 0x01,
  XK_IMG_COMPRESSED = 0x02,
  XK_IMG_ONE_BIT_ALPHA = 0x04,
  XK_IMG_HIGH_COLOUR = 0x08,
  XK_IMG_DATA_BLOCK = 0x10,
  XK_IMG_KEEP_FULL_SIZE = 0x20,
  XK_IMG_SINGLE_LEVEL = 0x40,
  XK_IMG_CUBE = 0x80,
};

// Codings (bits 0-2 of the high flags byte).
enum : uint8_t { XK_IMG_CODING_RLE = 0, XK_IMG_CODING_TREE = 1, XK_IMG_CODING_PREDICTIVE = 2 };

// Loads "<name>.img" (or the name as given when it contains ".img"): the chain's first image with
// its loaded flag, or null.
xkImage* xk_ImageMap_Load(const char* name);
// Parses a whole file: the first image (or the cube image), or null with the error set. A failed
// parse leaves no image behind.
xkImage* xk_ImageMap_Parse(const uint8_t* bytes, size_t size, const char* name);
// Reads one IMAGEMAP record at *cursor (advanced past it) into a new image (existing null) or
// into face `face` of an existing cube image. 0 or an error code; *out gets a new image.
int xk_ImageMap_ReadImage(const uint8_t** cursor, const uint8_t* end, xkImage* existing, const char* name, int face,
                          xkImage** out);
