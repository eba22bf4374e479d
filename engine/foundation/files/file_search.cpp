/*
 * Lists directory entries from two sources: matching archive names are collected in full when a
 * search starts, while disk names are read one at a time as the caller asks. Open searches form a
 * stack, and continuing or closing works on its top, so an inner search has to be closed before
 * the outer one can go on. A search is pushed only after it has something to read from, so a
 * failed start needs no close. The lookup by name at the end uses none of this state.
 */
#include "engine/foundation/files/file_search.h"

#include "engine/foundation/core/error.h"
#include "engine/foundation/files/disk_path.h"
#include "engine/foundation/files/path.h"
#include "engine/foundation/files/wad_local.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <deque>
#include <memory>
#include <vector>

namespace {

struct Search {
  std::string directory; // upper-cased, ending in '\'
  std::string pattern;   // upper-cased
  std::deque<std::string> archiveDirectories;
  std::deque<std::string> archiveFiles;
  bool archiveActive = false;
  // Set once an archive name has been handed out; together with hideDisk it ends the disk listing.
  bool archivesProduced = false;
  bool hideDisk = false;
  DIR* disk = nullptr;
  std::string diskPath;
  std::string current;
};

// Held by pointer so that growing the vector leaves each Search in place, and a name handed out by
// an outer search outlives the start of a nested one.
std::vector<std::unique_ptr<Search>> g_searches;

// "*.*" lists every name, as it does on the system the data was made on.
bool Matches(const std::string& name, const std::string& pattern) {
  if (pattern == "*.*") return true;
  return xk_WildcardMatch(xk_StrUpperCopy(name).c_str(), pattern.c_str());
}

// The directory form of a pattern: up to its first '.', and only when a '*' stands before it.
bool DirectoryPattern(const std::string& pattern, std::string* out) {
  const size_t dot = pattern.find('.');
  if (dot == std::string::npos) {
    *out = pattern;
    return true;
  }
  // With no '*' find returns npos, the largest value, so that case fails here too. "*.TXT" becomes
  // "*" and lists all directories; "DATA.*" has its '*' at 5, after the dot at 4, and lists none.
  if (pattern.find('*') > dot) return false;
  *out = pattern.substr(0, dot);
  return true;
}

// A directory matches the pattern's directory form, a file the whole pattern.
bool EntryMatches(const std::string& name, bool isDirectory, const std::string& pattern) {
  if (!isDirectory) return Matches(name, pattern);
  std::string directoryPattern;
  return DirectoryPattern(pattern, &directoryPattern) && Matches(name, directoryPattern);
}

// The archive side of a search: every matching subdirectory and file of the directory in every
// archive where it resolves, in lookup order (a name in several archives is listed once each).
bool xk_WAD_FindFirstInArchives(Search* s) {
  for (const XK::WadGroup* group : XK::xk_WAD_GroupList()) {
    for (const XK::WadArchive* a : group->archives) {
      const int dir = XK::xk_WAD_FindDirectoryInArchive(a, s->directory);
      if (dir < 0) continue;
      const XK::WadDirectory& d = a->directories[static_cast<size_t>(dir)];
      for (int sub : d.subdirectories) {
        const char* name = a->directories[static_cast<size_t>(sub)].name;
        // The queues hold copies of the names, so later calls need no access to the archive
        // tables.
        if (EntryMatches(name, true, s->pattern)) s->archiveDirectories.emplace_back(name);
      }
      for (int f : d.files) {
        const char* name = a->files[static_cast<size_t>(f)].name;
        if (EntryMatches(name, false, s->pattern)) s->archiveFiles.emplace_back(name);
      }
    }
  }
  return !s->archiveDirectories.empty() || !s->archiveFiles.empty();
}

// Hands out directories before files, across all archives. Names of a kind not wanted stay queued,
// and a later call can still ask for them.
const char* xk_WAD_FindNextInArchives(Search* s, bool wantFiles, bool wantDirectories) {
  std::deque<std::string>* from = nullptr;
  if (wantDirectories && !s->archiveDirectories.empty()) {
    from = &s->archiveDirectories;
  } else if (wantFiles && !s->archiveFiles.empty()) {
    from = &s->archiveFiles;
  }
  if (!from) return nullptr;
  s->current = from->front();
  from->pop_front();
  s->archivesProduced = true;
  return s->current.c_str();
}

const char* NextFromDisk(Search* s, bool wantFiles, bool wantDirectories) {
  // With hideDisk set, a single archive name suppresses the disk entries that remain; if the
  // archives gave none, the disk is still listed.
  if (!s->disk || (s->archivesProduced && s->hideDisk)) return nullptr;
  while (dirent* e = readdir(s->disk)) {
    const std::string name = e->d_name;
    if (name.empty() || name[0] == '.') continue; // ".", ".." and hidden entries
    struct stat st = {};
    // stat follows links, so a link to a directory counts as a directory and a dangling link is
    // skipped.
    if (stat((s->diskPath + "/" + name).c_str(), &st) != 0) continue;
    const bool isDirectory = S_ISDIR(st.st_mode);
    // readdir has already moved on, so an entry skipped for its kind is not offered again, unlike
    // the archive queues.
    if (isDirectory ? !wantDirectories : !wantFiles) continue;
    if (!EntryMatches(name, isDirectory, s->pattern)) continue;
    s->current = name;
    return s->current.c_str();
  }
  return nullptr;
}

// Closes the search's handle on the disk directory.
void xk_File_FindCloseOnDisk(Search* s) {
  if (s->disk) closedir(s->disk);
  s->disk = nullptr;
}

} // namespace

int xk_File_FindFirst(const char* directory, const char* pattern) {
  if (!directory) return xk_SetLastError(XK::ERR_FILE_NOT_FOUND);
  auto s = std::make_unique<Search>();
  s->directory = xk_StrUpperCopy(directory);
  // An empty directory stays empty here, which is why the disk side below substitutes ".".
  xk_Path_AddSeparator(s->directory);
  s->pattern = xk_StrUpperCopy(pattern ? pattern : "*.*");
  if (xk_WAD_IsActive()) s->archiveActive = xk_WAD_FindFirstInArchives(s.get());
  if (!xk_WAD_IsArchivesOnly()) {
    xk_DiskPath_Resolve(s->directory.empty() ? "." : s->directory.c_str(), &s->diskPath);
    s->disk = opendir(s->diskPath.c_str());
  }
  // An open disk directory is enough to succeed even when nothing in it matches; the first
  // xk_File_FindNext then returns null. On this failure path no stream is open, so dropping the
  // search leaks nothing.
  if (!s->archiveActive && !s->disk) return xk_SetLastError(XK::ERR_FILE_NOT_FOUND);
  s->hideDisk = xk_WAD_GetListWadOnly();
  g_searches.push_back(std::move(s));
  return 0;
}

const char* xk_File_FindNext(bool wantFiles, bool wantDirectories) {
  if (g_searches.empty()) return nullptr;
  Search* s = g_searches.back().get();
  // The second source is asked only when the first has nothing for this call.
  if (xk_WAD_IsWadFirst()) {
    if (const char* name = xk_WAD_FindNextInArchives(s, wantFiles, wantDirectories)) return name;
    return NextFromDisk(s, wantFiles, wantDirectories);
  }
  if (const char* name = NextFromDisk(s, wantFiles, wantDirectories)) return name;
  return xk_WAD_FindNextInArchives(s, wantFiles, wantDirectories);
}

const char* xk_File_FindNextEntry() { return xk_File_FindNext(true, true); }
const char* xk_File_FindNextFile() { return xk_File_FindNext(true, false); }
const char* xk_File_FindNextDirectory() { return xk_File_FindNext(false, true); }

int xk_File_FindClose(const char* directory) {
  if (g_searches.empty() || !directory) return xk_SetLastError(XK::ERR_BAD_DATA);
  std::string wanted = directory;
  xk_Path_AddSeparator(wanted);
  Search* s = g_searches.back().get();
  // "data" closes a search of "DATA\". On a mismatch the search stays open and on top.
  if (strcasecmp(wanted.c_str(), s->directory.c_str()) != 0) return xk_SetLastError(XK::ERR_BAD_DATA);
  // Must come before the pop, because destroying a Search does not close its directory stream.
  xk_File_FindCloseOnDisk(s);
  g_searches.pop_back();
  return 0;
}

int xk_File_FindAnywhere(const char* name, std::string& found) {
  found.clear();
  if (!name) return xk_SetLastError(XK::ERR_FILE_NOT_FOUND);
  // Archives are asked first here whatever the listing order is, and a hit returns the name as the
  // caller spelled it.
  if (xk_WAD_IsActive() && xk_WAD_FindFile(name)) {
    found = name;
    return 0;
  }
  if (xk_DiskPath_Resolve(name, &found)) return 0;
  found.clear();
  return xk_SetLastError(XK::ERR_FILE_NOT_FOUND);
}
