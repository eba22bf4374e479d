/*
 * Answers the cloud file calls from the public in-memory map, which a test can also fill or
 * inspect directly. Names are checked before the map is touched, and the settable failures act on
 * writes alone.
 */
#include "platform/online/sim/sim_storage.h"

#include <algorithm>
#include <cstring>

#include "platform/online/online_file_name.h"

namespace XK {
namespace {


} // namespace

bool SimRemoteStorage::FileWrite(const char* name, const void* data, int32_t size) {
  // Counted before the checks, so refused writes count as well.
  ++writeCount;
  if (refuseWrites || !xk_Online_IsValidFileName(name) || size < 0 || (size > 0 && !data)) return false;
  if (static_cast<uint64_t>(size) > quota) return false;
  const auto* bytes = static_cast<const uint8_t*>(data);
  // Zero is a real limit that stores an empty file; only a negative value turns truncation off.
  // With a limit of 4, a 10-byte write keeps 4 bytes.
  const int32_t kept = truncateWritesTo >= 0 ? std::min(size, truncateWritesTo) : size;
  files[name].assign(bytes, bytes + kept);
  return true;
}

int32_t SimRemoteStorage::FileRead(const char* name, void* buffer, int32_t size) {
  ++readCount;
  if (!xk_Online_IsValidFileName(name) || size <= 0 || !buffer) return 0;
  const auto it = files.find(name);
  if (it == files.end()) return 0;
  const int32_t count = std::min(size, static_cast<int32_t>(it->second.size()));
  std::memcpy(buffer, it->second.data(), static_cast<size_t>(count));
  return count;
}

bool SimRemoteStorage::FileExists(const char* name) { return xk_Online_IsValidFileName(name) && files.count(name) != 0; }

int32_t SimRemoteStorage::GetFileSize(const char* name) {
  // This check also keeps the files[name] below from inserting an empty file for an unknown name.
  if (!FileExists(name)) return 0;
  return static_cast<int32_t>(files[name].size());
}

std::string SimRemoteStorage::GetFileNameAndSize(int32_t index, int32_t* size) {
  *size = 0;
  if (index < 0 || index >= GetFileCount()) return {};
  // Indexes follow name order, so adding a file can shift them.
  auto it = std::next(files.begin(), index);
  *size = static_cast<int32_t>(it->second.size());
  return it->first;
}

bool SimRemoteStorage::GetQuota(uint64_t* total, uint64_t* available) {
  uint64_t used = 0;
  // The total can exceed a quota lowered later; 120 bytes used of 100 then leaves 0 available
  // instead of wrapping round.
  for (const auto& [name, bytes] : files) used += bytes.size();
  *total = quota;
  *available = used >= quota ? 0 : quota - used;
  return true;
}

} // namespace XK
