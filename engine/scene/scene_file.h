#pragma once
// Scene files (".CNT"): a lump tree stored as one recursive record per lump (version 0x300 and
// later) or, in older files, as a flat table of fixed-size records with tree levels.
//
// Every count, name length and offset is checked against the bytes left and records nest at most
// XK_SCENE_MAX_DEPTH deep. A truncated or malformed file gives an error code and leaves the
// caller's lump as it was: the tree is built unlinked and joined to the caller's lump only once
// the whole file has been read, so a failed load never leaves a half-built tree in a world.
//
// One scene file loads at a time (main thread or a loading thread): the loader state (version,
// scene folder) is process-wide.

#include <cstddef>
#include <cstdint>
#include <string>

namespace XK {

class Lump;
struct SceneReadState;

inline constexpr uint16_t XK_SCENE_MAGIC = 0x2345;
inline constexpr int XK_SCENE_RECORD_VERSION = 0x300; // first version of the record format
inline constexpr int XK_SCENE_LONG_NAMES = 0x400;     // names as length and text from here on
inline constexpr int XK_SCENE_MAX_DEPTH = 256;
inline constexpr int XK_SCENE_MAX_NAME = 255;

// A new lump (type 0, no name) holding the scene file of that name, or null on any failure.
Lump* Lump_Load(const char* name);
// Loads the named scene file into the lump. 0; 57 name too long, not found or no memory; 30 not
// opened or empty; 15 wrong magic; 60 malformed or truncated; 69 a record kind without a reader.
int Lump_LoadFile(Lump* lump, const char* name);
// Resolves a scene name through the scene search paths and appends ".CNT"; 2 when found.
int Lump_ResolveFileName(std::string* outPath, const char* name);
// Loads a whole scene file held in memory into the lump (same codes as Lump_LoadFile). folder is
// the scene folder handed to object readers that load files by name.
int Lump_LoadFromMemory(Lump* lump, const uint8_t* bytes, size_t size, const char* folder);
// Reads one record (recursively) from the state's cursor into the lump. 0 or an error code; on
// failure the lump is unchanged.
int Lump_ReadFromMemory(Lump* lump, SceneReadState& state);
// The old table loader: the cursor is after the version. 0 or an error code (lump unchanged).
int Lump_LoadOldFile(const char* name, Lump* lump, SceneReadState& state);

} // namespace XK

namespace XK {

class LumpObject;

// Services of the model and particle areas that the old table format needs: a model loaded by
// path for model and skinned-model records, and binding an emitter to the lump named by its
// record. Without a model loader an old file with a model record is abandoned.
struct OldSceneHooks {
  LumpObject* (*loadModel)(const char* path, Lump* lump, bool skinned) = nullptr;
  void (*bindEmitter)(LumpObject* emitter, Lump* boundLump) = nullptr;
};
void xk_Scene_SetOldSceneHooks(const OldSceneHooks& hooks);

} // namespace XK
