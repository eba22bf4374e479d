// Scene files: loading by name, the header, and the record format (version 0x300 and later).

#include "engine/scene/scene_file.h"

#include "engine/foundation/core/error.h"
#include "engine/foundation/data/data_path.h"
#include "engine/foundation/files/file_io.h"
#include "engine/foundation/files/path.h"
#include "engine/foundation/log/log.h"
#include "engine/scene/lump.h"
#include "engine/scene/scene_file_local.h"

#include <cstring>
#include <memory>

namespace XK {
namespace {

// The smallest record: empty name length, flag terminator, scene value, matrix, save type,
// child count, end tag.
constexpr size_t kMinRecordBytes = 4 + 1 + 4 + 48 + 4 + 4 + 4;
// Older files give every name this fixed field, terminator included.
constexpr size_t kShortNameBytes = 16;
constexpr int kMaxFlagCode = 12;
constexpr int kMirrorCode = 7;

// Indexed by the flag code in the file, so it needs one entry for each code up to kMaxFlagCode.
// Codes 8 to 11 all set the same billboard flag, and which of them was read is not kept.
constexpr uint32_t kFlagCodeBits[kMaxFlagCode + 1] = {
    0,
    XK_LUMP_FLAG_NO_BOUNDS,
    XK_LUMP_FLAG_USER1,
    XK_LUMP_FLAG_USER2,
    XK_LUMP_FLAG_USER3,
    XK_LUMP_FLAG_USER4,
    XK_LUMP_FLAG_USER5,
    XK_LUMP_FLAG_MIRRORED,
    XK_LUMP_FLAG_BILLBOARD,
    XK_LUMP_FLAG_BILLBOARD,
    XK_LUMP_FLAG_BILLBOARD,
    XK_LUMP_FLAG_BILLBOARD,
    XK_LUMP_FLAG_WORLD_SPACE,
};

enum TailTag : int32_t {
  kTailEnd = 0,
  kTailCollision = 1,
  kTailSortBias = 3,
  kTailApplication = -1,
};

// What a record says about its own lump before its object.
struct RecordHeader {
  // Stays false when the file gives no name; the lump is then given null and not an empty string.
  bool hasName = false;
  char name[XK_SCENE_MAX_NAME + 1] = {};
  uint32_t flags = 0;
  bool mirrorCode = false;
  uint32_t sceneValue = 0;
  xkM34 matrix{};
};

int Bad(const char* what) {
  xk_Log_Printf("Lump_ReadFromMemory: %s\n", what);
  return ERR_BAD_DATA;
}

int ReadName(SceneReadState& state, RecordHeader* header) {
  MemReader* cursor = state.cursor;
  if (state.version < XK_SCENE_LONG_NAMES) {
    if (BytesLeft(cursor) < kShortNameBytes) {
      return Bad("truncated name");
    }
    // The search stops at 16 bytes, so a name has at most 15 characters. The cursor still moves
    // over the whole field.
    const void* end = std::memchr(cursor->at, 0, kShortNameBytes);
    if (!end) {
      return Bad("16-byte name without terminator");
    }
    std::memcpy(header->name, cursor->at, size_t(static_cast<const uint8_t*>(end) - cursor->at));
    header->hasName = true;
    cursor->at += kShortNameBytes;
    return 0;
  }
  const int32_t length = xk_Mem_ReadInt(cursor);
  if (cursor->overrun) {
    return Bad("truncated name length");
  }
  // A length of zero or less means no name, and no padding follows it.
  if (length <= 0) {
    return 0;
  }
  // Rounds up to a multiple of four, as SaveStream::WriteLengthText pads it: a length of 5 takes 8
  // bytes.
  const size_t padded = size_t(length) + ((0 - size_t(length)) & 3);
  if (length > XK_SCENE_MAX_NAME || padded > BytesLeft(cursor)) {
    return Bad("name longer than 255 characters or than the file");
  }
  // The file stores no terminator; the zeroed buffer, one byte longer than the longest name,
  // supplies it.
  std::memcpy(header->name, cursor->at, size_t(length));
  header->hasName = true;
  cursor->at += padded;
  return 0;
}

int ReadHeader(SceneReadState& state, RecordHeader* header) {
  if (int result = ReadName(state, header)) {
    return result;
  }
  MemReader* cursor = state.cursor;
  // Flag codes are single bytes ended by a zero. The bytes 1, 7, 0 set the no-bounds and mirrored
  // flags and note the mirror code.
  for (;;) {
    const uint8_t code = uint8_t(xk_Mem_ReadByte(cursor));
    if (cursor->overrun) {
      return Bad("truncated flag codes");
    }
    if (code == 0) {
      break;
    }
    if (code > kMaxFlagCode) {
      return Bad("Invalid lump flag");
    }
    header->flags |= kFlagCodeBits[code];
    header->mirrorCode = header->mirrorCode || code == kMirrorCode;
  }
  header->sceneValue = uint32_t(xk_Mem_ReadInt(cursor));
  ReadMatrix(cursor, &header->matrix);
  // One check covers the scene value and the twelve matrix floats, relying on overrun staying set
  // once a read has failed.
  return cursor->overrun ? Bad("truncated record header") : 0;
}

void ApplyHeader(Lump* lump, const RecordHeader& header) {
  Lump_SetName(lump, header.hasName ? header.name : nullptr);
  // Adds to the flags the lump already has and clears none.
  lump->flags |= header.flags;
  lump->sceneValue = header.sceneValue;
  lump->local = header.matrix;
  // Comes after the matrix is stored, and only for records that carried code 7.
  if (header.mirrorCode) {
    Lump_UpdateMirrored(lump);
  }
}

// rootChunk is given for the stand-in root only (see ReadRootCollision).
int ReadTail(SceneReadState& state, Lump* lump, CollisionChunk* rootChunk) {
  MemReader* cursor = state.cursor;
  // Reads tagged entries until the end tag. Entries may come in any order, and a repeated sort
  // bias replaces the earlier one.
  for (;;) {
    const int32_t tag = xk_Mem_ReadInt(cursor);
    if (cursor->overrun) {
      return Bad("truncated tail");
    }
    switch (tag) {
    case kTailEnd:
      return 0;
    case kTailCollision:
      if (int result = rootChunk ? ReadRootCollision(cursor, -1, lump, rootChunk) : ReadCollision(cursor, -1, lump)) {
        return result;
      }
      break;
    case kTailSortBias:
      lump->sortBias = xk_Mem_ReadFloat(cursor);
      break;
    case kTailApplication: {
      // Taken as unsigned, so a size of -1 becomes 4294967295 and does not move the cursor
      // backwards.
      const uint32_t size = uint32_t(xk_Mem_ReadInt(cursor));
      if (!SkipBytes(cursor, size)) {
        return Bad("application data longer than the file");
      }
      break;
    }
    default:
      break; // unknown tags carry nothing
    }
  }
}

// Reads the rest of a record (object, children, tail) into a lump that no world can see.
int ReadBody(SceneReadState& state, Lump* lump, int depth, CollisionChunk* rootChunk) {
  MemReader* cursor = state.cursor;
  const uint32_t saveType = uint32_t(xk_Mem_ReadInt(cursor));
  if (cursor->overrun) {
    return Bad("truncated save type");
  }
  LumpObject* object = AllocateUsingSaveType(saveType, lump, state);
  if (state.error) {
    return state.error;
  }
  // A null object without an error is allowed: the lump stays without one and its children are
  // still read.
  if (object) {
    Lump_SetObject(lump, object);
    object->Release(); // the lump holds the reader's reference now
  }
  const uint32_t children = uint32_t(xk_Mem_ReadInt(cursor));
  // Each child needs at least 69 bytes, so 690 bytes left allow at most ten. This bounds the loop
  // before any lump is made, and dividing avoids an overflow that multiplying the count could
  // cause.
  if (cursor->overrun || children > BytesLeft(cursor) / kMinRecordBytes) {
    return Bad("child count beyond the file");
  }
  // Limits the recursion. The root is read at depth 1, and a record at the maximum depth may still
  // be read if it has no children.
  if (children > 0 && depth >= XK_SCENE_MAX_DEPTH) {
    return Bad("records nested too deep");
  }
  for (uint32_t i = 0; i < children; ++i) {
    // Until it is attached the child belongs to this pointer, so any early return frees it with
    // what it has read so far.
    std::unique_ptr<Lump> child(new Lump);
    RecordHeader header;
    if (int result = ReadHeader(state, &header)) {
      return result;
    }
    ApplyHeader(child.get(), header);
    if (int result = ReadBody(state, child.get(), depth + 1, nullptr)) {
      return result;
    }
    // Ownership passes to the parent only once the child is complete. Attaching as last child
    // keeps the file's order.
    Lump_AttachAsLastChild(child.release(), lump);
  }
  return ReadTail(state, lump, rootChunk);
}

void SetLumpFolder(const char* folder) {
  if (ApplicationInfo* info = xk_DataPath_GetInstance()) {
    xk_DataPath_SetLumpFolder(info, folder);
  }
}

} // namespace

// Reads the order SaveStream::WriteM34 writes: three rows of three floats, then the translation,
// 48 bytes in all.
void ReadMatrix(MemReader* cursor, xkM34* out) {
  for (auto& row : out->m) {
    for (float& value : row) {
      value = xk_Mem_ReadFloat(cursor);
    }
  }
  out->t.x = xk_Mem_ReadFloat(cursor);
  out->t.y = xk_Mem_ReadFloat(cursor);
  out->t.z = xk_Mem_ReadFloat(cursor);
}

int ReadCollision(MemReader* cursor, int format, Lump* lump) {
  const LumpHooks& hooks = xk_Lump_GetHooks();
  // The geometry comes with no size of its own, so without a reader there is no way to step over
  // it to the next tag.
  if (!hooks.readCollision) {
    xk_Log_Printf("Lump_ReadFromMemory: collision geometry but no collision reader\n");
    return ERR_UNSUPPORTED;
  }
  void* geometry = hooks.readCollision(cursor, format, lump);
  // The geometry is not on the lump yet, so it has to be freed here.
  if (cursor->overrun) {
    if (geometry && hooks.freeCollision) {
      hooks.freeCollision(geometry);
    }
    return Bad("truncated collision geometry");
  }
  if (geometry) {
    // Geometry already on the lump is freed before its pointer is replaced; the flag tells that
    // collisionData holds some.
    if ((lump->flags & XK_LUMP_FLAG_HAS_COLLISION) && lump->collisionData && hooks.freeCollision) {
      hooks.freeCollision(lump->collisionData);
    }
    lump->collisionData = geometry;
    lump->flags |= XK_LUMP_FLAG_HAS_COLLISION;
  }
  return 0;
}

int ReadRootCollision(MemReader* cursor, int format, Lump* standIn, CollisionChunk* chunk) {
  // Must be taken before the read below moves the cursor.
  const uint8_t* at = cursor->at;
  if (int result = ReadCollision(cursor, format, standIn)) {
    return result;
  }
  if (standIn->flags & XK_LUMP_FLAG_HAS_COLLISION) {
    const LumpHooks& hooks = xk_Lump_GetHooks();
    if (standIn->collisionData && hooks.freeCollision) {
      hooks.freeCollision(standIn->collisionData);
    }
    standIn->collisionData = nullptr;
    standIn->flags &= ~XK_LUMP_FLAG_HAS_COLLISION;
  }
  *chunk = {at, cursor->end, format};
  return 0;
}

int JoinStandIn(Lump* into, Lump* standIn, const CollisionChunk& chunk) {
  Lump_SetType(into, standIn->type);
  LumpObject* object = standIn->object;
  if (object) {
    object->AddRef();
  }
  Lump_SetObject(standIn, nullptr);
  Lump_SetObject(into, object);
  ReferenceCount::Release(object);
  while (Lump* child = standIn->firstChild) {
    Lump_AttachAsLastChild(child, into);
  }
  // No collision entry was met in the root's tail.
  if (!chunk.at) {
    return 0;
  }
  MemReader again{chunk.at, chunk.end};
  return ReadCollision(&again, chunk.format, into);
}

int Lump_ReadFromMemory(Lump* lump, SceneReadState& state) {
  if (!lump) {
    return 0;
  }
  RecordHeader header;
  if (int result = ReadHeader(state, &header)) {
    return result;
  }
  // The record is built on a stand-in that no world can see and joins the caller's lump only
  // when all of it has been read.
  std::unique_ptr<Lump> staging(new Lump);
  // Starts from the caller's bias, so a record without a sort bias entry leaves that value
  // unchanged when it is copied back below.
  staging->sortBias = lump->sortBias;
  CollisionChunk collision;
  if (int result = ReadBody(state, staging.get(), 1, &collision)) {
    return result;
  }
  // The header waits until the body has been read, so a damaged body leaves the caller's lump as
  // it was.
  ApplyHeader(lump, header);
  lump->sortBias = staging->sortBias;
  return JoinStandIn(lump, staging.get(), collision);
}

int Lump_LoadFromMemory(Lump* lump, const uint8_t* bytes, size_t size, const char* folder) {
  if (!lump || !bytes || size == 0) {
    return ERR_INVALID_PARAMETER;
  }
  MemReader cursor{bytes, bytes + size};
  const uint16_t magic = xk_Mem_ReadU16(&cursor);
  const uint16_t version = xk_Mem_ReadU16(&cursor);
  if (cursor.overrun) {
    return ERR_BAD_DATA;
  }
  if (magic != XK_SCENE_MAGIC) {
    return 15;
  }
  SceneReadState state{&cursor, version, folder ? folder : ""};
  // Files older than the record format go to a separate reader, before the lump folder is set.
  if (version < XK_SCENE_RECORD_VERSION) {
    return Lump_LoadOldFile(folder, lump, state);
  }
  SetLumpFolder(state.folder.c_str());
  // The result is held so that the lump folder is cleared after a failed read as well as a good
  // one.
  const int result = Lump_ReadFromMemory(lump, state);
  SetLumpFolder("");
  return result;
}

// Returns the kind of file found, of which Lump_LoadFile accepts only 2. The path always ends in
// .CNT, whatever extension the name had. Without application info the name itself is used as the
// path.
int Lump_ResolveFileName(std::string* outPath, const char* name) {
  int kind = 0;
  if (ApplicationInfo* info = xk_DataPath_GetInstance()) {
    kind = xk_DataPath_FindLump(info, *outPath, name);
  } else {
    *outPath = name;
    xk_DataPath_LumpExists(*outPath, &kind);
  }
  xk_Path_StripExtension(*outPath);
  *outPath += ".CNT";
  return kind;
}

int Lump_LoadFile(Lump* lump, const char* name) {
  if (!lump || !name || std::strlen(name) > XK_SCENE_MAX_NAME) {
    return ERR_NOT_FOUND;
  }
  std::string path;
  if (Lump_ResolveFileName(&path, name) != 2) {
    return ERR_NOT_FOUND;
  }
  FileHandle* file = xk_File_Open(path.c_str(), "rb");
  if (!file) {
    xk_SetLastError(ERR_FILE_NOT_FOUND);
    return ERR_INVALID_PARAMETER;
  }
  int length = 0;
  uint8_t* bytes = xk_File_ReadWhole(file, &length);
  xk_fclose(file);
  if (!bytes) {
    // An empty file gives the invalid parameter code; running out of memory, or a failed read with
    // a length, gives not found.
    return length == 0 && xk_LastError() != ERR_OUT_OF_MEMORY ? ERR_INVALID_PARAMETER : ERR_NOT_FOUND;
  }
  const std::string folder = std::string(xk_Path_GetDrive(path.c_str())) + xk_Path_GetDirectory(path.c_str());
  const int result = Lump_LoadFromMemory(lump, bytes, size_t(length), folder.c_str());
  xk_File_FreeWhole(bytes);
  if (result != 0) {
    xk_Log_Printf("Lump_LoadFile: %s not loaded (%d)\n", name, result);
  }
  return result;
}

// The caller owns the lump returned. On failure the lump is deleted and the error code is not
// passed on, only null.
Lump* Lump_Load(const char* name) {
  auto* lump = new Lump;
  if (Lump_LoadFile(lump, name) != 0) {
    delete lump;
    return nullptr;
  }
  return lump;
}

} // namespace XK
