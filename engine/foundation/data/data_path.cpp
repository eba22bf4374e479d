/*
 * Resolves a file name to a path by trying the name itself and then prefixing it with the entries
 * of a prioritised search list. Entries come from built-in defaults and from XML files, and may
 * hold bracketed tokens that stand for current folders or send the search into another list. A
 * test callback decides whether a candidate exists, looking in mounted WADs before the disk, and
 * reports a kind number. Successful searches record the data or lump path that matched, and the
 * folder setters later use it to derive relative folders. The lists, folders and cursors live in
 * ApplicationInfo, so searches see whatever was loaded or set before them.
 */
#include "engine/foundation/data/data_path.h"

#include "engine/foundation/data/xml.h"
#include "engine/foundation/files/disk_path.h"
#include "engine/foundation/files/path.h"
#include "engine/foundation/files/wad.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <strings.h>

namespace {

// Owns the single instance. Pointers handed out by xk_DataPath_Construct and
// xk_DataPath_GetInstance are borrowed and dangle once it is destroyed or constructed again.
std::unique_ptr<XK::ApplicationInfo> g_instance;

constexpr int kMaxDepth = 8; // tokens that lead back into their own list stop here

struct Token {
  const char* text;
  std::string XK::ApplicationInfo::*value; // null: replaced by nothing
  // Returned by xk_DataPath_SubstituteToken to steer the list search: 1 continues in the data
  // paths, 2 in the lump paths, 9 and 10 try a common directory first. Other kinds are plain text
  // replacement there.
  int kind;
};

// Order matters when a path holds several different tokens, because only the first row found in it
// is substituted. The closing bracket keeps a short token such as [LUMP_PATH] from matching inside
// a longer one.
const Token kTokens[] = {
  {"[LEVEL_ROOT_FOLDER]", &XK::ApplicationInfo::levelRootFolder, 7},
  {"[CURRENT_LEVEL_FOLDER]", &XK::ApplicationInfo::currentLevelFolder, 6},
  {"[CURRENT_LEVEL_NAME]", &XK::ApplicationInfo::currentLevelName, 8},
  {"[CURRENT_CNT_FOLDER]", &XK::ApplicationInfo::currentSceneFolder, 3},
  {"[CURRENT_MDL_FOLDER]", &XK::ApplicationInfo::currentModelFolder, 4},
  {"[CURRENT_MATERIAL_FOLDER]", &XK::ApplicationInfo::currentMaterialFolder, 11},
  {"[LUMP_PATH_CNT_FOLDER]", &XK::ApplicationInfo::sceneFolderRelative, 2},
  {"[LUMP_PATH_MDL_FOLDER]", &XK::ApplicationInfo::modelFolderRelative, 2},
  {"[LUMP_PATH]", nullptr, 2},
  {"[DATA_PATH_CNT_FOLDER]", &XK::ApplicationInfo::sceneFolderRelative, 1},
  {"[DATA_PATH_MDL_FOLDER]", &XK::ApplicationInfo::modelFolderRelative, 1},
  {"[DATA_PATHS]", nullptr, 1},
  {"[COMMON_MATERIAL_DIRECTORY]", &XK::ApplicationInfo::commonMaterialDirectory, 9},
  {"[COMMON_TEXTURE_DIRECTORY]", &XK::ApplicationInfo::commonTextureDirectory, 10},
};

void Sort(std::vector<XK::PathEntry>& list) {
  // Lower priority numbers come first, and within one priority the higher revision does. The
  // stable sort keeps insertion order for full ties, so priority 1 revision 2 precedes priority 1
  // revision 0, and both precede priority 2.
  std::stable_sort(list.begin(), list.end(), [](const XK::PathEntry& a, const XK::PathEntry& b) {
    if (a.priority != b.priority) return a.priority < b.priority;
    return a.revision > b.revision;
  });
}

// The first extension that exists wins, so the order of the list is a preference. The path keeps
// its own extension; the caller learns which one matched from the kind alone.
bool TryExtensions(std::string& path, int* kind, std::initializer_list<std::pair<const char*, int>> tries) {
  *kind = 0;
  for (const auto& [extension, k] : tries) {
    if (xk_DataPath_FileExists(path, extension)) {
      *kind = k;
      return true;
    }
  }
  return false;
}

int FindIn(XK::PathList list, std::string& out, const std::string& name, DataPathTest test, XK::ApplicationInfo* info,
           int depth);

// Tries the entries of one list in order (the search-list step).
int xk_DataPath_SearchList(XK::PathList list, std::string& out, const std::string& name, DataPathTest test,
               XK::ApplicationInfo* info, int depth) {
  // Keeping the leading backslash lets the name be appended directly to an entry: "\DATA" plus
  // "\MAPS\A.CNT".
  const std::string leading = xk_DataPath_NormalisePath(name, false);
  const std::vector<XK::PathEntry> entries = info->lists[list]; // a nested search may not disturb it
  for (const XK::PathEntry& entry : entries) {
    int kind = 0;
    // A token whose folder is not set expands to nothing, which leaves just the name as the
    // candidate.
    const std::string expanded =
      entry.token ? xk_DataPath_SubstituteToken(info, entry.path, &kind) : xk_DataPath_NormalisePath(entry.path, false);
    const std::string candidate = expanded + leading;
    // With the default lump entry [DATA_PATHS], "MAPS\A.CNT" expands to "\MAPS\A.CNT" and is
    // searched again in the data paths, where the entry "data" turns it into "\DATA\MAPS\A.CNT".
    if (kind == 1 || kind == 2) {
      // Beyond the limit the entry is not followed further, but its candidate is still tested
      // below. Without the limit, a data path entry of [DATA_PATHS] would recurse endlessly.
      if (depth < kMaxDepth) {
        const int found = FindIn(kind == 1 ? XK::kDataPaths : XK::kLumpPaths, out, candidate, test, info, depth + 1);
        if (found) return found;
      }
    } else if (kind == 9 || kind == 10) {
      const std::string& dir = kind == 9 ? info->commonMaterialDirectory : info->commonTextureDirectory;
      // Only the part xk_Path_GetName returns is looked up in the common directory; a miss falls
      // through to the full candidate.
      std::string tryPath = xk_DataPath_NormalisePath(dir + "\\" + xk_Path_GetName(name.c_str()), true);
      int found = 0;
      if (test(tryPath, &found)) {
        out = tryPath;
        return found;
      }
    }
    std::string tryPath = xk_DataPath_NormalisePath(candidate, true);
    int found = 0;
    if (test(tryPath, &found)) {
      // Remembers the entry as written, tokens included, for xk_DataPath_SetRelativeFolder. A lump
      // found through a nested data search has already returned above, so it updates lastDataPath
      // and leaves lastLumpPath as it was.
      if (list == XK::kDataPaths) info->lastDataPath = xk_DataPath_NormalisePath(entry.path, true);
      if (list == XK::kLumpPaths) info->lastLumpPath = xk_DataPath_NormalisePath(entry.path, true);
      out = tryPath;
      return found;
    }
  }
  return 0;
}

// Tests the bare name before any list entry, so a direct hit leaves lastDataPath and lastLumpPath
// unchanged. A test that succeeds must set a nonzero kind, because callers read 0 as not found.
int FindIn(XK::PathList list, std::string& out, const std::string& name, DataPathTest test, XK::ApplicationInfo* info,
           int depth) {
  if (!test) test = xk_DataPath_AnyExists;
  std::string direct = xk_DataPath_NormalisePath(name, true);
  int kind = 0;
  if (test(direct, &kind)) {
    out = direct;
    return kind;
  }
  const int found = info ? xk_DataPath_SearchList(list, out, name, test, info, depth) : 0;
  // A nested miss writes its longer candidate here too, but the outermost call overwrites it, so a
  // failed search hands back the name it was asked for.
  if (!found) out = name;
  return found;
}

std::string ExecutableDirectory() {
  char buffer[4096];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return {};
  // readlink writes no terminating zero, so the string is built from the returned length.
  std::string exe(buffer, static_cast<size_t>(n));
  exe = xk_DataPath_NormalisePath(exe, false);
  const size_t slash = exe.find_last_of('\\');
  // "/opt/game/bin/app" becomes "\OPT\GAME\BIN", without a trailing backslash;
  // xk_DataPath_FileExists adds one when it uses the directory.
  return slash == std::string::npos ? std::string() : exe.substr(0, slash);
}

std::string FolderOf(const char* filePath) {
  std::string drive, dir;
  xk_Path_Split(filePath, &drive, &dir, nullptr, nullptr);
  // Normalised with the same settings as lastDataPath and lastLumpPath, which the text comparison
  // in StripPath depends on.
  return xk_DataPath_NormalisePath(drive + dir, true);
}

// When `folder` contains `path`, `relative` becomes the folder less that many leading characters.
bool StripPath(const std::string& folder, const std::string& path, std::string* relative) {
  if (path.empty() || folder.find(path) == std::string::npos) return false;
  *relative = folder.substr(std::min(path.size(), folder.size()));
  return true;
}

// Removes the search path that produced the folder: "DATA\SCENES" with the known path "DATA"
// leaves "\SCENES". It relies on the paths recorded by earlier searches, so the search for a file
// has to come before setting its folder.
void xk_DataPath_SetRelativeFolder(XK::ApplicationInfo* info, const std::string& folder, std::string* relative) {
  const std::string& known = !info->lastLumpPath.empty() ? info->lastLumpPath : info->lastDataPath;
  *relative = folder;
  // The whole folder stays as the result when nothing has been recorded or nothing matches. The
  // other data paths are tried only when no lump path is known.
  if (known.empty() || StripPath(folder, known, relative) || !info->lastLumpPath.empty()) return;
  for (const XK::PathEntry& entry : info->lists[XK::kDataPaths]) {
    if (StripPath(folder, xk_DataPath_NormalisePath(entry.path, true), relative)) return;
  }
}

bool NameIs(const std::u16string& name, const char* wanted) {
  return strcasecmp(xk_XML_Narrow(name).c_str(), wanted) == 0;
}

std::u16string ElementName(const XK::XMLElement* el, const XK::XMLDocument* doc) {
  // Names are stored as offsets into the document's text, so an element can be read only together
  // with the document it came from.
  return doc->text.substr(static_cast<size_t>(el->nameStart), static_cast<size_t>(el->nameEnd - el->nameStart));
}

// The element's text, at most 1023 characters.
std::string ElementText(const XK::XMLElement* el, const XK::XMLDocument* doc) {
  char buffer[1024];
  xk_XML_ReadString(buffer, el, doc, 1023);
  return buffer;
}

// Appends the matching children to one list. Entries without a Priority attribute or without text
// are skipped, and sorting waits until the whole batch is in.
void ReadList(XK::ApplicationInfo* info, XK::XMLDocument* doc, XK::XMLElement* listElement, const char* entryName,
              XK::PathList list, float revision) {
  for (XK::XMLElement* el = listElement->firstChild; el; el = el->next) {
    if (!NameIs(ElementName(el, doc), entryName)) continue;
    XK::XMLAttribute* priority = xk_XML_FindAttribute("Priority", el, doc);
    const std::string text = ElementText(el, doc);
    if (!priority || text.empty()) continue;
    xk_DataPath_AddPath(info, list, text.c_str(), static_cast<uint32_t>(xk_XML_ReadInt(priority)), revision);
  }
  Sort(info->lists[list]);
}

} // namespace

XK::ApplicationInfo* xk_DataPath_Construct() {
  g_instance = std::make_unique<XK::ApplicationInfo>();
  xk_DataPath_Reset(g_instance.get());
  // Filled in after the reset, which would otherwise just carry over the new object's empty
  // directory.
  g_instance->executableDirectory = ExecutableDirectory();
  return g_instance.get();
}

void xk_DataPath_Destroy() { g_instance.reset(); }
XK::ApplicationInfo* xk_DataPath_GetInstance() { return g_instance.get(); }

void xk_DataPath_Clear(XK::ApplicationInfo* info) {
  info->filesRead.clear();
  info->rootDirectory.clear();
  info->levelRootFolder.clear();
  info->currentLevelFolder.clear();
  info->currentLevelName.clear();
  info->levelScriptFileName.clear();
  for (XK::PathList list : {XK::kDataPaths, XK::kLumpPaths, XK::kAccessoryPaths, XK::kMaterialPaths, XK::kTexturePaths}) {
    info->lists[list].clear();
  }
  info->rootDirectorySet = false;
}

void xk_DataPath_Reset(XK::ApplicationInfo* info) {
  // A copy is needed because the assignment below replaces the whole object, including this
  // string.
  const std::string exe = info->executableDirectory;
  *info = XK::ApplicationInfo{};
  info->executableDirectory = exe;
  xk_DataPath_SetDefaults(info);
}

// The numbers set the search order within a list: textures are looked for in the common directory,
// then beside the model, beside the scene, in the data paths and last beside the material. Lumps
// have no folder of their own and go through the data paths.
void xk_DataPath_SetDefaults(XK::ApplicationInfo* info) {
  xk_DataPath_AddDefaultPath(info, XK::kDataPaths, "data", 1);
  xk_DataPath_AddDefaultPath(info, XK::kLumpPaths, "[DATA_PATHS]", 1);
  xk_DataPath_AddDefaultPath(info, XK::kModelPaths, "[CURRENT_CNT_FOLDER]", 1);
  xk_DataPath_AddDefaultPath(info, XK::kMaterialPaths, "[COMMON_MATERIAL_DIRECTORY]", 1);
  xk_DataPath_AddDefaultPath(info, XK::kMaterialPaths, "[CURRENT_MDL_FOLDER]", 2);
  xk_DataPath_AddDefaultPath(info, XK::kMaterialPaths, "[CURRENT_CNT_FOLDER]", 3);
  xk_DataPath_AddDefaultPath(info, XK::kTexturePaths, "[COMMON_TEXTURE_DIRECTORY]", 1);
  xk_DataPath_AddDefaultPath(info, XK::kTexturePaths, "[CURRENT_MDL_FOLDER]", 2);
  xk_DataPath_AddDefaultPath(info, XK::kTexturePaths, "[CURRENT_CNT_FOLDER]", 3);
  xk_DataPath_AddDefaultPath(info, XK::kTexturePaths, "[DATA_PATHS]", 4);
  xk_DataPath_AddDefaultPath(info, XK::kTexturePaths, "[CURRENT_MATERIAL_FOLDER]", 5);
}

// Does not sort, so code adding entries must call Sort afterwards as ReadList and
// xk_DataPath_AddDefaultPath do; searches walk the list in stored order. An entry equal to one
// already present is dropped.
void xk_DataPath_AddPath(XK::ApplicationInfo* info, XK::PathList list, const char* path, uint32_t priority,
                         float revision) {
  if (!info || !path) return;
  // Any '[' marks the entry for token substitution at search time, so it follows later changes to
  // the current folders.
  const XK::PathEntry entry{path, priority, std::strchr(path, '[') != nullptr, revision};
  std::vector<XK::PathEntry>& entries = info->lists[list];
  if (std::find(entries.begin(), entries.end(), entry) == entries.end()) entries.push_back(entry);
}

void xk_DataPath_AddDefaultPath(XK::ApplicationInfo* info, XK::PathList list, const char* path, uint32_t priority) {
  // Revision 0 places a default behind entries of the same priority that come from a file with a
  // positive revision.
  xk_DataPath_AddPath(info, list, path, priority, 0.0f);
  Sort(info->lists[list]);
}

// Merges one XML file into info. It returns false for a file that can't be loaded or lacks the
// expected root or revision, with info untouched, and true also when a valid file is skipped as
// older or already read.
bool xk_DataPath_LoadApplicationInfo(const char* fileName, XK::ApplicationInfo* info) {
  if (!fileName || !info) return false;
  std::unique_ptr<XK::XMLDocument, void (*)(XK::XMLDocument*)> doc(xk_XML_Load(fileName), xk_XML_Free);
  if (!doc || !doc->first || !NameIs(ElementName(doc->first, doc.get()), "ApplicationInfo")) return false;
  XK::XMLElement* root = doc->first;
  XK::XMLAttribute* revisionAttribute = xk_XML_FindAttribute("Revision", root, doc.get());
  if (!revisionAttribute) return false;
  const float revision = xk_XML_ReadFloat(revisionAttribute);
  // Only whole revisions are compared. With 2.3 current, a 2.1 file is merged, a 1.9 file is
  // ignored, and a 3.0 file clears the earlier settings first.
  const long current = std::lround(std::trunc(info->currentRevision));
  const long incoming = std::lround(std::trunc(revision));
  if (current > incoming) return true;
  for (const std::string& read : info->filesRead) {
    if (strcasecmp(read.c_str(), fileName) == 0) return true;
  }
  if (current != incoming) xk_DataPath_Clear(info);
  // Recorded after the clear, which empties filesRead; the other order would lose this name and
  // let the file be read twice.
  info->filesRead.emplace_back(fileName);
  static const struct { const char* list; const char* entry; XK::PathList id; } kLists[] = {
    {"AccessoryPaths", "AccessoryPath", XK::kAccessoryPaths}, {"TexturePaths", "TexturePath", XK::kTexturePaths},
    {"MaterialPaths", "MaterialPath", XK::kMaterialPaths},    {"DataPaths", "DataPath", XK::kDataPaths},
    {"LuaScriptPaths", "LuaScriptPath", XK::kLuaScriptPaths}, {"ModelPaths", "ModelPath", XK::kModelPaths},
    {"LumpPaths", "LumpPath", XK::kLumpPaths},
  };
  for (XK::XMLElement* el = root->firstChild; el; el = el->next) {
    const std::u16string name = ElementName(el, doc.get());
    if (NameIs(name, "RootDir")) {
      info->rootDirectory = xk_StrUpperCopy(ElementText(el, doc.get()));
      info->rootDirectorySet = true;
    } else if (NameIs(name, "LevelRootDir")) {
      info->levelRootFolder = xk_DataPath_NormalisePath(ElementText(el, doc.get()), false);
    } else if (NameIs(name, "LevelScriptFileName")) {
      info->levelScriptFileName = ElementText(el, doc.get());
    }
    for (const auto& l : kLists) {
      if (NameIs(name, l.list)) ReadList(info, doc.get(), el, l.entry, l.id, revision);
    }
  }
  // This can go down within one whole revision: loading 2.1 after 2.3 leaves 2.1 here, while
  // newestRevision keeps the larger value.
  info->currentRevision = revision;
  info->newestRevision = std::max(info->newestRevision, revision);
  return true;
}

void xk_DataPath_MountWads(const char* exceptName, XK::ApplicationInfo* info) {
  if (!info) return;
  for (const XK::PathEntry& entry : info->lists[XK::kDataPaths]) {
    // Compares with the entry as stored, neither normalised nor expanded, so exceptName must be
    // spelled the same way apart from case.
    if (exceptName && strcasecmp(entry.path.c_str(), exceptName) == 0) continue;
    xk_WAD_Mount(entry.path.c_str());
  }
}

int xk_DataPath_Find(XK::PathList list, std::string& out, const char* name, DataPathTest test,
                     XK::ApplicationInfo* info) {
  // A null name empties out, unlike a failed search, which returns the name in it.
  if (!name) {
    out.clear();
    return 0;
  }
  return FindIn(list, out, name, test, info, 0);
}

int xk_DataPath_FindData(XK::ApplicationInfo* info, std::string& out, const char* name, DataPathTest test) {
  return xk_DataPath_Find(XK::kDataPaths, out, name, test, info);
}
int xk_DataPath_FindLump(XK::ApplicationInfo* info, std::string& out, const char* name) {
  return xk_DataPath_Find(XK::kLumpPaths, out, name, xk_DataPath_LumpExists, info);
}
int xk_DataPath_FindScript(XK::ApplicationInfo* info, std::string& out, const char* name) {
  return xk_DataPath_Find(XK::kLuaScriptPaths, out, name, xk_DataPath_ScriptExists, info);
}
int xk_DataPath_FindTexture(XK::ApplicationInfo* info, std::string& out, const char* name) {
  return xk_DataPath_Find(XK::kTexturePaths, out, name, xk_DataPath_ImageExists, info);
}
int xk_DataPath_FindMaterial(XK::ApplicationInfo* info, std::string& out, const char* name) {
  return xk_DataPath_Find(XK::kMaterialPaths, out, name, xk_DataPath_MaterialExists, info);
}
int xk_DataPath_FindModel(XK::ApplicationInfo* info, std::string& out, const char* name) {
  return xk_DataPath_Find(XK::kModelPaths, out, name, xk_DataPath_ModelExists, info);
}

bool xk_DataPath_AnyExists(std::string& path, int* kind) {
  const std::string extension = xk_Path_GetExtension(path.c_str());
  return TryExtensions(path, kind, {{extension.c_str(), 1}});
}
bool xk_DataPath_LumpExists(std::string& path, int* kind) { return TryExtensions(path, kind, {{".CNT", 2}}); }
bool xk_DataPath_ModelExists(std::string& path, int* kind) { return TryExtensions(path, kind, {{".MDL", 3}}); }
bool xk_DataPath_MaterialExists(std::string& path, int* kind) {
  // When both files exist, .MT2 is chosen over .MTL.
  return TryExtensions(path, kind, {{".MT2", 4}, {".MTL", 5}});
}
bool xk_DataPath_ImageExists(std::string& path, int* kind) {
  return TryExtensions(path, kind, {{".TDX", 7}, {".IMG", 6}});
}
bool xk_DataPath_SoundExists(std::string& path, int* kind) {
  return TryExtensions(path, kind, {{".WAV", 9}, {".OGG", 10}});
}
bool xk_DataPath_ScriptExists(std::string& path, int* kind) {
  return TryExtensions(path, kind, {{".LOL", 11}, {".LUA", 11}});
}

// Replaces whatever extension the path has with the given one, so a caller that wants the original
// must pass it in, as xk_DataPath_AnyExists does.
bool xk_DataPath_FileExists(std::string& path, const char* extension) {
  std::string drive, dir, name;
  xk_Path_Split(path.c_str(), &drive, &dir, &name, nullptr);
  std::string base = drive + dir;
  // A bare file name is looked up beside the executable, using the global instance rather than the
  // info of the running search. A path with a folder is used as it stands.
  if (base.empty()) {
    const XK::ApplicationInfo* info = g_instance.get();
    base = info && !info->executableDirectory.empty() ? info->executableDirectory + "\\" : std::string();
  }
  const std::string candidate = base + name + (extension ? extension : "");
  // Mounted WADs are asked first, so the disk is consulted only when they don't hold the file.
  if (xk_WAD_IsActive() && xk_WAD_FindFile(candidate.c_str())) return true;
  std::string disk;
  return xk_DiskPath_Resolve(candidate.c_str(), &disk);
}

// Starts a walk over the data paths that xk_DataPath_NextDataPath continues. The position is kept
// in info, so two walks over the same info disturb each other, and adding or sorting entries
// midway can skip or repeat some.
bool xk_DataPath_FirstDataPath(XK::ApplicationInfo* info, std::string& out) {
  if (!info) return false;
  info->cursors[XK::kDataPaths] = 0;
  return xk_DataPath_NextDataPath(info, out);
}

bool xk_DataPath_NextDataPath(XK::ApplicationInfo* info, std::string& out) {
  out.clear();
  if (!info) return false;
  size_t& cursor = info->cursors[XK::kDataPaths];
  if (cursor >= info->lists[XK::kDataPaths].size()) return false;
  // Hands out the stored text, with tokens still unexpanded.
  out = info->lists[XK::kDataPaths][cursor++].path;
  return true;
}

void xk_DataPath_SetModelFolder(XK::ApplicationInfo* info, const char* filePath) {
  if (!info || !filePath) return;
  info->currentModelFolder = FolderOf(filePath);
  xk_DataPath_SetRelativeFolder(info, info->currentModelFolder, &info->modelFolderRelative);
}

void xk_DataPath_SetLumpFolder(XK::ApplicationInfo* info, const char* filePath) {
  if (!info || !filePath) return;
  info->currentSceneFolder = FolderOf(filePath);
  xk_DataPath_SetRelativeFolder(info, info->currentSceneFolder, &info->sceneFolderRelative);
}

// Passing null for either directory clears it, so set both in one call.
void xk_DataPath_SetCommonDirectories(XK::ApplicationInfo* info, const char* textures, const char* materials) {
  if (!info) return;
  info->commonTextureDirectory = textures ? xk_DataPath_NormalisePath(textures, true) : std::string();
  info->commonMaterialDirectory = materials ? xk_DataPath_NormalisePath(materials, true) : std::string();
}

std::string xk_DataPath_SubstituteToken(XK::ApplicationInfo* info, const std::string& path, int* kind) {
  *kind = 0;
  for (const Token& token : kTokens) {
    if (path.find(token.text) == std::string::npos) continue;
    const std::string value = info && token.value ? info->*token.value : std::string();
    std::string out = path;
    const size_t n = std::strlen(token.text);
    // The search resumes after the inserted value, so a value that contains its own token can't
    // loop forever.
    for (size_t at = out.find(token.text); at != std::string::npos; at = out.find(token.text, at + value.size())) {
      out.replace(at, n, value);
    }
    *kind = token.kind;
    return xk_DataPath_NormalisePath(out, false);
  }
  return xk_DataPath_NormalisePath(path, false);
}

// Brings a path to the one form the searches compare and join: backslashes, no doubled or trailing
// separator, and a leading backslash unless stripLeading is set or the path has a drive.
// "data/./maps/" becomes "\data\.\maps\", then "\data\maps", and is upper-cased at the end.
std::string xk_DataPath_NormalisePath(const std::string& path, bool stripLeading) {
  if (path.empty()) return path;
  std::string p = path;
  if (p[0] != '/' && p[0] != '\\' && p.find(':') == std::string::npos) p.insert(p.begin(), '\\');
  xk_Path_ToBackslashes(p);
  // Erasing the dot of "\.\" leaves two backslashes, so this has to run before the loop that
  // collapses them. It stops at the first "..\", leaving that and the rest of the path as they
  // are.
  for (size_t at = p.find(".\\"); at != std::string::npos; at = p.find(".\\", at)) {
    if (at > 0 && p[at - 1] == '.') break;
    p.erase(at, 1);
  }
  for (size_t at = p.find("\\\\"); at != std::string::npos; at = p.find("\\\\")) p.erase(at, 1);
  if (p.find(':') != std::string::npos && !p.empty() && p[0] == '\\') p.erase(0, 1);
  // One removal is enough, since doubled backslashes are already gone.
  if (!p.empty() && p.back() == '\\') p.pop_back();
  if (stripLeading && !p.empty() && p[0] == '\\') p.erase(0, 1);
  while (!p.empty() && static_cast<unsigned char>(p.back()) <= 0x20) p.pop_back();
  return xk_StrUpperCopy(p);
}
