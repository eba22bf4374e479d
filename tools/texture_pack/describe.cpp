// Texture descriptions: small text files in content/textures that say how to make a texture
// (from a PNG beside them or a procedural pattern) and which files to write.
//
//   size W H                       picture size (procedural patterns)
//   png FILE                       the picture from a PNG next to the description
//   checker CELL ARGB ARGB         two-colour checks of CELL pixels
//   gradient ARGB ARGB             top-to-bottom blend
//   radial ARGB ARGB               centre-to-rim blend (the second colour beyond the inscribed circle)
//   noise SEED ARGB ARGB           value noise between two colours (four octaves)
//   tdx FILE FORMAT [jpeg] [keep]  a texture file in a stored format (A8R8G8B8, X8R8G8B8, R5G6B5,
//                                  X1R5G5B5, A1R5G5B5, A4R4G4B4, A8, L8, A8L8, P8, DXT1, DXT3, DXT5)
//   img FILE KIND CODING           an image map record (CODING none, rle, tree or predictive)
//   map FILE                       a board drawn from its map source over the picture (after size)
//   continents FILE FORMAT         a texture file a continent of the map source, named by the
//                                  continent's name: its countries alone over the picture so far
//   fill ARGB                      the whole picture one colour (00000000: transparent)
//   outline NAME X Y X Y ... [/ X Y ...]
//                                  names a shape: contours of points around the origin (-1 to 1,
//                                  y down), filled by the even-odd rule (an inner contour is a hole)
//   regular NAME SIDES [TURN]      names a regular polygon on the unit circle, a corner up, turned
//                                  clockwise by TURN degrees
//   draw NAME ARGB CX CY SX [SY]   the shape over the picture, anti-aliased, its origin at (CX, CY)
//                                  and its unit SX of the width and SY of the height (SY left out:
//                                  as many pixels as SX)
//   text FONT PIXELS ARGB CX CY WORDS...
//                                  a line of UTF-8 text in a TrueType font of the font folder
//                                  (texture_pack --fonts) at a pixel height, centred at (CX, CY),
//                                  fractions of the picture
// Files are written below the output folder; a name may hold folders (made as needed) but may not
// climb out of it.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "tools/common/replace_file.h"
#include "tools/map_builder/map_source.h"
#include "tools/texture_pack/texture_write.h"

namespace XK::TexturePack {
namespace {

uint32_t Blend(uint32_t a, uint32_t b, float t) {
  uint32_t out = 0;
  for (int k = 0; k < 32; k += 8) {
    const float c = float(a >> k & 255) * (1 - t) + float(b >> k & 255) * t;
    out |= uint32_t(std::lround(c)) << k;
  }
  return out;
}

float Lattice(uint32_t seed, int x, int y) {
  uint32_t h = seed ^ uint32_t(x) * 0x9E3779B1u ^ uint32_t(y) * 0x85EBCA77u;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  return float(h & 0xFFFF) / 65535.0f;
}

float Noise(uint32_t seed, float x, float y) {
  const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
  const float fx = x - float(x0), fy = y - float(y0);
  const float a = Lattice(seed, x0, y0), b = Lattice(seed, x0 + 1, y0);
  const float c = Lattice(seed, x0, y0 + 1), d = Lattice(seed, x0 + 1, y0 + 1);
  return (a * (1 - fx) + b * fx) * (1 - fy) + (c * (1 - fx) + d * fx) * fy;
}

const std::map<std::string, GpuFormat> kFormats = {
    {"A8R8G8B8", GpuFormat::A8R8G8B8}, {"X8R8G8B8", GpuFormat::X8R8G8B8}, {"R5G6B5", GpuFormat::R5G6B5},
    {"X1R5G5B5", GpuFormat::X1R5G5B5}, {"A1R5G5B5", GpuFormat::A1R5G5B5}, {"A4R4G4B4", GpuFormat::A4R4G4B4},
    {"A8", GpuFormat::A8},             {"L8", GpuFormat::L8},             {"A8L8", GpuFormat::A8L8},
    {"P8", GpuFormat::P8},             {"DXT1", GpuFormat::DXT1},         {"DXT3", GpuFormat::DXT3},
    {"DXT5", GpuFormat::DXT5}};

// A file name below the output folder: relative, without "..".
bool BelowOutput(const std::string& file) {
  const std::filesystem::path path(file);
  if (path.empty() || path.is_absolute()) return false;
  for (const std::filesystem::path& part : path)
    if (part == "..") return false;
  return true;
}

bool Write(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error) {
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
  if (bytes.empty() || !xk_Tool_ReplaceFile(path.c_str(), {reinterpret_cast<const char*>(bytes.data()), bytes.size()})) {
    *error = path + ": could not be written";
    return false;
  }
  return true;
}

}  // namespace

int PackDescription(const std::string& descriptionPath, const std::string& outDir, std::string* error,
                    const std::string& fontFolder) {
  std::ifstream in(descriptionPath);
  if (!in) {
    *error = descriptionPath + ": cannot be read";
    return 1;
  }
  const std::string folder = descriptionPath.substr(0, descriptionPath.find_last_of('/') + 1);
  Picture picture;
  std::map<std::string, Outline> outlines;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    std::istringstream words(line);
    std::string verb;
    if (!(words >> verb) || verb[0] == '#') continue;
    const std::string where = descriptionPath + ":" + std::to_string(number) + ": ";
    auto bad = [&](const std::string& what) {
      *error = where + what;
      return 1;
    };
    uint32_t a = 0, b = 0;
    if (verb == "size") {
      if (!(words >> picture.width >> picture.height) || !picture.width || !picture.height || picture.width > 16384 ||
          picture.height > 16384)
        return bad("size W H (1 to 16384)");
      picture.argb.assign(size_t(picture.width) * picture.height, 0xFF000000u);
    } else if (verb == "png") {
      std::string file;
      if (!(words >> file) || !ReadPng(folder + file, &picture, error)) return 1;
    } else if (verb == "checker" || verb == "gradient" || verb == "radial" || verb == "noise") {
      uint32_t parameter = 0;
      if (verb != "gradient" && verb != "radial" && !(words >> parameter)) return bad(verb + ": missing number");
      if (!(words >> std::hex >> a >> b >> std::dec) || picture.argb.empty()) return bad(verb + ": two ARGB colours after size");
      for (uint32_t y = 0; y < picture.height; ++y)
        for (uint32_t x = 0; x < picture.width; ++x) {
          float t = 0;
          if (verb == "checker") t = ((x / std::max(parameter, 1u)) + (y / std::max(parameter, 1u))) & 1 ? 1.0f : 0.0f;
          else if (verb == "gradient") t = float(y) / float(std::max(picture.height - 1, 1u));
          else if (verb == "radial") {
            // From the first colour at the centre to the second at the inscribed circle and beyond.
            const float dx = (float(x) + 0.5f) / float(picture.width) * 2.0f - 1.0f;
            const float dy = (float(y) + 0.5f) / float(picture.height) * 2.0f - 1.0f;
            t = std::sqrt(dx * dx + dy * dy);
          }
          else
            for (int octave = 0; octave < 4; ++octave) {
              const float scale = float(8 << octave) / float(picture.width);
              t += Noise(parameter + uint32_t(octave), float(x) * scale, float(y) * scale) / float(2 << octave);
            }
          picture.argb[size_t(y) * picture.width + x] = Blend(a, b, std::min(t, 1.0f));
        }
    } else if (verb == "map") {
      std::string file;
      if (!(words >> file)) return bad("map FILE");
      if (!DrawMapSource(folder + file, &picture, error)) return 1;
    } else if (verb == "continents") {
      // One picture a continent, each its countries alone over the picture drawn so far, written
      // under the continent's name.
      std::string file, format;
      if (!(words >> file >> format) || !kFormats.count(format)) return bad("continents FILE FORMAT");
      MapSource::Map map;
      if (!ReadMapSource(folder + file, &map, error)) return 1;
      TdxOptions options;
      options.format = kFormats.at(format);
      for (size_t continent = 0; continent < map.continents.size(); ++continent) {
        Picture alone = picture;
        if (!DrawMap(map, int(continent), &alone, error)) return bad(file + ": " + *error);
        const std::string name = map.continents[continent].nameId + ".tdx";
        if (!BelowOutput(name)) return bad("continents: " + name + " is not below the output folder");
        if (!Write(outDir + "/" + name, WriteTdx({alone}, options), error)) return 1;
      }
    } else if (verb == "fill") {
      if (!(words >> std::hex >> a >> std::dec) || picture.argb.empty()) return bad("fill: an ARGB colour after size");
      std::fill(picture.argb.begin(), picture.argb.end(), a);
    } else if (verb == "outline") {
      std::string name, word;
      Outline outline;
      outline.contours.emplace_back();
      if (!(words >> name)) return bad("outline NAME X Y ...");
      while (words >> word) {
        if (word == "/") {
          outline.contours.emplace_back();
          continue;
        }
        OutlinePoint point{};
        try {
          point.x = std::stof(word);
        } catch (const std::exception&) {
          return bad("outline: " + word + " is not a number");
        }
        if (!(words >> point.y)) return bad("outline: a point without its y");
        outline.contours.back().push_back(point);
      }
      for (const std::vector<OutlinePoint>& contour : outline.contours)
        if (contour.size() < 3) return bad("outline: a contour of fewer than three points");
      outlines[name] = outline;
    } else if (verb == "regular") {
      std::string name;
      int sides = 0;
      float turn = 0;
      if (!(words >> name >> sides) || sides < 3 || sides > 256) return bad("regular NAME SIDES (3 to 256) [TURN]");
      words >> turn;
      outlines[name] = RegularOutline(sides, turn);
    } else if (verb == "draw") {
      std::string name;
      float cx = 0, cy = 0, sx = 0, sy = 0;
      if (!(words >> name >> std::hex >> a >> std::dec >> cx >> cy >> sx) || sx <= 0) return bad("draw NAME ARGB CX CY SX [SY]");
      if (!outlines.count(name)) return bad("draw: no shape named " + name);
      if (picture.argb.empty()) return bad("no picture yet");
      if (!(words >> sy)) sy = sx * float(picture.width) / float(picture.height);
      DrawOutline(outlines.at(name), a, cx, cy, sx, sy, &picture);
    } else if (verb == "text") {
      std::string font, lineText;
      int pixels = 0;
      float cx = 0, cy = 0;
      if (!(words >> font >> pixels >> std::hex >> a >> std::dec >> cx >> cy) || pixels < 4 || pixels > 512)
        return bad("text FONT PIXELS (4 to 512) ARGB CX CY WORDS...");
      std::getline(words >> std::ws, lineText);
      if (lineText.empty()) return bad("text: no words");
      if (fontFolder.empty()) return bad("text: no font folder (--fonts)");
      if (font.find('/') != std::string::npos || font.find("..") != std::string::npos) return bad("text: " + font + " is not a font file name");
      if (picture.argb.empty()) return bad("no picture yet");
      if (!DrawText(fontFolder + "/" + font, pixels, a, cx, cy, lineText, &picture, error)) return bad(*error);
    } else if (verb == "tdx") {
      std::string file, format, option;
      if (!(words >> file >> format) || !kFormats.count(format)) return bad("tdx FILE FORMAT");
      if (!BelowOutput(file)) return bad("tdx: " + file + " is not below the output folder");
      TdxOptions options;
      options.format = kFormats.at(format);
      while (words >> option) {
        if (option == "jpeg") options.jpeg = true;
        else if (option == "keep") options.flagsA |= 0x40 | 0x80;
        else return bad("unknown option " + option);
      }
      if (picture.argb.empty()) return bad("no picture yet");
      if (!Write(outDir + "/" + file, WriteTdx({picture}, options), error)) return 1;
    } else if (verb == "img") {
      std::string file, coding;
      int kind = 0;
      if (!(words >> file >> kind >> coding)) return bad("img FILE KIND CODING");
      if (!BelowOutput(file)) return bad("img: " + file + " is not below the output folder");
      ImgRecord record;
      record.picture = picture;
      record.kind = uint8_t(kind);
      if (coding != "none") {
        record.flags |= 0x02;
        record.coding = coding == "rle" ? 0 : coding == "tree" ? 1 : coding == "predictive" ? 2 : 9;
        if (record.coding == 9) return bad("coding none, rle, tree or predictive");
      }
      if (picture.argb.empty()) return bad("no picture yet");
      if (!Write(outDir + "/" + file, WriteImg({record}), error)) return 1;
    } else {
      return bad("unknown line " + verb);
    }
  }
  return 0;
}

}  // namespace XK::TexturePack
