#include "platform/os/runtime_dir.h"

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace XK {
namespace {

bool IsUsableDirectory(const char* path) {
  struct stat info {};
  return path && path[0] == '/' && ::stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

// Ours alone: a real directory (not a link to one), owned by this user, closed to others.
bool IsPrivateDirectory(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
         (info.st_mode & 077) == 0;
}

} // namespace

std::filesystem::path xk_Os_PrepareRuntimeDir() {
  const char* given = std::getenv("XDG_RUNTIME_DIR");
  if (IsUsableDirectory(given)) return given;
  std::error_code ec;
  const std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
  if (ec) return {};
  const std::string fallback = (temp / ("tolmaran-runtime-" + std::to_string(::geteuid()))).string();
  // mkdir refuses a name that exists, whatever it is; the checks then decide whether to use it.
  ::mkdir(fallback.c_str(), 0700);
  if (!IsPrivateDirectory(fallback)) return {};
  ::setenv("XDG_RUNTIME_DIR", fallback.c_str(), 1);
  return fallback;
}

} // namespace XK
