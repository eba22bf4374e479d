#include "platform/os/user_file.h"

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

// Opens without waiting and checks the descriptor; -1 with `out` telling why when refused.
int OpenChecked(const std::filesystem::path& file, int flags, UserFileRead* out) {
  const int fd = ::open(file.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
  if (fd < 0) {
    const int error = errno;
    struct stat info {};
    if (error == ENOENT || error == ENOTDIR) {  // no such file, or a file where a folder belongs
      out->status = UserFileStatus::Missing;
    } else if (::stat(file.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
      out->status = UserFileStatus::NotAFile;  // a folder opened for writing, a socket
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
  // A regular file never waits: its reads and writes may block again, as usual.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

// Reads up to `size` bytes from the descriptor, which it closes.
UserFileRead ReadAndClose(int fd, size_t size) {
  UserFileRead out;
  out.bytes.resize(size);
  size_t have = 0;
  while (have < out.bytes.size()) {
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

} // namespace

UserFileRead xk_Os_ReadUserFile(const std::filesystem::path& file, size_t limit) {
  UserFileRead out;
  const int fd = OpenChecked(file, O_RDONLY, &out);
  if (fd < 0) return out;
  const UserFileRead tooLarge{UserFileStatus::TooLarge, {}, "is larger than " + std::to_string(limit) + " bytes"};
  struct stat info {};
  if (::fstat(fd, &info) == 0 && static_cast<unsigned long long>(info.st_size) > limit) {
    ::close(fd);
    return tooLarge;
  }
  // One byte past the bound at most: a file that grew meanwhile is caught.
  out = ReadAndClose(fd, limit + 1);
  return out.status == UserFileStatus::Read && out.bytes.size() > limit ? tooLarge : out;
}

UserFileRead xk_Os_ReadUserFileStart(const std::filesystem::path& file, size_t size) {
  UserFileRead out;
  const int fd = OpenChecked(file, O_RDONLY, &out);
  return fd < 0 ? out : ReadAndClose(fd, size);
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

int xk_Os_CreateUserFile(const std::filesystem::path& file, std::string* problem) {
  UserFileRead refused;
  // O_TRUNC waits for the check: a FIFO or a device must not be touched.
  const int fd = OpenChecked(file, O_WRONLY | O_CREAT, &refused);
  if (fd < 0 || ::ftruncate(fd, 0) != 0) {
    if (fd >= 0) {
      refused.problem = std::string("cannot be emptied: ") + std::strerror(errno);
      ::close(fd);
    }
    if (problem) *problem = refused.problem.empty() ? "cannot be made: its folder is missing" : refused.problem;
    return -1;
  }
  return fd;
}

} // namespace XK
