#pragma once
// Ogg Vorbis decoding through vorbisfile over the engine's own read, seek and tell functions,
// from a block in memory or from an engine file shared by several decoders (each keeps its
// own position and seeks before it reads, under the file's lock).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace XK {

struct FileHandle;

// One open file that several decoders read.
struct SharedSoundFile {
  SharedSoundFile() = default;
  ~SharedSoundFile(); // closes the file
  SharedSoundFile(const SharedSoundFile&) = delete;
  SharedSoundFile& operator=(const SharedSoundFile&) = delete;
  FileHandle* file = nullptr;
  int64_t length = 0;
  std::mutex lock;
};

struct OggSource;

struct OggStreamInfo {
  int channels = 0;
  long rate = 0;
  double totalSeconds = 0.0;
  int64_t totalSamples = 0;
  bool seekable = false;
};

OggSource* xk_OggSource_OpenMemory(std::shared_ptr<const std::vector<uint8_t>> block);
OggSource* xk_OggSource_OpenFile(std::shared_ptr<SharedSoundFile> file);
const OggStreamInfo& xk_OggSource_Info(const OggSource* source);
// Decodes 16-bit little-endian signed samples until `bytes` are produced or the stream ends;
// answers the bytes produced. A hole in the data is skipped; any other error ends the stream.
uint32_t xk_OggSource_Read(uint8_t* buffer, uint32_t bytes, OggSource* source);
bool xk_OggSource_Rewind(OggSource* source);
void xk_OggSource_Close(OggSource* source);

// The memory functions handed to vorbisfile (exposed for tests): datasource is an
// OggMemoryCursor.
struct OggMemoryCursor {
  const uint8_t* data = nullptr;
  int64_t size = 0;
  int64_t position = 0;
};
size_t xk_Vorbis_ReadCallback(void* ptr, size_t size, size_t count, void* datasource);
int xk_Vorbis_SeekCallback(void* datasource, int64_t offset, int origin);
long xk_Vorbis_TellCallback(void* datasource);

} // namespace XK
