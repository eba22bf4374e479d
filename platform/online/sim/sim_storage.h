#pragma once
// The sim backend's cloud files: kept in memory, with the failures a test may need.

#include <map>
#include <string>
#include <vector>

#include "platform/online/online.h"

namespace XK {

class SimRemoteStorage final : public IOnlineRemoteStorage {
public:
  std::map<std::string, std::vector<uint8_t>> files;
  bool refuseWrites = false;
  // What a refused write gives as its reason.
  std::string refusalReason;
  // A write stores only this many bytes yet reports success (a storage that lies); -1 off.
  int32_t truncateWritesTo = -1;
  uint64_t quota = 1024 * 1024;
  int writeCount = 0;
  int readCount = 0;

  bool FileWrite(const char* name, const void* data, int32_t size) override;
  int32_t FileRead(const char* name, void* buffer, int32_t size) override;
  bool FileExists(const char* name) override;
  int32_t GetFileSize(const char* name) override;
  int32_t GetFileCount() override { return static_cast<int32_t>(files.size()); }
  std::string GetFileNameAndSize(int32_t index, int32_t* size) override;
  bool GetQuota(uint64_t* total, uint64_t* available) override;
  std::string LastWriteFailure() const override { return refuseWrites ? refusalReason : std::string(); }
};

} // namespace XK
