// The light records of scene files: the current "LITg" record and the old 16-byte records.

#include "engine/foundation/bits/bit_pack.h"
#include "engine/foundation/core/error.h"
#include "engine/scene/light.h"
#include "engine/scene/lump.h"
#include "engine/scene/save_stream.h"
#include "engine/scene/shadow_quality.h"

#include <algorithm>
#include <string_view>

namespace XK {
namespace {

// Converts lights to and from the records of a scene file. xk_Light_ReadForLump picks a reader by
// the lump's type; both readers take their fields in a fixed order from the cursor in the read
// state, and create the Light only after the range and overrun checks have passed. Bad data goes
// through Fail, which sets the state's error and yields null. xk_Light_Write emits fields in the
// order xk_Light_Read consumes them, so a change to one side needs the same change in the other,
// and a new field also needs a version test in the reader.
constexpr uint32_t kRecordVersion = 2;
// More shadow maps than this are not a light any file of ours describes.
constexpr uint32_t kMaxShadowMaps = 64;
constexpr size_t kMaxImageName = 255;

float ReadF32(MemReader* cursor) { return xk_Mem_ReadFloat(cursor); }
// Keeps the bit pattern of the signed read: a stored -1 becomes 0xFFFFFFFF, so a single
// upper-limit test also rejects negative counts and lengths.
uint32_t ReadU32(MemReader* cursor) { return uint32_t(xk_Mem_ReadInt(cursor)); }

// Requires at to be no further than end; a negative difference would turn into a huge size, so the
// caller tests overrun first.
size_t BytesLeft(const MemReader* cursor) { return size_t(cursor->end - cursor->at); }

// Leaves the cursor where reading stopped; the null result lets a reader fail in one return
// statement.
LumpObject* Fail(SceneReadState& state) {
  state.error = ERR_BAD_DATA;
  return nullptr;
}

// The image name the writer stores: the part after the last backslash, else after the last slash.
std::string_view StoredImageName(std::string_view name) {
  // A backslash wins even when a slash follows it: "a\b/c.png" is stored as "b/c.png", while
  // "a/b/c.png" is stored as "c.png".
  size_t cut = name.rfind('\\');
  if (cut == std::string_view::npos) {
    cut = name.rfind('/');
  }
  return cut == std::string_view::npos ? name : name.substr(cut + 1);
}

} // namespace

LumpObject* xk_Light_Read(SceneReadState& state, Lump* lump) {
  MemReader* cursor = state.cursor;
  const uint32_t version = ReadU32(cursor);
  const int32_t kind = xk_Mem_ReadInt(cursor);
  if (cursor->overrun || kind < XK_LIGHT_POINT || kind > XK_LIGHT_AMBIENT) {
    // The record has no length: nothing after an unknown kind can be found again.
    return Fail(state);
  }
  FloatColour colour;
  for (float* value : {&colour.red, &colour.green, &colour.blue, &colour.alpha}) {
    *value = ReadF32(cursor);
  }
  const float range = ReadF32(cursor);
  const float inner = ReadF32(cursor);
  const float outer = ReadF32(cursor);
  const float nearZ = ReadF32(cursor);
  // Runtime bits are dropped here as well as in the writer, so a record that contains them cannot
  // switch them on.
  const uint32_t shadowFlags = ReadU32(cursor) & ~XK_SHADOW_RUNTIME;
  const uint32_t mapWidth = ReadU32(cursor);
  const uint32_t mapHeight = ReadU32(cursor);
  const float boxWidth = ReadF32(cursor);
  const float boxHeight = ReadF32(cursor);
  const float depthBias = ReadF32(cursor);
  const float shadowStrength = ReadF32(cursor);
  // Records before version 2 have neither a map count nor split values; these defaults stand in
  // for them.
  uint32_t mapCount = 1;
  float split[3] = {0.5f, 0.1f, 2000.0f};
  // These four words sit in the middle of the record, so a wrong version decision would shift
  // every field after them.
  if (version >= 2) {
    mapCount = ReadU32(cursor);
    for (float& value : split) {
      value = ReadF32(cursor);
    }
  }
  const uint32_t useBlend = ReadU32(cursor);
  const uint32_t blendColour = ReadU32(cursor);
  float params[4];
  for (float& value : params) {
    value = ReadF32(cursor);
  }
  const uint32_t nameLength = ReadU32(cursor);
  // One test covers all reads since the kind, which relies on overrun staying set. The name limit
  // must come before the padding sum: a length of 0xFFFFFFFF plus 1 byte of padding would wrap to
  // 0 and pass the BytesLeft test. The padding rounds up to a multiple of four: length 5 gives (0
  // - 5) & 3 = 3, so 8 bytes; length 8 gives 0.
  if (cursor->overrun || mapCount > kMaxShadowMaps || nameLength > kMaxImageName ||
      nameLength + ((0 - nameLength) & 3) > BytesLeft(cursor)) {
    return Fail(state);
  }
  std::string imageName(reinterpret_cast<const char*>(cursor->at), nameLength);
  // Skips the padding along with the name, so the cursor ends on the first byte after the record.
  cursor->at += nameLength + ((0 - nameLength) & 3);

  Light* light = xk_Light_Create(nullptr, colour, lump, kind, range, inner, outer, nearZ, shadowFlags, nullptr,
                                 xk_Shadow_QualityMapSize(mapWidth), xk_Shadow_QualityMapSize(mapHeight), depthBias,
                                 boxWidth, boxHeight);
  light->shadowStrength = shadowStrength;
  light->splitBlend = split[0];
  light->splitNear = split[1];
  light->splitFar = split[2];
  // A count of 0 is accepted too, since only the upper limit was checked.
  if (mapCount != light->shadowMaps.size()) {
    Light::SetNumShadowMaps(light, int(mapCount));
  }
  xk_Light_SetBlend(light, blendColour, useBlend != 0);
  // The record holds four values, while the writer loops over the whole of light->params, so the
  // two agree only while that array has four elements.
  std::copy(std::begin(params), std::end(params), light->params);
  light->projectedImageName = std::move(imageName);
  return light;
}

// The type is rewritten before anything is read, so the lump stays a light lump even when this
// returns null; that is why the old type comes in as a separate argument. A type outside the old
// light range gives null without setting an error.
LumpObject* xk_Light_ReadOld(SceneReadState& state, Lump* lump, int lumpType) {
  // Indexed by lump type minus XK_LUMP_TYPE_DIRLIGHT, so the order must follow LumpType: type 8
  // gives index 2, a spot light.
  static constexpr int kKinds[] = {XK_LIGHT_DIRECTIONAL, XK_LIGHT_POINT, XK_LIGHT_SPOT, XK_LIGHT_FLARE,
                                   XK_LIGHT_AMBIENT};
  Lump_SetType(lump, XK_LUMP_TYPE_LIGHT);
  if (lumpType < XK_LUMP_TYPE_DIRLIGHT || lumpType > XK_LUMP_TYPE_AMBIENTLIGHT) {
    return nullptr; // "CAML": no old light reader, nothing read
  }
  MemReader* cursor = state.cursor;
  const uint32_t argb = ReadU32(cursor);
  float range = ReadF32(cursor);
  const float inner = ReadF32(cursor);
  const float outer = ReadF32(cursor);
  if (cursor->overrun) {
    return Fail(state);
  }
  const int kind = kKinds[lumpType - XK_LUMP_TYPE_DIRLIGHT];
  // The stored range of a directional light still has to be read to reach the cone fields, but its
  // value is replaced.
  if (kind == XK_LIGHT_DIRECTIONAL) {
    range = 6000.0f;
  }
  FloatColour colour(argb);
  // The top byte of the packed colour is not kept as alpha.
  colour.alpha = 1.0f;
  return xk_Light_Create(nullptr, colour, lump, kind, range, inner, outer, 1.0f, 0, nullptr, 0, 0, 0.0003f, 20.0f,
                         20.0f);
}

LumpObject* xk_Light_ReadForLump(Lump* lump, SceneReadState& state) {
  if (lump->type == XK_LUMP_TYPE_LIGHT) {
    return xk_Light_Read(state, lump);
  }
  return xk_Light_ReadOld(state, lump, lump->type);
}

void xk_Light_Write(const Light* light, SaveStream* out) {
  out->WriteU32(kRecordVersion);
  out->WriteI32(light->kind);
  for (float value : {light->colour.red, light->colour.green, light->colour.blue, light->colour.alpha}) {
    out->WriteF32(value);
  }
  for (float value : {light->range, light->innerCone, light->outerCone, light->nearZ}) {
    out->WriteF32(value);
  }
  out->WriteU32(light->shadowFlags & ~XK_SHADOW_RUNTIME);
  out->WriteU32(light->mapWidth);
  out->WriteU32(light->mapHeight);
  for (float value : {light->boxWidth, light->boxHeight, light->depthBias, light->shadowStrength}) {
    out->WriteF32(value);
  }
  out->WriteU32(uint32_t(light->shadowMaps.size()));
  for (float value : {light->splitBlend, light->splitNear, light->splitFar}) {
    out->WriteF32(value);
  }
  out->WriteU32(light->useBlendColour ? 1 : 0);
  out->WriteU32(light->blendColour);
  for (float value : light->params) {
    out->WriteF32(value);
  }
  // A name is stored only while the projected-texture flag is set; otherwise an empty text takes
  // its place, because the reader expects a length in every record.
  const bool withImage = (light->shadowFlags & XK_SHADOW_PROJECTED_TEXTURE) && !light->projectedImageName.empty();
  out->WriteLengthText(withImage ? StoredImageName(light->projectedImageName) : std::string_view());
}

void Light::Save(SaveStream* writer) { xk_Light_Write(this, writer); }

} // namespace XK
