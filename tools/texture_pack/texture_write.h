#pragma once
// Writers of the engine's texture files (.tdx) and image maps (.img), the sources they are made
// from (PNG files or procedural descriptions), and the texture packer's entry.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gpu/gpu_types.h"

namespace MapSource {
struct Map;
}

namespace XK::TexturePack {

// Little-endian fields, as both file formats store them.
inline void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
inline void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// A picture as A8R8G8B8 words, rows top first.
struct Picture {
  uint32_t width = 0, height = 0;
  std::vector<uint32_t> argb;
};

struct TdxOptions {
  GpuFormat format = GpuFormat::A8R8G8B8;  // stored format (P8 takes a palette of the colours)
  uint8_t flagsA = 0;                      // alpha, keep-uncompressed and high-colour bits
  uint8_t flagsB = 0;                      // keep-full-size and single-level bits
  bool mips = true;                        // a full chain; else one level
  bool jpeg = false;                       // a JPEG payload (format X8R8G8B8, or L8 for grey)
  int quality = 90;
  std::vector<uint8_t> extra;              // the extra block
};

// A texture file of one picture, or of six cube faces. Empty on a picture the format cannot take.
std::vector<uint8_t> WriteTdx(const std::vector<Picture>& faces, const TdxOptions& options);

struct ImgRecord {
  Picture picture;
  uint8_t kind = 1;         // pixel kind 0-6 or 9
  uint8_t flags = 0;        // low header flags (compressed, one-bit alpha, cube, data block ...)
  uint8_t coding = 0;       // with the compressed flag: 0 run-length, 1 tree, 2 predictive
  uint16_t version = 0x0101;
  uint32_t userValue = 0;
  std::vector<uint8_t> dataBlock;
};

// An image map of the records, ending with IMAGEEND.
std::vector<uint8_t> WriteImg(const std::vector<ImgRecord>& records);

// Encoders of the image map codings (inverse of the engine's decoders).
std::vector<uint8_t> EncodeRle(const uint8_t* items, size_t count, size_t itemBytes);
std::vector<uint8_t> EncodeTree(const uint8_t* bytes, size_t count);
std::vector<uint8_t> EncodePredictive(const uint8_t* bytes, size_t count, size_t rowLength);

// Reads a PNG file; false with a message on failure.
bool ReadPng(const std::string& path, Picture* out, std::string* error);

// Draws a board's countries from its map source (tools/map_builder) over the picture, the grid
// scaled to fit; false with a message when the source cannot be read or parsed.
bool DrawMapSource(const std::string& path, Picture* picture, std::string* error);
// The parts of the above: a map source read and parsed (false with a message naming the file),
// and its countries drawn over the picture: all of them, or with `continent` from 0 only that
// continent's, the box round its cells scaled to fit (false when there is nothing to draw).
bool ReadMapSource(const std::string& path, MapSource::Map* map, std::string* error);
bool DrawMap(const MapSource::Map& map, int continent, Picture* picture, std::string* error);

// An outline for the shape verbs: contours of points around the origin (from -1 to 1, y down),
// filled by the even-odd rule (a contour inside another is a hole).
struct OutlinePoint {
  float x, y;
};
struct Outline {
  std::vector<std::vector<OutlinePoint>> contours;
};

// A regular polygon of `sides` corners on the unit circle, the first straight up, turned
// clockwise by `turnDegrees`.
Outline RegularOutline(int sides, float turnDegrees);

// Fills the outline over the picture, anti-aliased (4 x 4 samples a pixel), with its origin at
// (centreX, centreY) and its unit `sizeX` wide and `sizeY` high, all fractions of the picture's
// width and height.
void DrawOutline(const Outline& outline, uint32_t argb, float centreX, float centreY, float sizeX, float sizeY,
                 Picture* picture);

// `colour` over `below` with the given cover (0 to 1), straight alpha.
uint32_t CoverOver(uint32_t below, uint32_t colour, float cover);

// Draws one line of UTF-8 text over the picture in a TrueType font at a pixel height, its box's
// middle at (centreX, centreY), fractions of the picture's width and height; false with a
// message when the font cannot be opened or lacks a character, or the text is not UTF-8.
bool DrawText(const std::string& fontPath, int pixelSize, uint32_t argb, float centreX, float centreY,
              const std::string& text, Picture* picture, std::string* error);

// Runs one texture description file (see content/textures): writes its outputs into outDir.
// 0, or 1 with a message.
// `fontFolder`: where the fonts the text verb names are found ("": the verb is refused).
int PackDescription(const std::string& descriptionPath, const std::string& outDir, std::string* error,
                    const std::string& fontFolder = "");

}  // namespace XK::TexturePack
