#include "platform/os/user_file_write.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <string_view>

namespace XK {
namespace {

constexpr std::string_view kSuffix = ".tmp";

// Closes its descriptor on every path out unless released.
class FileDescriptor {
public:
  explicit FileDescriptor(int fd) : m_fd(fd) {}
  ~FileDescriptor() {
    if (m_fd >= 0) ::close(m_fd);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int Get() const { return m_fd; }
  int Release() {
    const int fd = m_fd;
    m_fd = -1;
    return fd;
  }
  // Closes now and reports whether the close succeeded (a late write error shows here).
  bool Close() { return ::close(Release()) == 0; }

private:
  int m_fd;
};

bool WriteAll(int fd, const unsigned char* data, size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

void SyncFolder(const std::filesystem::path& folder) {
  FileDescriptor dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.Get() >= 0) ::fsync(dir.Get());
}

// A new file beside the target under a name no other writer holds: mkostemps creates it with
// O_CREAT|O_EXCL (which never follows a link) and picks another name when one is taken.
int MakeTemporary(const std::filesystem::path& target, std::filesystem::path* temporary) {
  std::string name = (target.parent_path() / ("." + target.filename().string() + "." + std::to_string(::getpid()) +
                                              "-XXXXXX"))
                         .string();
  name += kSuffix;
  const int fd = ::mkostemps(name.data(), static_cast<int>(kSuffix.size()), O_CLOEXEC);
  if (fd >= 0) *temporary = name;
  return fd;
}

// The writer's process id of a temporary's name, ".<target>.<pid>-XXXXXX.tmp" with the six
// letters or digits mkostemps puts in place of the X's, and its target's name; 0 for every other
// name.
pid_t TemporaryOwner(std::string_view name, std::string_view* target) {
  constexpr size_t kRandom = 6;
  constexpr size_t kShortest = std::string_view(".t.1-XXXXXX.tmp").size();
  if (name.size() < kShortest || name.front() != '.' || !name.ends_with(kSuffix)) return 0;
  name.remove_suffix(kSuffix.size());
  const std::string_view random = name.substr(name.size() - kRandom);
  if (!std::all_of(random.begin(), random.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; })) return 0;
  name.remove_suffix(kRandom);
  if (!name.ends_with('-')) return 0;
  name.remove_suffix(1);
  const size_t dot = name.rfind('.');
  // A target's name after the leading '.', then the process id and nothing else.
  if (dot == std::string_view::npos || dot < 2 || dot + 1 == name.size()) return 0;
  pid_t pid = 0;
  const auto [stop, error] = std::from_chars(name.data() + dot + 1, name.data() + name.size(), pid);
  *target = name.substr(1, dot - 1);
  return error == std::errc() && stop == name.data() + name.size() && pid > 0 ? pid : 0;
}

// Whether the named entry of the folder is a regular file of this user's (a link is not followed).
bool OwnRegularFile(const std::filesystem::path& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::geteuid();
}

} // namespace

bool xk_Os_ReplaceUserFile(const std::filesystem::path& target, const void* data, size_t size,
                           std::error_code* failure, UserFileSync sync) {
  const bool flushed = sync == UserFileSync::Flushed;
  std::filesystem::path temporary;
  // The first step that fails gives the reason; the clean-up after it must not replace it.
  const auto fail = [&](bool made) {
    const int reason = errno;
    if (made) ::unlink(temporary.c_str());
    if (failure) *failure = std::error_code(reason, std::generic_category());
    return false;
  };
  FileDescriptor file(MakeTemporary(target, &temporary));
  if (file.Get() < 0) return fail(false);
  if (!WriteAll(file.Get(), static_cast<const unsigned char*>(data), size) || (flushed && ::fsync(file.Get()) != 0))
    return fail(true);
  if (!file.Close() || ::rename(temporary.c_str(), target.c_str()) != 0) return fail(true);
  if (failure) failure->clear();
  // The new file is in place; a failed folder flush only risks losing the rename to a power
  // cut, which leaves the old file whole.
  if (flushed) SyncFolder(target.parent_path());
  return true;
}

int xk_Os_CreateUserFile(const std::filesystem::path& target, std::string* problem) {
  std::filesystem::path temporary;
  FileDescriptor file(MakeTemporary(target, &temporary));
  if (file.Get() < 0) {
    if (problem) *problem = std::string("cannot be made: ") + std::strerror(errno);
    return -1;
  }
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    if (problem)
      *problem = error == EISDIR ? "is a folder, not a file" : std::string("cannot be made: ") + std::strerror(error);
    return -1;
  }
  return file.Release();
}

void xk_Os_RemoveStaleTemporaries(const std::filesystem::path& folder, const UserFileTargets& targets) {
  // The error_code forms throughout: a folder that changes or goes under the walk ends it quietly
  // (a later start sweeps the rest).
  std::error_code error;
  for (std::filesystem::directory_iterator item(folder, error), end; !error && item != end; item.increment(error)) {
    const std::filesystem::path& path = item->path();
    const std::string name = path.filename().native();
    std::string_view target;  // within name
    const pid_t owner = TemporaryOwner(name, &target);
    if (owner == 0 || !targets(target) || !OwnRegularFile(path) || ::kill(owner, 0) == 0 || errno != ESRCH) continue;
    // unlink never removes a folder, should one have taken the file's place since.
    ::unlink(path.c_str());
  }
}

} // namespace XK
