#include "platform/os/user_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace XK {
namespace {

// What stands under the name, when it is not a regular file ("" when it is one).
std::string NotAFileKind(mode_t mode) {
  if (S_ISREG(mode)) return {};
  if (S_ISDIR(mode)) return "is a folder, not a file";
  if (S_ISFIFO(mode)) return "is a FIFO, not a file";
  if (S_ISSOCK(mode)) return "is a socket, not a file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device, not a file";
  return "is not a file";
}

// Opens for reading without waiting and checks the descriptor: -1 with `out` telling why when
// refused, else the descriptor with the file's size in `size`. O_NONBLOCK stays on: it changes
// nothing for a regular file's reads.
int OpenChecked(const std::filesystem::path& file, UserFileRead* out, size_t* size) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    struct stat info {};
    if (error == ENOENT || error == ENOTDIR) {  // no such file, or a file where a folder belongs
      out->status = UserFileStatus::Missing;
    } else if (::stat(file.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
      out->status = UserFileStatus::NotAFile;  // a socket
      out->problem = NotAFileKind(info.st_mode);
    } else {
      out->status = UserFileStatus::Unreadable;
      out->problem = std::string("cannot be opened: ") + std::strerror(error);
    }
    return -1;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    out->status = UserFileStatus::NotAFile;
    out->problem = NotAFileKind(info.st_mode);
    ::close(fd);
    return -1;
  }
  *size = info.st_size > 0 ? static_cast<size_t>(info.st_size) : 0;
  return fd;
}

// Reads up to `cap` bytes from the descriptor, which it closes. The buffer starts at the size
// the file had when opened (`size`), plus the byte that shows a file grown since, and grows only
// when the file did: a small file under a large bound costs its own size, never the bound's.
UserFileRead ReadAndClose(int fd, size_t size, size_t cap) {
  UserFileRead out;
  out.bytes.resize(cap == 0 ? 0 : std::min(size, cap - 1) + 1);
  size_t have = 0;
  while (have < cap) {
    if (have == out.bytes.size()) out.bytes.resize(std::min(cap, std::max<size_t>(2 * have, 4096)));
    const ssize_t got = ::read(fd, out.bytes.data() + have, out.bytes.size() - have);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      return {UserFileStatus::Unreadable, {}, std::string("cannot be read: ") + std::strerror(error)};
    }
    have += static_cast<size_t>(got);
  }
  ::close(fd);
  out.bytes.resize(have);
  out.status = UserFileStatus::Read;
  return out;
}

UserFileRead TooLarge(size_t limit) {
  return {UserFileStatus::TooLarge, {}, "is larger than " + std::to_string(limit) + " bytes"};
}

} // namespace

UserFileRead xk_Os_ReadUserFile(const std::filesystem::path& file, size_t limit) {
  UserFileRead out;
  size_t size = 0;
  const int fd = OpenChecked(file, &out, &size);
  if (fd < 0) return out;
  if (size > limit) {
    ::close(fd);
    return TooLarge(limit);
  }
  // One byte past the bound at most: a file that grew meanwhile is caught.
  out = ReadAndClose(fd, size, limit + 1);
  return out.status == UserFileStatus::Read && out.bytes.size() > limit ? TooLarge(limit) : out;
}

UserFileRead xk_Os_ReadUserFileStart(const std::filesystem::path& file, size_t size) {
  UserFileRead out;
  size_t stored = 0;
  const int fd = OpenChecked(file, &out, &stored);
  return fd < 0 ? out : ReadAndClose(fd, stored, size);
}

std::filesystem::path xk_Os_SetAsideUserFile(const std::filesystem::path& file) {
  for (int copy = 1; copy <= 9; ++copy) {
    std::filesystem::path aside = file;
    aside.replace_filename(file.stem().string() + "-damaged" + (copy > 1 ? "-" + std::to_string(copy) : "") +
                           file.extension().string());
    // link() never replaces what stands under the new name; the old name then goes.
    if (::link(file.c_str(), aside.c_str()) != 0) {
      if (errno == EEXIST) continue;
      return {};
    }
    ::unlink(file.c_str());
    return aside;
  }
  return {};
}

} // namespace XK
