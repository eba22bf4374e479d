#pragma once
// Writing scene files (".CNT"). The engine itself only reads them; the content tools build the
// shipped scenes with this library, and tests write fixtures and check round trips with it.
//
// A scene is written from a description tree (SceneNode) that says exactly which bytes each record
// holds: flag codes, the object's record data, tail items. A lump tree is turned into such a
// description first, with each object's own Save operation giving its record data.
// Pure functions of their inputs; any thread.

#include "engine/maths/types.h"
#include "engine/scene/save_stream.h"

#include <cstdint>
#include <string>
#include <vector>

namespace XK {

class Lump;

inline constexpr int XK_SCENE_WRITE_VERSION = 0x400;

struct SceneTailItem {
  int32_t tag;                  // 1 collision, 3 sort bias, -1 application data, others as given
  std::vector<uint8_t> payload; // written as is after the tag (for -1 include the u32 size)
};

struct SceneNode {
  bool hasName = false;
  std::string name;
  std::vector<uint8_t> flagCodes; // 1 to 12, written in order before the 0 byte
  uint32_t sceneValue = 0;
  xkM34 matrix{{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0}};
  uint32_t saveType = 0;          // xk_SaveType("NULL") and so on
  std::vector<uint8_t> objectData;
  std::vector<SceneNode> children;
  std::vector<SceneTailItem> tail; // the end tag 0 is added by the writer
};

// Header and root record. Versions below 0x400 write 16-byte names (at most 15 characters).
// 0, or ERR_INVALID_PARAMETER for a name the version cannot hold (the stream is then unchanged).
int xk_SceneWriter_Write(const SceneNode& root, int version, SaveStream* out);

// The description of a lump tree: names, flag codes from the lump flags, scene values, matrices,
// each object's Save data, the sort bias. 0, or ERR_UNSUPPORTED for a lump type that has no save
// type or an object-less lump whose save type needs one (cameras, lights without a light).
int xk_SceneWriter_Describe(const Lump* root, SceneNode* out);
// Describe, then Write at the current version.
int xk_SceneWriter_SaveLumps(const Lump* root, SaveStream* out);

// One record of the old table format (versions below 0x300).
struct OldSceneRecord {
  std::string name;       // at most 31 characters
  std::string objectName; // at most 31 characters
  uint16_t kind = 0;
  int16_t option = 0;
  xkM34 matrix{{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0}};
  uint16_t flagBits = 0;
  int16_t level = 0;
  uint32_t sceneValue = 0;        // written from version 0x207 on
  std::vector<uint8_t> following; // bytes after the record: light extension, spline record, ...
};
// Header, table and, from version 0x203 on, the tail flag 0 (no collision geometry).
void xk_SceneWriter_WriteOld(const std::vector<OldSceneRecord>& records, int version, SaveStream* out);

} // namespace XK
