#include "platform/os/user_file_write.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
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

std::atomic<uint64_t> g_flushes{0};

int Flush(int fd) {
  g_flushes.fetch_add(1, std::memory_order_relaxed);
  return ::fsync(fd);
}

void SyncFolder(const std::filesystem::path& folder) {
  FileDescriptor dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.Get() >= 0) Flush(dir.Get());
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

// The writer's process id of a temporary's name (".<target>.<pid>-XXXXXX.tmp", or the older
// ".<target>.<pid>.tmp"); 0 for other names.
pid_t TemporaryOwner(const std::string& name) {
  if (name.size() < 2 + kSuffix.size() || name.front() != '.' || !name.ends_with(kSuffix)) return 0;
  const std::string_view stem(name.data(), name.size() - kSuffix.size());
  const size_t dot = stem.rfind('.');
  if (dot == 0 || dot == std::string_view::npos) return 0;
  const char* const end = stem.data() + stem.size();
  pid_t pid = 0;
  const auto [stop, error] = std::from_chars(stem.data() + dot + 1, end, pid);
  const bool named = stop == end || (*stop == '-' && end - stop == 7);
  return error == std::errc() && named && pid > 0 ? pid : 0;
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
  if (!WriteAll(file.Get(), static_cast<const unsigned char*>(data), size) || (flushed && Flush(file.Get()) != 0))
    return fail(true);
  if (!file.Close() || ::rename(temporary.c_str(), target.c_str()) != 0) return fail(true);
  if (failure) failure->clear();
  // The new file is in place; a failed folder flush only risks losing the rename to a power
  // cut, which leaves the old file whole.
  if (flushed) SyncFolder(target.parent_path());
  return true;
}

uint64_t xk_Os_UserFileFlushes() { return g_flushes.load(std::memory_order_relaxed); }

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

void xk_Os_RemoveStaleTemporaries(const std::filesystem::path& folder) {
  std::error_code error;
  for (const auto& item : std::filesystem::directory_iterator(folder, error)) {
    const pid_t owner = TemporaryOwner(item.path().filename().string());
    if (owner != 0 && ::kill(owner, 0) != 0 && errno == ESRCH) std::filesystem::remove(item.path(), error);
  }
}

} // namespace XK
