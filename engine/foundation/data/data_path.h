#pragma once
// Data paths: turning short file names into paths of files that exist, in a mounted
// archive or on disk.
//
// XK::ApplicationInfo keeps seven priority-ordered search-path lists, folder values that
// paths refer to through tokens such as "[CURRENT_MDL_FOLDER]", and per-kind existence
// tests that try each kind's extensions. The lists come from built-in defaults and from
// application-info XML files. Paths are '\'-separated and upper-cased
// (xk_DataPath_NormalisePath).
//
// Threads: one instance for the process; names are resolved by one thread at a time.

#include <cstdint>
#include <string>
#include <vector>

namespace XK {

struct PathEntry {
  std::string path;
  uint32_t priority;
  bool token;     // the path holds a "[...]" token
  float revision; // of the application-info file it came from, 0 for defaults
  bool operator==(const PathEntry&) const = default;
};

enum PathList : int {
  kAccessoryPaths,
  kTexturePaths,
  kLuaScriptPaths,
  kMaterialPaths,
  kDataPaths,
  kModelPaths,
  kLumpPaths,
  kPathListCount
};

struct ApplicationInfo {
  std::vector<PathEntry> lists[kPathListCount];
  size_t cursors[kPathListCount];
  std::string rootDirectory;
  std::string executableDirectory;
  std::string levelRootFolder;
  std::string currentLevelFolder;
  std::string currentLevelName;
  std::string currentSceneFolder;
  std::string currentModelFolder;
  std::string currentMaterialFolder;
  std::string sceneFolderRelative;
  std::string modelFolderRelative;
  std::string levelScriptFileName;
  std::string commonTextureDirectory;
  std::string commonMaterialDirectory;
  bool rootDirectorySet;
  float currentRevision;
  float newestRevision;
  std::vector<std::string> filesRead;
  std::string lastDataPath;
  std::string lastLumpPath;
};

} // namespace XK

// An existence test: tries the kind's extensions on `path`; sets *kind (0 when not found).
using DataPathTest = bool (*)(std::string& path, int* kind);

XK::ApplicationInfo* xk_DataPath_Construct(); // makes the process's instance
void xk_DataPath_Destroy();
XK::ApplicationInfo* xk_DataPath_GetInstance(); // null before construction
void xk_DataPath_Reset(XK::ApplicationInfo* info);  // clear, revisions 0, defaults again
void xk_DataPath_Clear(XK::ApplicationInfo* info);
void xk_DataPath_SetDefaults(XK::ApplicationInfo* info);
void xk_DataPath_AddPath(XK::ApplicationInfo* info, XK::PathList list, const char* path, uint32_t priority,
                         float revision);
void xk_DataPath_AddDefaultPath(XK::ApplicationInfo* info, XK::PathList list, const char* path, uint32_t priority);

// Reads an application-info XML file (name without ".XML"); false when it cannot be read.
bool xk_DataPath_LoadApplicationInfo(const char* fileName, XK::ApplicationInfo* info);
// Mounts every data path as a WAD archive, except exceptName.
void xk_DataPath_MountWads(const char* exceptName, XK::ApplicationInfo* info);

// Resolves `name` through `list`; returns the kind found (0 for none) with out set.
int xk_DataPath_Find(XK::PathList list, std::string& out, const char* name, DataPathTest test,
                     XK::ApplicationInfo* info);
int xk_DataPath_FindData(XK::ApplicationInfo* info, std::string& out, const char* name, DataPathTest test);
int xk_DataPath_FindLump(XK::ApplicationInfo* info, std::string& out, const char* name);
int xk_DataPath_FindScript(XK::ApplicationInfo* info, std::string& out, const char* name);
int xk_DataPath_FindTexture(XK::ApplicationInfo* info, std::string& out, const char* name);
int xk_DataPath_FindMaterial(XK::ApplicationInfo* info, std::string& out, const char* name);
int xk_DataPath_FindModel(XK::ApplicationInfo* info, std::string& out, const char* name);

bool xk_DataPath_AnyExists(std::string& path, int* kind);
bool xk_DataPath_LumpExists(std::string& path, int* kind);
bool xk_DataPath_ModelExists(std::string& path, int* kind);
bool xk_DataPath_MaterialExists(std::string& path, int* kind);
bool xk_DataPath_ImageExists(std::string& path, int* kind);
bool xk_DataPath_SoundExists(std::string& path, int* kind);
bool xk_DataPath_ScriptExists(std::string& path, int* kind);
// Whether path with its extension replaced by `extension` exists (archives first, then disk).
bool xk_DataPath_FileExists(std::string& path, const char* extension);

bool xk_DataPath_FirstDataPath(XK::ApplicationInfo* info, std::string& out);
bool xk_DataPath_NextDataPath(XK::ApplicationInfo* info, std::string& out);
void xk_DataPath_SetModelFolder(XK::ApplicationInfo* info, const char* filePath);
void xk_DataPath_SetLumpFolder(XK::ApplicationInfo* info, const char* filePath);
void xk_DataPath_SetCommonDirectories(XK::ApplicationInfo* info, const char* textures, const char* materials);
std::string xk_DataPath_SubstituteToken(XK::ApplicationInfo* info, const std::string& path, int* kind);
std::string xk_DataPath_NormalisePath(const std::string& path, bool stripLeading);
