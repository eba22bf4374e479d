#pragma once
// Cloud files for the game: XK::IRemoteStorage and its file objects, over the online
// layer's remote storage (online.h). Files are read and written whole; names are flat
// (the backend refuses separators and "..").
//
// Ownership: xk_CreateRemoteStorage's object belongs to the caller (delete it); a file
// object from OpenFile belongs to the caller until CloseFile. RemoteFile closes one on
// every path out of a scope.
//
// Threads: main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace XK {

class IOnlineRemoteStorage;

class IRemoteStorageFile {
public:
  virtual ~IRemoteStorageFile() = default;
  // Reads the file into the buffer, asking for `size` bytes: 0 when exactly that many came,
  // 1 otherwise (the buffer holds what came).
  virtual int Read(void* buffer, int32_t size) = 0;
  // Writes `size` bytes as the whole file: 0 on success, 1 when refused.
  virtual int Write(const void* buffer, int32_t size) = 0;
  virtual void GetName(std::string* out) const = 0;
  // The stored size (0 for a missing file); answers 0.
  virtual int GetSize(int32_t* out) = 0;
};

struct RemoteFileEntry {
  std::string name;
  int32_t size = 0;
};

class IRemoteStorage {
public:
  virtual ~IRemoteStorage() = default;
  // 0, or 30 (ERR_INVALID_PARAMETER) when the platform has no remote storage.
  virtual int Initialise() = 0;
  // Once a frame; nothing to do for the online layer's storage.
  virtual void Update() = 0;
  virtual bool IsAvailable() const = 0;
  virtual void ListFiles(std::vector<RemoteFileEntry>* out) = 0;
  // A file object for the name (the file need not exist); null when it cannot be made.
  virtual IRemoteStorageFile* OpenFile(const char* name) = 0;
  // Destroys a file object; null is ignored.
  virtual void CloseFile(IRemoteStorageFile* file) = 0;
  // False for an empty name.
  virtual bool FileExists(const char* name) = 0;
  // The reason the last refused write gave, in the system's words ("No space left on
  // device"); "" when none is known.
  virtual std::string LastWriteFailure() const { return {}; }
};

class CSteamStorageFile final : public IRemoteStorageFile {
public:
  CSteamStorageFile(std::string name, IOnlineRemoteStorage* storage) : m_name(std::move(name)), m_storage(storage) {}
  int Read(void* buffer, int32_t size) override;
  int Write(const void* buffer, int32_t size) override;
  void GetName(std::string* out) const override { *out = m_name; }
  int GetSize(int32_t* out) override;

private:
  std::string m_name;
  IOnlineRemoteStorage* m_storage;  // null when the storage never started: every operation fails
};

class CSteamStorage final : public IRemoteStorage {
public:
  int Initialise() override;
  void Update() override {}
  bool IsAvailable() const override { return m_storage != nullptr; }
  void ListFiles(std::vector<RemoteFileEntry>* out) override;
  IRemoteStorageFile* OpenFile(const char* name) override;
  void CloseFile(IRemoteStorageFile* file) override { delete file; }
  bool FileExists(const char* name) override;
  std::string LastWriteFailure() const override;

private:
  IOnlineRemoteStorage* m_storage = nullptr;  // the running backend's, from Initialise
};

// Closes a file object through its storage when the scope ends.
class RemoteFile {
public:
  RemoteFile(IRemoteStorage* storage, IRemoteStorageFile* file) : m_storage(storage), m_file(file) {}
  ~RemoteFile() {
    if (m_file) m_storage->CloseFile(m_file);
  }
  RemoteFile(const RemoteFile&) = delete;
  RemoteFile& operator=(const RemoteFile&) = delete;
  IRemoteStorageFile* operator->() const { return m_file; }
  explicit operator bool() const { return m_file != nullptr; }

private:
  IRemoteStorage* m_storage;
  IRemoteStorageFile* m_file;
};

} // namespace XK

// Null when `flag` is non-zero; otherwise a new, not yet initialised XK::CSteamStorage.
XK::IRemoteStorage* xk_CreateRemoteStorage(int flag);
