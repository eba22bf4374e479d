#pragma once
// The local backend's cloud files: one plain file per name in a folder of the user's data
// directory, written whole through atomic replacement (platform/os/user_file_write.h). Names are checked
// (online_file_name.h) before any path is made from them. The quota is a fixed budget
// over the files' total size; a write that would pass it is refused.

#include <filesystem>
#include <set>
#include <string>

#include "platform/online/online.h"

namespace XK {

inline constexpr uint64_t kLocalStorageQuota = 100ull * 1024 * 1024;

class LocalRemoteStorage final : public IOnlineRemoteStorage {
public:
  explicit LocalRemoteStorage(std::filesystem::path folder, uint64_t quota = kLocalStorageQuota)
      : m_folder(std::move(folder)), m_quota(quota) {}

  bool FileWrite(const char* name, const void* data, int32_t size) override;
  int32_t FileRead(const char* name, void* buffer, int32_t size) override;
  bool FileExists(const char* name) override;
  int32_t GetFileSize(const char* name) override;
  int32_t GetFileCount() override;
  std::string GetFileNameAndSize(int32_t index, int32_t* size) override;
  bool GetQuota(uint64_t* total, uint64_t* available) override;
  std::string LastWriteFailure() const override { return m_lastWriteFailure; }

private:
  struct Entry {
    std::string name;
    int32_t size;
  };
  // The stored files in name order (temporaries and foreign names skipped).
  std::vector<Entry> List() const;
  uint64_t UsedBytes() const;

  std::filesystem::path m_folder;
  uint64_t m_quota;
  std::string m_lastWriteFailure;
  std::set<std::string> m_toldNotAFile;  // names whose non-file was logged already
};

} // namespace XK
