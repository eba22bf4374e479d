// The old table format (versions below 0x300): fixed-size records with tree levels.

#include "engine/scene/scene_file.h"

#include "engine/foundation/core/colour.h"
#include "engine/foundation/core/error.h"
#include "engine/foundation/log/log.h"
#include "engine/scene/light.h"
#include "engine/scene/lump.h"
#include "engine/scene/progress.h"
#include "engine/scene/scene_file_local.h"
#include "engine/scene/spline.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace XK {
namespace {

// Both hooks are null until set: a model record then fails with ERR_NO_MODEL, and emitters stay
// unbound.
OldSceneHooks g_hooks;
// LOD sub-files load from inside a load; this bounds how deep such files may nest.
int g_nesting = 0;
// LoadLodSubFile returns without loading once four sub-file loads are active, so files that name
// each other cannot recurse without end.
constexpr int kMaxNesting = 4;

// Two 32-byte names, kind and option (4), matrix (48), flag bits and level (4), and one skipped
// int (4) make 124.
constexpr size_t kRecordBytes = 124;
constexpr size_t kRecordBytesWithValue = 128;
// Four skipped bytes, the ARGB colour and three floats.
constexpr size_t kLightExtensionBytes = 20;
constexpr size_t kNameField = 32;
// Size of the parent stack in BuildTree; a table that needs more levels is rejected.
constexpr int kParentStackLevels = 64;

enum OldKind : uint16_t {
  kGroup = 0,
  kModel = 1,
  kSpline = 2,
  kSkinnedModel = 3,
  kLodSwitch = 8,
  kDirectionalLight = 16,
  kPointLight = 17,
  kSpotLight = 18,
  kAmbientLight = 20,
  kEmitter = 91,
  kIgnored = 93,
};

// The decoded form of a record. It is filled field by field, so its layout in memory need not
// match the file.
struct OldRecord {
  char name[kNameField];
  char objectName[kNameField];
  uint16_t kind;
  int16_t option;
  xkM34 matrix;
  uint16_t flagBits;
  int16_t level;
  uint32_t sceneValue;
};

struct Entry {
  Lump* lump = nullptr;
  int recordIndex = 0;
  int level = 0;
  LumpObject* emitter = nullptr; // an emitter to bind, with the name of its lump
  std::string boundName;
};

// Copies 31 bytes and forces a terminator, so a name that fills its whole field loses its last
// character instead of running on into the next field.
void CopyField(char* out, const uint8_t* in) {
  std::memcpy(out, in, kNameField - 1);
  out[kNameField - 1] = 0;
}

// Decodes through a second reader limited to this record and moves the real cursor by the full
// record size only at the end. The cursor therefore lands just past the record however many fields
// were read, and does not move on failure.
bool ReadRecord(SceneReadState& state, OldRecord* record) {
  MemReader* cursor = state.cursor;
  const size_t size = state.version >= 0x207 ? kRecordBytesWithValue : kRecordBytes;
  if (BytesLeft(cursor) < size) {
    return false;
  }
  const uint8_t* at = cursor->at;
  CopyField(record->name, at);
  CopyField(record->objectName, at + 32);
  MemReader fields{at + 64, at + size};
  record->kind = xk_Mem_ReadU16(&fields);
  record->option = int16_t(xk_Mem_ReadU16(&fields));
  ReadMatrix(&fields, &record->matrix);
  record->flagBits = xk_Mem_ReadU16(&fields);
  record->level = int16_t(xk_Mem_ReadU16(&fields));
  xk_Mem_ReadInt(&fields);
  record->sceneValue = size == kRecordBytesWithValue ? uint32_t(xk_Mem_ReadInt(&fields)) : 0;
  cursor->at += size;
  return true;
}

// Bit i selects entry i of the table: 5 (binary 101) gives NO_BOUNDS and USER2. Bits 6 and up are
// dropped.
uint32_t FlagsFromBits(uint16_t bits) {
  static constexpr uint32_t kBits[] = {XK_LUMP_FLAG_NO_BOUNDS, XK_LUMP_FLAG_USER1, XK_LUMP_FLAG_USER2,
                                       XK_LUMP_FLAG_USER3, XK_LUMP_FLAG_USER4, XK_LUMP_FLAG_USER5};
  uint32_t flags = 0;
  for (int i = 0; i < 6; ++i) {
    if (bits & (1u << i)) {
      flags |= kBits[i];
    }
  }
  return flags;
}

// The loader of one old file.
class OldLoader {
public:
  OldLoader(SceneReadState& state, Lump* staging) : state_(state) { staging_ = staging; }
  const CollisionChunk& RootCollision() const { return collision_; }

  // Reads the rows in file order, links them by level, binds emitters, then reads the tail. Some
  // rows are followed by data of their own (spline, light, emitter), so the table can't be
  // indexed: each row must consume exactly its bytes for the next to be found. Any failure after
  // the rows are allocated ends in Abandon.
  int Load() {
    MemReader* cursor = state_.cursor;
    // The result can be ignored because a short file sets the overrun flag, tested after the count
    // is read.
    SkipBytes(cursor, 4);
    const uint16_t count = xk_Mem_ReadU16(cursor);
    if (cursor->overrun) {
      return ERR_BAD_DATA;
    }
    if (count == 0) {
      return ERR_INVALID_PARAMETER;
    }
    // Dividing by the smaller record size gives an upper limit for both layouts: 1000 bytes left
    // allow at most 8 records. This also bounds the allocation below.
    if (count > BytesLeft(cursor) / kRecordBytes) {
      return ERR_BAD_DATA; // more records than the file can hold
    }
    entries_.resize(count);
    entries_[0].lump = staging_;
    xk_Progress_BeginStage(count);
    xk_Progress_SetText("Loading objects...");
    int result = 0;
    for (int i = 0; i < count && result == 0; ++i) {
      result = LoadRecord(i);
      xk_Progress_Step();
    }
    xk_Progress_EndStage();
    if (result == 0) {
      result = BuildTree();
    }
    // An emitter may name a lump from a later row, so binding has to wait until the whole tree is
    // linked.
    if (result == 0) {
      BindEmitters();
      result = ReadTail();
    }
    if (result != 0) {
      Abandon();
    }
    return result;
  }

private:
  // The row's lump is stored in its entry before the kind is examined, so Abandon can delete it if
  // the rest of the record fails.
  int LoadRecord(int index) {
    OldRecord record;
    if (!ReadRecord(state_, &record)) {
      return ERR_BAD_DATA;
    }
    Entry& entry = entries_[size_t(index)];
    if (!entry.lump) {
      entry.lump = new Lump(XK_LUMP_TYPE_NULL, record.name);
    }
    Lump* lump = entry.lump;
    // Called by the kinds that take a place in the table. An ignored row never calls it and keeps
    // level 0, so BuildTree hangs its lump directly under the root.
    const auto applyTable = [&] {
      entry.recordIndex = index;
      entry.level = record.level;
    };
    const auto applyFlagsAndValue = [&] {
      lump->flags |= FlagsFromBits(record.flagBits);
      lump->sceneValue = record.sceneValue;
    };
    switch (record.kind) {
    case kIgnored:
      return 0;
    case kModel:
    case kSkinnedModel:
      return LoadModel(record, index, entry, applyTable, applyFlagsAndValue);
    // A spline takes only the scene value from its record; the flag bits and matrix are not
    // applied.
    case kSpline: {
      Lump_SetType(lump, XK_LUMP_TYPE_SPLINE);
      LumpObject* spline = xk_Spline_Read(state_, lump);
      if (state_.error) {
        return state_.error;
      }
      Lump_SetObject(lump, spline);
      // Gives up the loader's own reference now that the lump has the object.
      ReferenceCount::Release(spline);
      applyTable();
      lump->sceneValue = record.sceneValue;
      return 0;
    }
    case kLodSwitch:
      // Stays on for the rest of the table: later models come from numbered LOD folders and later
      // groups load a sub-file.
      lodMode_ = true;
      Lump_SetType(lump, uint8_t(kLodSwitch));
      applyTable();
      applyFlagsAndValue();
      return 0;
    case kDirectionalLight:
    case kPointLight:
    case kSpotLight:
    case kAmbientLight:
      return LoadLight(record, lump, applyTable, applyFlagsAndValue);
    case kEmitter:
      return LoadEmitter(record, entry, applyTable, applyFlagsAndValue);
    case kGroup:
      if (lodMode_ && index > 0) {
        LoadLodSubFile(index, record.name, lump);
      }
      break;
    // An unknown kind still yields a lump with its level and matrix, so rows below it keep their
    // parent; it is only made inactive.
    default:
      lump->flags &= ~XK_LUMP_FLAG_ACTIVE;
      break;
    }
    applyTable();
    applyFlagsAndValue();
    // Set after a sub-file may have loaded into this lump, so the record's matrix wins.
    lump->local = record.matrix;
    return 0;
  }

  // Builds the path from the scene folder and the record's object name and lets the hook load it.
  // The flags and scene value are on the lump before the hook runs; the matrix is set afterwards
  // and replaces whatever the hook left there.
  template <class Table, class Fields>
  int LoadModel(const OldRecord& record, int index, Entry& entry, Table applyTable, Fields applyFlagsAndValue) {
    Lump* lump = entry.lump;
    // Version 0x201 alone has four extra bytes after a model record.
    if (state_.version == 0x201 && !SkipBytes(state_.cursor, 4)) {
      return ERR_BAD_DATA;
    }
    const bool skinned = record.kind == kSkinnedModel;
    Lump_SetType(lump, skinned ? XK_LUMP_TYPE_SKINNED_MODEL : XK_LUMP_TYPE_MODEL);
    if (record.option) {
      lump->flags |= XK_LUMP_FLAG_BILLBOARD;
    }
    applyFlagsAndValue();
    std::string path = state_.folder;
    if (lodMode_) {
      char lod[16];
      // The row number picks the folder: row 3 reads from LOD2\. Rows end at 65534, so the longest
      // text, LOD65533\, fits the buffer.
      std::snprintf(lod, sizeof lod, "LOD%d\\", index - 1);
      path += lod;
    } else if (!path.empty() && path.back() != '\\' && path.back() != '/') {
      path += '\\';
    }
    path += record.objectName;
    LumpObject* model = g_hooks.loadModel ? g_hooks.loadModel(path.c_str(), lump, skinned) : nullptr;
    if (!model) {
      xk_Log_Printf("Lump_LoadOldFile: model %s not loaded\n", path.c_str());
      return ERR_NO_MODEL;
    }
    lump->local = record.matrix;
    Lump_SetObject(lump, model);
    model->Release();
    lump->flags |= XK_LUMP_FLAG_ACTIVE;
    applyTable();
    return 0;
  }

  // Reads the light's extension after the record. The size is checked once up front, so the reads
  // that follow cannot overrun.
  template <class Table, class Fields>
  int LoadLight(const OldRecord& record, Lump* lump, Table applyTable, Fields applyFlagsAndValue) {
    MemReader* cursor = state_.cursor;
    if (BytesLeft(cursor) < kLightExtensionBytes) {
      return ERR_BAD_DATA;
    }
    SkipBytes(cursor, 4);
    const uint32_t argb = uint32_t(xk_Mem_ReadInt(cursor));
    const float range = xk_Mem_ReadFloat(cursor);
    const float inner = xk_Mem_ReadFloat(cursor);
    const float outer = xk_Mem_ReadFloat(cursor);
    // Point lights rely on this default; the switch names only the other three kinds.
    int kind = XK_LIGHT_POINT;
    switch (record.kind) {
    case kDirectionalLight: kind = XK_LIGHT_DIRECTIONAL; break;
    case kSpotLight: kind = XK_LIGHT_SPOT; break;
    case kAmbientLight: kind = XK_LIGHT_AMBIENT; break;
    default: break;
    }
    FloatColour colour;
    xk_Colour_FromARGB(argb, &colour);
    Lump_SetType(lump, XK_LUMP_TYPE_LIGHT);
    Light* light = xk_Light_Create(nullptr, colour, lump, kind, range, 22.5f, 45.0f, 1.0f, 0, nullptr, 0, 0, 0.003f,
                                   20.0f, 20.0f);
    // The cones from the file replace those the light was created with.
    light->innerCone = inner;
    light->outerCone = outer;
    Lump_SetObject(lump, light);
    light->Release();
    applyTable();
    applyFlagsAndValue();
    lump->local = record.matrix;
    return 0;
  }

  // A reader error stops the load, but a null emitter without an error is accepted and leaves a
  // lump with nothing to bind.
  template <class Table, class Fields>
  int LoadEmitter(const OldRecord& record, Entry& entry, Table applyTable, Fields applyFlagsAndValue) {
    Lump* lump = entry.lump;
    LumpObject* emitter = AllocateUsingSaveType(xk_SaveType("EMIT"), lump, state_);
    if (state_.error) {
      return state_.error;
    }
    Lump_SetObject(lump, emitter);
    if (emitter && record.objectName[0]) {
      entry.emitter = emitter;
      entry.boundName = record.objectName;
    }
    ReferenceCount::Release(emitter);
    applyTable();
    applyFlagsAndValue();
    lump->local = record.matrix;
    return 0;
  }

  // Loads a group's own scene file into its lump: row 2 named "a" reads LOD1\a under the scene
  // folder. The counter is process-wide because each nested old file gets its own loader.
  void LoadLodSubFile(int index, const char* name, Lump* lump) {
    if (g_nesting >= kMaxNesting) {
      return;
    }
    char path[512];
    std::snprintf(path, sizeof path, "%sLOD%d\\%s", state_.folder.c_str(), index - 1, name);
    ++g_nesting;
    Lump_LoadFile(lump, path); // its result is not needed: the record's fields follow
    --g_nesting;
  }

  // Turns levels into parent links with a stack of the current ancestors. Row 0 is the root and
  // level 0 means its direct child. Rows 1 to 3 with levels 0, 1, 0 give: row 1 under the root,
  // row 2 under row 1, then back to stack[0], so row 3 under the root.
  int BuildTree() {
    // A negative level would index below the stack further down, so all rows are checked before
    // any is linked.
    for (size_t i = 1; i < entries_.size(); ++i) {
      if (entries_[i].level < 0) {
        xk_Log_Printf("Lump_LoadOldFile: a second root in the table\n");
        return ERR_BAD_DATA;
      }
    }
    Entry* stack[kParentStackLevels] = {&entries_[0]};
    int depth = 0;
    Entry* parent = &entries_[0];
    Entry* previous = &entries_[0];
    for (size_t i = 1; i < entries_.size(); ++i) {
      Entry& entry = entries_[i];
      const int wanted = entry.level + 1;
      if (wanted > depth) {
        if (depth >= kParentStackLevels) {
          xk_Log_Printf("Lump_LoadOldFile: table nested deeper than %d levels\n", kParentStackLevels);
          return ERR_BAD_DATA;
        }
        // Going deeper makes the previous row the parent. Depth grows by one per row, however far
        // the level jumps, so the stack has no gaps.
        parent = previous;
        stack[depth++] = parent;
      } else if (wanted < depth) {
        depth = wanted;
        // Here the level is below the old depth, so this slot has already been filled.
        parent = stack[entry.level];
      }
      if (entry.lump && parent->lump && entry.lump != parent->lump) {
        // Appending keeps siblings in table order.
        Lump_AttachAsLastChild(entry.lump, parent->lump);
      }
      previous = &entry;
    }
    return 0;
  }

  void BindEmitters() {
    for (Entry& entry : entries_) {
      if (entry.emitter && g_hooks.bindEmitter) {
        g_hooks.bindEmitter(entry.emitter, Lump_FindByName(staging_, entry.boundName.c_str()));
      }
    }
  }

  // The root's collision chunk is only stepped over here and read for the caller's lump once the
  // table has joined it.
  int ReadTail() {
    if (state_.version < 0x203) {
      return 0;
    }
    MemReader* cursor = state_.cursor;
    const int16_t flag = int16_t(xk_Mem_ReadU16(cursor));
    if (cursor->overrun) {
      return ERR_BAD_DATA;
    }
    if (flag == 0) {
      return 0;
    }
    // Version 0x203 gives format 0, 0x204 gives 1, and 0x205 to 0x207 give 2; from 0x208 on, -1 is
    // passed.
    int format = -1;
    if (state_.version == 0x203) {
      format = 0;
    } else if (state_.version == 0x204) {
      format = 1;
    } else if (state_.version < 0x208) {
      format = 2;
    }
    if (int result = ReadRootCollision(cursor, format, staging_, &collision_)) {
      return result;
    }
    // Eight unused bytes follow the chunk and must be present.
    return SkipBytes(cursor, 8) ? 0 : ERR_BAD_DATA;
  }

  // Deletes every lump made for the file (the staging root goes with its caller).
  void Abandon() {
    // Unlinked first, so deleting one entry's lump never deletes another's; what a sub-file
    // loaded under an entry goes with that entry.
    for (size_t i = 1; i < entries_.size(); ++i) {
      Lump_Unlink(entries_[i].lump);
    }
    for (size_t i = 1; i < entries_.size(); ++i) {
      delete entries_[i].lump;
      entries_[i].lump = nullptr;
    }
  }

  SceneReadState& state_;
  Lump* staging_;
  std::vector<Entry> entries_;
  bool lodMode_ = false;
  CollisionChunk collision_;
};

} // namespace

void xk_Scene_SetOldSceneHooks(const OldSceneHooks& hooks) { g_hooks = hooks; }

int Lump_LoadOldFile(const char* name, Lump* lump, SceneReadState& state) {
  // Built on a stand-in root and joined to the caller's lump only once the whole table is read.
  Lump staging;
  staging.flags = lump->flags;
  staging.local = lump->local;
  staging.sceneValue = lump->sceneValue;
  Lump_SetType(&staging, lump->type);
  OldLoader loader(state, &staging);
  const int result = loader.Load();
  if (result != 0) {
    xk_Log_Printf("Lump_LoadOldFile: %s not loaded (%d)\n", name ? name : "", result);
    return result;
  }
  lump->flags = staging.flags;
  lump->local = staging.local;
  lump->sceneValue = staging.sceneValue;
  return JoinStandIn(lump, &staging, loader.RootCollision());
}

} // namespace XK
