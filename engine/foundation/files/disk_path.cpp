/*
 * Resolves a path one component at a time, looking each up in the index of the folder resolved so
 * far. Folders are scanned on first use and kept in one map under one lock. Found names take the
 * disk's spelling, and the rest are copied as given. Code that changes a folder drops its index
 * through the forget functions, which expect resolved disk paths.
 */
#include "engine/foundation/files/disk_path.h"

#include "engine/foundation/files/path.h"
#include "engine/foundation/files/static_object.h"

#include <dirent.h>
#include <sys/stat.h>

#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

// Names of one directory by their upper-cased form, with the directory's change time when
// it was scanned. An exact spelling wins over other cases.
struct DirectoryIndex {
  // A list, because names differing only in case share a key: "Readme" and "README" both sit under
  // "README".
  std::unordered_map<std::string, std::vector<std::string>> names;
  struct timespec changed = {};
};

struct Indexes {
  std::mutex lock;
  std::unordered_map<std::string, DirectoryIndex> byFolder;
};

Indexes& State() { return xk_StaticObject<Indexes>(); }

struct timespec ChangeTime(const std::string& dir) {
  struct stat st = {};
  if (stat(dir.empty() ? "." : dir.c_str(), &st) != 0) return {};
  return st.st_mtim;
}

DirectoryIndex ScanLocked(const std::string& dir) {
  DirectoryIndex index;
  // Taken before the entries are read, so a change made during the scan can still show as a newer
  // time on a later miss.
  index.changed = ChangeTime(dir);
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return index;
  while (dirent* e = readdir(d)) {
    std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    index.names[xk_StrUpperCopy(std::string(name))].emplace_back(name);
  }
  closedir(d);
  return index;
}

bool LookUp(const DirectoryIndex& index, std::string_view name, std::string* spelled) {
  auto hit = index.names.find(xk_StrUpperCopy(std::string(name)));
  if (hit == index.names.end()) return false;
  *spelled = hit->second.front();
  // Without an exact match the first name readdir listed stays chosen.
  for (const std::string& s : hit->second) {
    if (s == name) *spelled = s;
  }
  return true;
}

// Finds `name` in `dir` (a resolved disk folder ending in '/', or "" for the current one).
// A miss rescans the directory when it changed since it was indexed.
bool FindLocked(const std::string& dir, std::string_view name, std::string* spelled) {
  auto& index = State().byFolder;
  auto it = index.find(dir);
  if (it == index.end()) {
    it = index.emplace(dir, ScanLocked(dir)).first;
    // The scan has just been made, so a miss here is final.
    return LookUp(it->second, name, spelled);
  }
  // A hit is answered from the index alone; only a miss costs a stat call.
  if (LookUp(it->second, name, spelled)) return true;
  const struct timespec now = ChangeTime(dir);
  if (now.tv_sec == it->second.changed.tv_sec && now.tv_nsec == it->second.changed.tv_nsec) {
    return false;
  }
  it->second = ScanLocked(dir);
  return LookUp(it->second, name, spelled);
}

std::string FolderOf(const std::string& diskPath) {
  const size_t slash = diskPath.find_last_of('/');
  return slash == std::string::npos ? std::string() : diskPath.substr(0, slash + 1);
}

} // namespace

bool xk_DiskPath_Resolve(const char* path, std::string* out) {
  out->clear();
  if (!path || !*path) return false;
  std::string p(path);
  for (char& c : p) {
    if (c == '\\') c = '/';
  }
  std::string resolved;
  size_t i = 0;
  if (p[0] == '/') {
    resolved = "/";
    i = 1;
  }
  std::lock_guard<std::mutex> lock(State().lock);
  bool found = true;
  while (i <= p.size()) {
    size_t end = p.find('/', i);
    if (end == std::string::npos) end = p.size();
    std::string_view part(p.data() + i, end - i);
    const bool last = end >= p.size();
    i = end + 1;
    if (part.empty() || part == ".") {
      if (last) break;
      continue;
    }
    std::string spelled;
    // The scan leaves ".." out, so it is passed on for the system to follow.
    if (part == "..") {
      spelled = "..";
    } else if (found && FindLocked(resolved, part, &spelled)) {
      // spelled as on disk
    } else {
      // Stays false from here on, which stops lookups below a folder that was not found.
      found = false;
      spelled = std::string(part);
    }
    resolved += spelled;
    // Folder keys end in '/', the form FolderOf produces, so xk_DiskPath_Forget drops the same
    // entry.
    if (!last) resolved += '/';
  }
  // "data/maps/" loses its last slash, while the root "/" keeps it.
  if (!resolved.empty() && resolved.back() == '/' && resolved.size() > 1) resolved.pop_back();
  *out = resolved.empty() ? "." : resolved;
  return found;
}

void xk_DiskPath_Forget(const std::string& diskPath) {
  std::lock_guard<std::mutex> lock(State().lock);
  State().byFolder.erase(FolderOf(diskPath));
}

void xk_DiskPath_ForgetAll() {
  std::lock_guard<std::mutex> lock(State().lock);
  State().byFolder.clear();
}
