/*
 * Turns lump trees into scene file bytes by way of a description tree. Describing copies each lump
 * and its saved object data into nodes; writing then checks the names of the whole tree and emits
 * the nodes depth first, parent before children. Callers can also build the nodes themselves and
 * write them directly. The old table format takes a separate path with flat records and no name
 * check.
 */
#include "engine/scene/writer/scene_writer.h"

#include "engine/foundation/core/error.h"
#include "engine/scene/lump.h"
#include "engine/scene/lump_object.h"
#include "engine/scene/scene_file.h"

namespace XK {
namespace {

constexpr size_t kShortName = 16;

bool NamesFit(const SceneNode& node, int version) {
  // Short names sit in a 16-byte field with one byte kept free, so 15 characters fit and 16 are
  // refused. The whole tree is checked before the header goes out, which is why a refusal leaves
  // the stream untouched.
  const size_t limit = version < XK_SCENE_LONG_NAMES ? kShortName - 1 : size_t(XK_SCENE_MAX_NAME);
  if (node.hasName && node.name.size() > limit) {
    return false;
  }
  for (const SceneNode& child : node.children) {
    if (!NamesFit(child, version)) {
      return false;
    }
  }
  return true;
}

void WriteRecord(const SceneNode& node, int version, SaveStream* out) {
  if (version < XK_SCENE_LONG_NAMES) {
    out->WriteFixedText(node.hasName ? node.name : std::string(), kShortName);
  } else if (node.hasName) {
    out->WriteLengthText(node.name);
  } else {
    out->WriteI32(0);
  }
  for (uint8_t code : node.flagCodes) {
    out->WriteU8(code);
  }
  // The 0 ends the flag codes, so a 0 among them would end the list early; the tail tags below
  // follow the same rule.
  out->WriteU8(0);
  out->WriteU32(node.sceneValue);
  out->WriteM34(node.matrix);
  out->WriteU32(node.saveType);
  // No length is written for the object data, so its size must follow from the save type and the
  // data itself.
  out->WriteBytes(node.objectData.data(), node.objectData.size());
  out->WriteU32(uint32_t(node.children.size()));
  for (const SceneNode& child : node.children) {
    WriteRecord(child, version, out);
  }
  for (const SceneTailItem& item : node.tail) {
    out->WriteI32(item.tag);
    out->WriteBytes(item.payload.data(), item.payload.size());
  }
  out->WriteI32(0);
}

// Codes come out in table order, and flags without a row are dropped: USER1 with MIRRORED gives 2,
// 7.
void FlagCodes(uint32_t flags, std::vector<uint8_t>* codes) {
  static constexpr struct {
    uint32_t flag;
    uint8_t code;
  } kCodes[] = {
      {XK_LUMP_FLAG_NO_BOUNDS, 1}, {XK_LUMP_FLAG_USER1, 2},    {XK_LUMP_FLAG_USER2, 3},
      {XK_LUMP_FLAG_USER3, 4},     {XK_LUMP_FLAG_USER4, 5},    {XK_LUMP_FLAG_USER5, 6},
      {XK_LUMP_FLAG_MIRRORED, 7},  {XK_LUMP_FLAG_BILLBOARD, 8}, {XK_LUMP_FLAG_WORLD_SPACE, 12},
  };
  for (const auto& c : kCodes) {
    if (flags & c.flag) {
      codes->push_back(c.code);
    }
  }
}

} // namespace

int xk_SceneWriter_Write(const SceneNode& root, int version, SaveStream* out) {
  if (!NamesFit(root, version)) {
    return ERR_INVALID_PARAMETER;
  }
  out->WriteU16(XK_SCENE_MAGIC);
  out->WriteU16(uint16_t(version));
  WriteRecord(root, version, out);
  return 0;
}

int xk_SceneWriter_Describe(const Lump* lump, SceneNode* out) {
  // A light lump without light is what a "CAML" record reads as.
  const bool emptyLight = lump->type == XK_LUMP_TYPE_LIGHT && !lump->object;
  const uint32_t saveType = emptyLight ? xk_SaveType("CAML") : xk_LumpType_SaveTypeFor(lump->type);
  const bool needsObject = lump->type != XK_LUMP_TYPE_NULL && !emptyLight;
  if (saveType == 0 || (needsObject && !lump->object)) {
    return ERR_UNSUPPORTED;
  }
  *out = SceneNode{};
  out->hasName = lump->name != nullptr;
  out->name = lump->name ? lump->name : "";
  FlagCodes(lump->flags, &out->flagCodes);
  out->sceneValue = lump->sceneValue;
  out->matrix = lump->local;
  out->saveType = saveType;
  if (lump->object && needsObject) {
    SaveStream data;
    lump->object->Save(&data);
    out->objectData = data.Bytes();
  }
  for (const Lump* child = lump->firstChild; child; child = child->nextSibling) {
    out->children.emplace_back();
    // The reference to the new child stays valid during the recursion, because this vector grows
    // again only after the call returns. A failing child leaves the description partly filled.
    if (int result = xk_SceneWriter_Describe(child, &out->children.back())) {
      return result;
    }
  }
  if (lump->sortBias != 0.0f) {
    SaveStream bias;
    bias.WriteF32(lump->sortBias);
    out->tail.push_back({3, bias.Bytes()});
  }
  return 0;
}

int xk_SceneWriter_SaveLumps(const Lump* root, SaveStream* out) {
  SceneNode description;
  if (int result = xk_SceneWriter_Describe(root, &description)) {
    return result;
  }
  return xk_SceneWriter_Write(description, XK_SCENE_WRITE_VERSION, out);
}

// The count has 16 bits, so a table holds at most 65535 records. Version 0x205, for example, gets
// the tail flag but no scene values.
void xk_SceneWriter_WriteOld(const std::vector<OldSceneRecord>& records, int version, SaveStream* out) {
  out->WriteU16(XK_SCENE_MAGIC);
  out->WriteU16(uint16_t(version));
  out->WriteU32(0);
  out->WriteU16(uint16_t(records.size()));
  for (const OldSceneRecord& r : records) {
    out->WriteFixedText(r.name, 32);
    out->WriteFixedText(r.objectName, 32);
    out->WriteU16(r.kind);
    out->WriteU16(uint16_t(r.option));
    out->WriteM34(r.matrix);
    out->WriteU16(r.flagBits);
    out->WriteU16(uint16_t(r.level));
    out->WriteU32(0);
    if (version >= 0x207) {
      out->WriteU32(r.sceneValue);
    }
    out->WriteBytes(r.following.data(), r.following.size());
  }
  if (version >= 0x203) {
    out->WriteU16(0);
  }
}

} // namespace XK
