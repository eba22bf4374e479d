/*
 * Parses the text of a material source into an xkLegacyMaterial record and an output file name.
 * ReadSource cuts the text into lines and hands the keyword and the rest of the line's stream to
 * ReadLine, which fills the record directly or, for a layer, appends one and lets ReadLayer
 * consume the remaining words. The helpers report a bare reason, and ReadSource puts the line
 * number in front. Parsing stops at the first bad line and leaves the record partly filled, so a
 * caller must not use it after false.
 */
#include "tools/material_pack/material_source.h"

#include <fstream>
#include <sstream>
#include <utility>

#include "engine/images/image.h"
#include "engine/physics/substance.h"

namespace XK::MaterialPack {

namespace {

// Words are matched exactly, including case. per_pixel is missing here because its bit belongs to
// flags2; ReadLine handles it separately.
const std::pair<const char*, uint32_t> kFlags[] = {
    {"object_colour", XK_MATFLAG_OBJECT_COLOUR},   {"material_colour", XK_MATFLAG_MATERIAL_COLOUR},
    {"vertex_colour", XK_MATFLAG_VERTEX_COLOUR},   {"lit", XK_MATFLAG_LIT},
    {"specular", XK_MATFLAG_SPECULAR},             {"double_sided", XK_MATFLAG_DOUBLE_SIDED},
    {"force_translucent", XK_MATFLAG_FORCE_TRANSLUCENT}, {"no_sort", XK_MATFLAG_NO_SORT},
    {"alpha_test", XK_MATFLAG_ALPHA_TEST},         {"no_receive_shadows", XK_MATFLAG_NO_RECEIVE_SHADOWS},
    {"no_cast_shadows", XK_MATFLAG_NO_CAST_SHADOWS}, {"no_collision", XK_MATFLAG_NO_COLLISION},
    {"invisible", XK_MATFLAG_INVISIBLE},           {"mipmap", XK_MATFLAG_MIPMAP},
    {"fog", XK_MATFLAG_FOG},                       {"alpha_fog", XK_MATFLAG_ALPHA_FOG},
    {"filtered", XK_MATFLAG_FILTERED},
};

// The value type has to match addressU and addressV, since Find deduces one T from both the table
// and the output pointer.
const std::pair<const char*, int16_t> kAddress[] = {
    {"wrap", 1}, {"mirror", 2}, {"clamp", 3}, {"border", 4}, {"mirror_once", 5}};

// Leaves *out untouched when the word is not in the table.
template <class T, size_t N>
bool Find(const std::pair<const char*, T> (&table)[N], const std::string& word, T* out) {
  for (const auto& [name, value] : table)
    if (word == name) {
      *out = value;
      return true;
    }
  return false;
}

// Reads numbers from the rest of a line; false when fewer are there.
template <class... T>
bool Numbers(std::istringstream& in, T&... values) {
  // Expands to ((in >> a) >> b) and so on; after one failed read the later ones do nothing, so a
  // single test at the end covers them all.
  return static_cast<bool>((in >> ... >> values));
}

bool ReadColour(std::istringstream& in, float* out, int count) {
  for (int i = 0; i < count; ++i)
    if (!(in >> out[i])) return false;
  return true;
}

bool ReadLayer(std::istringstream& in, xkMaterialLayer* layer, std::string* error) {
  std::string texture;
  // The comma operator sets the reason and then yields false, so message and result fit in one
  // return. The same form is used throughout.
  if (!(in >> texture)) return *error = "layer without a texture name (\"-\" for none)", false;
  if (texture != "-") {
    // A record that stands for the texture: the writer stores its name.
    xkImage* image = xk_Image_NewRecord(texture.c_str());
    xk_MaterialLayer_SetImage(image, layer);
    // The image is handed to the layer before this release, and the local pointer is not used
    // afterwards.
    xk_Image_Release(image);
  }
  std::string key;
  // Settings may come in any order, and each takes its own values from the stream. A forgotten
  // value makes the next word fail as a number: "opacity blend 2" is reported as a bad opacity.
  while (in >> key) {
    uint32_t number = 0;
    std::string u, v;
    bool ok = true;
    if (key == "blend") {
      // Read through a uint32_t because extracting into a uint8_t takes a single character: "5"
      // would give 53.
      ok = Numbers(in, number);
      layer->blendMode = static_cast<uint8_t>(number);
    } else if (key == "opacity") {
      ok = Numbers(in, layer->opacity);
    } else if (key == "type") {
      ok = Numbers(in, number);
      layer->type = static_cast<uint8_t>(number);
    } else if (key == "coordset") {
      ok = Numbers(in, number) && number <= 1;
      layer->coordSet = static_cast<uint8_t>(number);
    } else if (key == "address") {
      // Both words are required, even when U and V are addressed alike.
      ok = (in >> u >> v) && Find(kAddress, u, &layer->addressU) && Find(kAddress, v, &layer->addressV);
    } else if (key == "scroll") {
      ok = Numbers(in, layer->scrollU, layer->scrollV);
      // The speeds and the flag are set together; there is no separate word to switch scrolling
      // on.
      layer->layerFlags |= XK_LAYERFLAG_SCROLL;
    } else if (key == "flipbook") {
      uint32_t columns = 0, rows = 0;
      // Both counts must be 1 to 255: zero would describe an empty grid, and 256 would become 0 in
      // the uint8_t fields.
      ok = Numbers(in, layer->flipSpeed, columns, rows) && columns > 0 && rows > 0 && columns < 256 && rows < 256;
      layer->columns = static_cast<uint8_t>(columns);
      layer->rows = static_cast<uint8_t>(rows);
      layer->layerFlags |= XK_LAYERFLAG_FLIP_BY_TIME;
    } else if (key == "vertex_alpha") {
      layer->layerFlags |= XK_LAYERFLAG_VERTEX_ALPHA;
    } else {
      return *error = "unknown layer setting \"" + key + "\"", false;
    }
    if (!ok) return *error = "bad value for layer setting \"" + key + "\"", false;
  }
  return true;
}

bool ReadLine(const std::string& keyword, std::istringstream& in, xkLegacyMaterial* record, std::string* outName,
              std::string* error) {
  if (keyword == "mtl") {
    if (!(in >> *outName)) return *error = "mtl without a file name", false;
    // A plain file name: the output stays in the folder it is packed to.
    const bool plain = outName->find_first_of("/\\") == std::string::npos && *outName != "." && *outName != "..";
    // "." and ".." hold no separator, so they are tested by name; "../X.MTL" is caught by its
    // slash.
    return plain || (*error = "the file name \"" + *outName + "\" must not name a folder", false);
  }
  if (keyword == "flags") {
    std::string name;
    // Bits are only added, so several flags lines build up one set.
    while (in >> name) {
      uint32_t bit = 0;
      if (name == "per_pixel") record->flags2 |= XK_MATFLAG2_PER_PIXEL;
      else if (Find(kFlags, name, &bit)) record->flags |= bit;
      else return *error = "unknown flag \"" + name + "\"", false;
    }
    return true;
  }
  // The right side runs only when reading failed; it stores the reason and makes the result false.
  if (keyword == "diffuse") return ReadColour(in, record->diffuse, 3) || (*error = "diffuse needs R G B", false);
  if (keyword == "emissive") return ReadColour(in, record->emissive, 3) || (*error = "emissive needs R G B", false);
  if (keyword == "specular") return ReadColour(in, record->specular, 4) || (*error = "specular needs R G B A", false);
  if (keyword == "surface") {
    std::string name;
    if (!(in >> name)) return *error = "surface without a name", false;
    record->surfaceType = xk_SurfaceType_FromName(name.c_str());
    return true;
  }
  if (keyword == "layer") {
    // Checked before appending, so the limit is never exceeded. The message spells out the number
    // and must follow the constant.
    if (record->layers.size() >= XK_MTL_MAX_LAYERS) return *error = "at most two layers", false;
    record->layers.emplace_back();
    return ReadLayer(in, &record->layers.back(), error);
  }
  return *error = "unknown keyword \"" + keyword + "\"", false;
}

} // namespace

bool ReadSource(const std::string& text, xkLegacyMaterial* record, std::string* outName, std::string* error) {
  // No keyword changes this value, so each record from a source carries the default.
  record->packedValue = XK_MATERIAL_PACKED_DEFAULT;
  std::istringstream lines(text);
  std::string line;
  // The counter also advances past blank and comment lines, so reported numbers match the text
  // file.
  for (int number = 1; std::getline(lines, line); ++number) {
    // Without a '#', find gives npos and substr keeps the whole line.
    std::istringstream in(line.substr(0, line.find('#')));
    std::string keyword;
    if (!(in >> keyword)) continue;
    std::string reason;
    if (!ReadLine(keyword, in, record, outName, &reason)) {
      *error = "line " + std::to_string(number) + ": " + reason;
      return false;
    }
  }
  // These two checks concern the whole source and so name no line. This one relies on the caller
  // passing an empty outName; if mtl appears twice, the later name wins.
  if (outName->empty()) return *error = "no \"mtl\" line names the file to write", false;
  if (record->layers.empty()) return *error = "no layer", false;
  return true;
}

} // namespace XK::MaterialPack
