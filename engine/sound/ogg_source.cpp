/*
 * Decodes Ogg Vorbis from a memory block or a shared file through two sets of vorbisfile callbacks
 * that end in the same Open step. Open checks the headers, rewinds, starts the decoder and caches
 * the stream's format, and only a source that passes all of this reaches the caller. After that
 * the caller reads, optionally rewinds, and finally closes the source. Each source keeps its own
 * read position, so decoders sharing a file do not disturb each other.
 */
#include "engine/sound/ogg_source.h"

#include "engine/console/console.h"
#include "engine/foundation/files/file_io.h"
#include "engine/sound/vorbis_setup.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace XK {

// The state of one decoder, also passed to vorbisfile as its datasource. A memory source uses
// memory and block; a file source uses file and filePosition.
struct OggSource {
  OggMemoryCursor memory;
  // Keeps alive the bytes that memory.data points into.
  std::shared_ptr<const std::vector<uint8_t>> block;
  std::shared_ptr<SharedSoundFile> file;
  int64_t filePosition = 0;
  OggVorbis_File decoder{};
  OggStreamInfo info;
};

SharedSoundFile::~SharedSoundFile() {
  if (file) {
    xk_fclose(file);
  }
}

size_t xk_Vorbis_ReadCallback(void* ptr, size_t size, size_t count, void* datasource) {
  auto* cursor = static_cast<OggMemoryCursor*>(datasource);
  const int64_t want = int64_t(size * count);
  // Limits the copy to what is left: at position 90 of 100, a request for 64 bytes gives 10. At
  // the end the result is 0, which vorbisfile takes as end of data.
  const int64_t n = std::max<int64_t>(0, std::min(want, cursor->size - cursor->position));
  if (n > 0) {
    std::memcpy(ptr, cursor->data + cursor->position, size_t(n));
    cursor->position += n;
  }
  return size_t(n);
}

int xk_Vorbis_SeekCallback(void* datasource, int64_t offset, int origin) {
  auto* cursor = static_cast<OggMemoryCursor*>(datasource);
  int64_t target = 0;
  switch (origin) {
    case SEEK_SET:
      target = offset;
      break;
    case SEEK_CUR:
      target = cursor->position + offset;
      break;
    case SEEK_END:
      target = cursor->size + offset;
      break;
    default:
      xk_Console_Printf("*** ERROR *** Unknown seek command in VorbisSeek");
      return -1;
  }
  // Targets outside the block are clamped and still succeed, so 5 past the end of a 100-byte block
  // lands on 100. FileSeek refuses such targets instead.
  cursor->position = std::clamp<int64_t>(target, 0, cursor->size);
  return 0;
}

long xk_Vorbis_TellCallback(void* datasource) {
  return long(static_cast<OggMemoryCursor*>(datasource)->position);
}

namespace {

size_t FileRead(void* ptr, size_t size, size_t count, void* datasource) {
  auto* source = static_cast<OggSource*>(datasource);
  SharedSoundFile& shared = *source->file;
  xk_Loading_Tick();
  // Another decoder may have moved the shared handle, so the seek and the read must happen under
  // one lock. Otherwise this source could read from the other's position.
  std::lock_guard lock(shared.lock);
  if (!shared.file || xk_fseek(shared.file, long(source->filePosition), SEEK_SET) != 0) {
    return 0;
  }
  const size_t got = xk_FileIO_Functions().Fread(ptr, size, count, shared.file);
  if (got < count) {
    xk_File_CheckReadError(size, count, shared.file);
  }
  source->filePosition += int64_t(got * size);
  return got * size;
}

// Only records the new position; the handle itself is moved in FileRead, so no lock is taken here.
// A refused seek leaves the old position in place.
int FileSeek(void* datasource, ogg_int64_t offset, int origin) {
  auto* source = static_cast<OggSource*>(datasource);
  const int64_t length = source->file->length;
  int64_t target = 0;
  switch (origin) {
    case SEEK_SET:
      target = offset;
      break;
    case SEEK_CUR:
      target = source->filePosition + offset;
      break;
    case SEEK_END:
      target = length + offset;
      break;
    default:
      return -1;
  }
  if (target < 0 || target > length) {
    return -1;
  }
  source->filePosition = target;
  return 0;
}

long FileTell(void* datasource) {
  return long(static_cast<OggSource*>(datasource)->filePosition);
}

// vorbisfile passes the OggSource as datasource, while the public callbacks expect a cursor, so
// these three adapters hand over the embedded one.
size_t MemoryRead(void* ptr, size_t size, size_t count, void* datasource) {
  return xk_Vorbis_ReadCallback(ptr, size, count, &static_cast<OggSource*>(datasource)->memory);
}
int MemorySeek(void* datasource, ogg_int64_t offset, int origin) {
  return xk_Vorbis_SeekCallback(&static_cast<OggSource*>(datasource)->memory, offset, origin);
}
long MemoryTell(void* datasource) {
  return xk_Vorbis_TellCallback(&static_cast<OggSource*>(datasource)->memory);
}

// Takes over the source: every failure frees it and returns null, so callers must not touch it
// afterwards. The header check consumes bytes, hence the seek back to 0 before the decoder opens
// the stream. Once ov_open_callbacks has succeeded, failures go through xk_OggSource_Close so that
// the decoder is cleared too.
OggSource* Open(OggSource* source, const ov_callbacks& callbacks, const char* what) {
  // The decoder trusts the setup header, so a damaged one is refused before the decoder sees it.
  if (!xk_Vorbis_CheckHeaders(callbacks.read_func, source) || callbacks.seek_func(source, 0, SEEK_SET) != 0) {
    xk_Console_Printf("SOUND: [%s] Damaged Ogg Vorbis headers", what);
    delete source;
    return nullptr;
  }
  if (ov_open_callbacks(source, &source->decoder, nullptr, 0, callbacks) != 0) {
    delete source; // a failed open leaves nothing to clear
    return nullptr;
  }
  // Only the first logical stream's headers were checked: a chained file is refused.
  if (ov_streams(&source->decoder) != 1) {
    xk_Console_Printf("SOUND: [%s] Chained Ogg Vorbis streams are not played", what);
    xk_OggSource_Close(source);
    return nullptr;
  }
  const vorbis_info* vi = ov_info(&source->decoder, -1);
  // ov_pcm_total gives a negative error code for a stream that cannot seek, so the test below
  // refuses those as well.
  const ogg_int64_t samples = ov_pcm_total(&source->decoder, -1);
  if (!vi || vi->channels <= 0 || vi->rate <= 0 || samples < 0) {
    xk_OggSource_Close(source);
    return nullptr;
  }
  source->info.channels = vi->channels;
  source->info.rate = vi->rate;
  source->info.totalSamples = samples;
  source->info.totalSeconds = ov_time_total(&source->decoder, -1);
  source->info.seekable = ov_seekable(&source->decoder) != 0;
  return source;
}

} // namespace

OggSource* xk_OggSource_OpenMemory(std::shared_ptr<const std::vector<uint8_t>> block) {
  if (!block) {
    return nullptr;
  }
  auto* source = new OggSource();
  // The pointer and size must be taken before block is moved from on the next line.
  source->memory = {block->data(), int64_t(block->size()), 0};
  source->block = std::move(block);
  // The null close callback leaves the data to the shared pointer. The file variant does the same,
  // so the file closes when its last holder lets go.
  return Open(source, ov_callbacks{MemoryRead, MemorySeek, nullptr, MemoryTell}, "memory");
}

OggSource* xk_OggSource_OpenFile(std::shared_ptr<SharedSoundFile> file) {
  if (!file || !file->file) {
    return nullptr;
  }
  auto* source = new OggSource();
  source->file = std::move(file);
  return Open(source, ov_callbacks{FileRead, FileSeek, nullptr, FileTell}, "file");
}

const OggStreamInfo& xk_OggSource_Info(const OggSource* source) {
  return source->info;
}

// ov_read often returns less than asked for, so the loop gathers pieces until the buffer is full.
// A count below bytes therefore means the end of the stream or an error.
uint32_t xk_OggSource_Read(uint8_t* buffer, uint32_t bytes, OggSource* source) {
  uint32_t done = 0;
  while (done < bytes) {
    int link = 0;
    const long got = ov_read(&source->decoder, reinterpret_cast<char*>(buffer + done), int(bytes - done), 0, 2, 1,
                             &link);
    if (got == OV_HOLE) {
      continue;
    }
    if (got <= 0) {
      break;
    }
    done += uint32_t(got);
  }
  return done;
}

bool xk_OggSource_Rewind(OggSource* source) {
  return source->info.seekable && ov_pcm_seek(&source->decoder, 0) == 0;
}

void xk_OggSource_Close(OggSource* source) {
  if (!source) {
    return;
  }
  // The decoder's own buffers have to be released before the source that contains it is deleted.
  ov_clear(&source->decoder);
  delete source;
}

} // namespace XK
