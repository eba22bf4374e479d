/*
 * Keeps named files in one flat folder without an index of its own: count, order, sizes and used
 * space are worked out from the folder at each call, so files changed by other means are seen.
 * Names are validated before they are joined to the folder. A write passes the argument and quota
 * checks before the file is replaced, and the reason for a refusal is kept for LastWriteFailure.
 */
#include "platform/online/local/local_storage.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <system_error>

#include "platform/os/user_file_write.h"
#include "platform/online/online_file_name.h"
#include "platform/online/online_host.h"
#include "platform/os/user_file.h"

namespace XK {

std::vector<LocalRemoteStorage::Entry> LocalRemoteStorage::List() const {
  std::vector<Entry> entries;
  std::error_code error;
  // With an error code, the iterator of a missing folder equals the end iterator, so the list is
  // simply empty before the first write.
  for (const auto& item : std::filesystem::directory_iterator(m_folder, error)) {
    const std::string name = item.path().filename().string();
    std::error_code sizeError;
    if (!xk_Online_IsValidFileName(name) || !item.is_regular_file(sizeError)) continue;
    const uintmax_t size = item.file_size(sizeError);
    // Sizes are 32-bit in the interface, so a file above 2147483647 bytes is left out.
    if (sizeError || size > static_cast<uintmax_t>(std::numeric_limits<int32_t>::max())) continue;
    entries.push_back({name, static_cast<int32_t>(size)});
  }
  // Directory order is unspecified; sorting makes an index name the same file from one call to the
  // next while the folder is unchanged.
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
  return entries;
}

uint64_t LocalRemoteStorage::UsedBytes() const {
  uint64_t used = 0;
  for (const Entry& entry : List()) used += static_cast<uint64_t>(entry.size);
  return used;
}

bool LocalRemoteStorage::FileWrite(const char* name, const void* data, int32_t size) {
  std::error_code error;
  // The arguments are checked first because the quota sum relies on a valid name and a size that
  // is not negative. The file being replaced gives its bytes back: with a quota of 100, 90 used
  // and an old file of 30, a new size of 40 just fits and 41 is refused.
  if (!xk_Online_IsValidFileName(name) || size < 0 || (size > 0 && !data))
    error = std::make_error_code(std::errc::invalid_argument);
  else if (UsedBytes() - static_cast<uint64_t>(GetFileSize(name)) + static_cast<uint64_t>(size) > m_quota)
    error = std::make_error_code(std::errc::no_space_on_device);  // the budget counts as the disk
  else {
    std::filesystem::create_directories(m_folder, error);
    xk_Os_ReplaceUserFile(m_folder / name, data, static_cast<size_t>(size), &error);
  }
  // A successful write clears the reason left by an earlier failure.
  m_lastWriteFailure = error ? error.message() : std::string();
  return !error;
}

int32_t LocalRemoteStorage::FileRead(const char* name, void* buffer, int32_t size) {
  if (!xk_Online_IsValidFileName(name) || size <= 0 || !buffer) return 0;
  // A file shorter than the buffer yields fewer bytes, and the return value tells how many. The
  // copy below relies on the reader giving no more than the size asked for.
  const UserFileRead read = xk_Os_ReadUserFileStart(m_folder / name, static_cast<size_t>(size));
  if (read.status != UserFileStatus::Read) return 0;
  std::copy(read.bytes.begin(), read.bytes.end(), static_cast<char*>(buffer));
  return static_cast<int32_t>(read.bytes.size());
}

bool LocalRemoteStorage::FileExists(const char* name) {
  if (!xk_Online_IsValidFileName(name)) return false;
  std::error_code error;
  // status follows symbolic links, so a link to a regular file counts as a file.
  const std::filesystem::file_status status = std::filesystem::status(m_folder / name, error);
  if (std::filesystem::is_regular_file(status)) return true;
  // A folder, a device, a FIFO or a socket under a file's name is no file: it is said once (the
  // menus ask every frame), as for every other file of the user's folders.
  if (std::filesystem::exists(status) && m_toldNotAFile.insert(name).second) {
    const std::filesystem::path path = m_folder / name;
    // Zero bytes are asked for because only the description of the problem is wanted.
    const std::string problem = xk_Os_ReadUserFileStart(path, 0).problem;
    xk_Online_Log("ONLINE: [%s] %s; it is not used\n", path.c_str(), problem.c_str());
    // Told on standard error too: the log may be what cannot be made.
    std::fprintf(stderr, "tolmaran: %s %s; it is not used\n", path.c_str(), problem.c_str());
  }
  return false;
}

int32_t LocalRemoteStorage::GetFileSize(const char* name) {
  // This also gives 0 for a bad name or a non-file, which FileWrite relies on when it subtracts
  // the old size.
  if (!FileExists(name)) return 0;
  std::error_code error;
  const uintmax_t size = std::filesystem::file_size(m_folder / name, error);
  if (error || size > static_cast<uintmax_t>(std::numeric_limits<int32_t>::max())) return 0;
  return static_cast<int32_t>(size);
}

int32_t LocalRemoteStorage::GetFileCount() { return static_cast<int32_t>(List().size()); }

std::string LocalRemoteStorage::GetFileNameAndSize(int32_t index, int32_t* size) {
  *size = 0;
  // The folder is listed anew here, so an index holds only until a file is added or removed.
  const std::vector<Entry> entries = List();
  if (index < 0 || index >= static_cast<int32_t>(entries.size())) return {};
  *size = entries[static_cast<size_t>(index)].size;
  return entries[static_cast<size_t>(index)].name;
}

bool LocalRemoteStorage::GetQuota(uint64_t* total, uint64_t* available) {
  // Use can exceed the quota when files arrive by other means. With 120 used of 100, the available
  // space is 0 instead of a wrapped unsigned number.
  const uint64_t used = UsedBytes();
  *total = m_quota;
  *available = used >= m_quota ? 0 : m_quota - used;
  return true;
}

} // namespace XK
