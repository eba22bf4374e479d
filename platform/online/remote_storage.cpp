/*
 * Reads and writes named cloud files through the running online backend's storage. CSteamStorage
 * borrows that storage in Initialise, and OpenFile copies the pointer into each file object. A
 * file object opened before Initialise therefore keeps a null storage, and its reads and writes go
 * on failing after a later Initialise.
 */
#include "platform/online/remote_storage.h"

#include <new>

#include "engine/foundation/core/error.h"
#include "platform/online/online.h"
#include "platform/online/online_backend.h"

namespace XK {

int CSteamStorageFile::Read(void* buffer, int32_t size) {
  if (!m_storage) return 1;
  // Asking 100 bytes of an 80-byte file is a failure even though 80 arrive, so callers size the
  // request with GetSize.
  return m_storage->FileRead(m_name.c_str(), buffer, size) == size ? 0 : 1;
}

int CSteamStorageFile::Write(const void* buffer, int32_t size) {
  if (!m_storage) return 1;
  return m_storage->FileWrite(m_name.c_str(), buffer, size) ? 0 : 1;
}

int CSteamStorageFile::GetSize(int32_t* out) {
  *out = m_storage ? m_storage->GetFileSize(m_name.c_str()) : 0;
  return 0;
}

int CSteamStorage::Initialise() {
  IOnline* online = xk_Online_Get();
  m_storage = online ? online->RemoteStorage() : nullptr;
  if (!m_storage) return ERR_INVALID_PARAMETER;
  uint64_t total = 0, available = 0;
  m_storage->GetQuota(&total, &available);
  return 0;
}

void CSteamStorage::ListFiles(std::vector<RemoteFileEntry>* out) {
  out->clear();
  if (!m_storage) return;
  // Sized up front so that the storage can write each size straight into its entry.
  out->resize(static_cast<size_t>(m_storage->GetFileCount()));
  for (size_t i = 0; i < out->size(); ++i) {
    RemoteFileEntry& entry = (*out)[i];
    entry.name = m_storage->GetFileNameAndSize(static_cast<int32_t>(i), &entry.size);
  }
}

IRemoteStorageFile* CSteamStorage::OpenFile(const char* name) {
  // A null name becomes an empty one, since std::string cannot be built from null.
  return new (std::nothrow) CSteamStorageFile(name ? name : "", m_storage);
}

bool CSteamStorage::FileExists(const char* name) {
  if (!name || !*name || !m_storage) return false;
  return m_storage->FileExists(name);
}

std::string CSteamStorage::LastWriteFailure() const { return m_storage ? m_storage->LastWriteFailure() : std::string(); }

} // namespace XK

XK::IRemoteStorage* xk_CreateRemoteStorage(int flag) {
  if (flag != 0) return nullptr;
  return new (std::nothrow) XK::CSteamStorage();
}
