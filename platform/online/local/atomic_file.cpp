#include "platform/online/local/atomic_file.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <string>
#include <system_error>

namespace XK {
namespace {

// Closes its descriptor on every path out.
class FileDescriptor {
public:
  explicit FileDescriptor(int fd) : m_fd(fd) {}
  ~FileDescriptor() {
    if (m_fd >= 0) ::close(m_fd);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int Get() const { return m_fd; }
  // Closes now and reports whether the close succeeded (a late write error shows here).
  bool Close() {
    const int fd = m_fd;
    m_fd = -1;
    return ::close(fd) == 0;
  }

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

bool SyncFolder(const std::filesystem::path& folder) {
  FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return dir.Get() >= 0 && ::fsync(dir.Get()) == 0;
}

// The writer's process id of a temporary's name (".<target>.<pid>.tmp"); 0 for other names.
pid_t TemporaryOwner(const std::string& name) {
  static constexpr std::string_view kSuffix = ".tmp";
  if (name.size() < 2 + kSuffix.size() || name.front() != '.' || !name.ends_with(kSuffix)) return 0;
  const std::string_view stem(name.data(), name.size() - kSuffix.size());
  const size_t dot = stem.rfind('.');
  if (dot == 0 || dot == std::string_view::npos) return 0;
  pid_t pid = 0;
  const auto [end, error] = std::from_chars(stem.data() + dot + 1, stem.data() + stem.size(), pid);
  return error == std::errc() && end == stem.data() + stem.size() && pid > 0 ? pid : 0;
}

} // namespace

void xk_Online_RemoveStaleTemporaries(const std::filesystem::path& folder) {
  std::error_code error;
  for (const auto& item : std::filesystem::directory_iterator(folder, error)) {
    const pid_t owner = TemporaryOwner(item.path().filename().string());
    if (owner != 0 && ::kill(owner, 0) != 0 && errno == ESRCH) std::filesystem::remove(item.path(), error);
  }
}

bool xk_Online_WriteFileAtomic(const std::filesystem::path& target, const void* data, size_t size,
                               std::error_code* failure) {
  const std::filesystem::path folder = target.parent_path();
  const std::filesystem::path temporary =
      folder / ("." + target.filename().string() + "." + std::to_string(::getpid()) + ".tmp");
  // The first step that fails gives the reason; the clean-up after it must not replace it.
  const auto fail = [&](bool made) {
    const int reason = errno;
    if (made) ::unlink(temporary.c_str());
    if (failure) *failure = std::error_code(reason, std::generic_category());
    return false;
  };
  FileDescriptor file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  if (file.Get() < 0) return fail(false);
  if (!WriteAll(file.Get(), static_cast<const unsigned char*>(data), size) || ::fsync(file.Get()) != 0) return fail(true);
  if (!file.Close() || ::rename(temporary.c_str(), target.c_str()) != 0) return fail(true);
  if (failure) failure->clear();
  // The new file is in place; a failed folder flush only risks losing the rename to a power
  // cut, which leaves the old file whole.
  SyncFolder(folder);
  return true;
}

} // namespace XK
