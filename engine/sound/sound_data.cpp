// Loading sound files into shared sound data records.

#include "engine/sound/ogg_source.h"
#include "engine/sound/riff_reader.h"
#include "engine/sound/sound_local.h"
#include "engine/sound/sound_stream.h"

#include "engine/foundation/core/memory.h"
#include "engine/foundation/data/data_path.h"
#include "engine/foundation/files/file_io.h"
#include "engine/foundation/files/path.h"
#include "engine/foundation/log/log.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace XK {

namespace {

// Constructs the record in place in a block from the data pool, or gives null when the pool has
// none. The record is on no list yet, so a failed load can drop it with FreeRecord alone.
SoundData* NewRecord(const char* fullName) {
  void* block = xk_Pool_Alloc(g_sound.dataPool, 0);
  if (!block) {
    return nullptr;
  }
  auto* data = new (block) SoundData();
  data->fullName = fullName;
  return data;
}

// Placement new made the record, so its destructor is run by hand before the block goes back to
// the pool. It does not unlink: xk_SoundData_Destroy takes a listed record off the list first.
void FreeRecord(SoundData* data) {
  data->~SoundData();
  xk_Pool_Free(g_sound.dataPool, data);
}

// Whole frames, and at least one, however low the rate.
uint32_t BytesPerHalfSecond(const SoundData* data) {
  // An Ogg record gets here before its range check, and one 4-bit channel gives 4 / 8 = 0 bytes,
  // so blockSize can be 0; the 1 keeps the remainder below from dividing by zero.
  const uint32_t block = std::max<uint32_t>(data->blockSize, 1);
  // At 11025 Hz with 4-byte frames this is 11025 * 4 / 2 = 22050, which is cut to 22048 so that no
  // buffer ends inside a frame.
  const uint32_t bytes = uint32_t(data->sampleRate) * data->blockSize / 2;
  return std::max(block, bytes - bytes % block);
}

// Formats no voice can play and whose buffers could not be sized are refused at load.
constexpr uint16_t kMaxChannels = 64;
// At the limits a frame is 64 * 32 / 8 = 256 bytes and a second 51,200,000, well inside 32 bits.
constexpr float kMaxSampleRate = 200000.0f;

// Zero channels, rate or bits must not get past this: xk_Sound_LoadWav divides by all three to
// find the length.
bool FormatInRange(const SoundData* data) {
  return data->channels != 0 && data->channels <= kMaxChannels && data->sampleRate > 0.0f &&
         data->sampleRate <= kMaxSampleRate && data->bitsPerSample != 0 && data->bitsPerSample <= 32;
}

// Needs channels, rate and bits already set. blockSize comes first because BytesPerHalfSecond
// reads it, and samplesPerMs drops the fraction, so 44100 Hz gives 44.
void FinishFormat(SoundData* data) {
  data->blockSize = uint16_t(data->channels * data->bitsPerSample / 8);
  data->samplesPerMs = int32_t(data->sampleRate) / 1000;
  data->flags |= kSoundDataLoaded;
  data->streamSize = kStreamBufferCount * BytesPerHalfSecond(data);
  data->defaultPriority = 5;
}

// The whole "data" chunk of an open WAV file with its format, or false for anything that is
// not 8- or 16-bit PCM with channels and a rate.
bool ReadWav(FileHandle* file, SoundData* data, std::vector<uint8_t>* pcm) {
  RiffReader* riff = xk_RiffReader_Create(file, false);
  bool ok = false;
  // Stops at the first RIFF chunk whose leading word is WAVE; an id of 0 means the chunks have run
  // out.
  for (uint32_t id = xk_RiffReader_NextChunk(riff); id != 0; id = xk_RiffReader_NextChunk(riff)) {
    if (id == RiffId("RIFF") && xk_RiffReader_ReadU32(riff) == RiffId("WAVE")) {
      ok = true;
      break;
    }
  }
  if (ok) {
    // The format and sample chunks lie inside the RIFF chunk, so the reader steps into it before
    // looking for them.
    xk_RiffReader_PushChunk(riff);
    ok = xk_RiffReader_FindChunk(riff, RiffId("fmt "));
  }
  if (ok) {
    data->formatTag = xk_RiffReader_ReadU16(riff);
    data->channels = xk_RiffReader_ReadU16(riff);
    data->sampleRate = float(xk_RiffReader_ReadU32(riff));
    // The byte rate and block align are read only to step past them to the bit depth; both are
    // worked out from the other fields later.
    xk_RiffReader_ReadU32(riff);
    xk_RiffReader_ReadU16(riff);
    data->bitsPerSample = xk_RiffReader_ReadU16(riff);
    ok = data->formatTag == 1 && FormatInRange(data);
  }
  if (ok) {
    ok = xk_RiffReader_FindChunk(riff, RiffId("data"));
  }
  if (ok) {
    // Cuts a trailing part frame: 10 bytes left with 4-byte frames gives 8. Depths under 8 bits
    // can make the frame size 0, hence the floor of 1.
    const uint32_t frameBytes = std::max(1u, uint32_t(data->channels) * data->bitsPerSample / 8);
    const uint32_t size = xk_RiffReader_ChunkRemaining(riff) / frameBytes * frameBytes;
    pcm->resize(size);
    ok = xk_RiffReader_Read(riff, size, pcm->data()) == size;
  }
  xk_RiffReader_Free(riff);
  return ok;
}

} // namespace

// Holds all the samples in memory, in a block the source shares, so the file is closed as soon as
// it has been read, whether or not that worked.
SoundData* xk_Sound_LoadWav(const char* path) {
  FileHandle* file = xk_File_Open(path, "rb");
  if (!file) {
    return nullptr;
  }
  SoundData* data = NewRecord(path);
  if (!data) {
    xk_fclose(file);
    return nullptr;
  }
  auto pcm = std::make_shared<std::vector<uint8_t>>();
  const bool ok = ReadWav(file, data, pcm.get());
  xk_fclose(file);
  if (!ok) {
    FreeRecord(data);
    return nullptr;
  }
  // Taken before pcm is moved into the source, which leaves this pointer empty.
  data->dataLength = uint32_t(pcm->size());
  data->source = std::make_unique<SoundStreamSource>();
  data->source->kind = kStreamSourceWav | kStreamSourceFileName;
  data->source->fileName = path;
  data->source->memory = std::move(pcm);
  // 176400 bytes of 16-bit stereo at 44100 Hz come to 1 second. In double, the bytes times 8
  // cannot overflow as they would in 32 bits from 512 MiB up.
  data->lengthSeconds = float(double(data->dataLength) * 8.0 / data->bitsPerSample / data->channels / data->sampleRate);
  FinishFormat(data);
  if (!xk_SoundData_CheckPcm(data)) {
    FreeRecord(data);
    return nullptr;
  }
  return data;
}

// The decoder opened here only supplies the stream's format and length and is closed again; what
// stays with the record is the source, holding either the shared file or the encoded bytes.
SoundData* xk_Sound_LoadOgg(const char* path, bool streamed) {
  FileHandle* file = xk_File_Open(path, "rb");
  if (!file) {
    return nullptr;
  }
  auto source = std::make_unique<SoundStreamSource>();
  OggSource* decoder = nullptr;
  // An archive entry is read whole and decoded from memory as it plays: the music thread that
  // feeds the streams never reads the archive (whose reads share one cache), and no file
  // handle stays open for a sound.
  if (streamed && !file->entry) {
    auto shared = std::make_shared<SharedSoundFile>();
    shared->file = file;
    shared->length = xk_File_HandleLength(file);
    xk_fseek(file, 0, SEEK_SET);
    source->kind = kStreamSourceOgg | kStreamSourceFile;
    source->file = shared;
    decoder = xk_OggSource_OpenFile(shared);
  } else {
    int length = 0;
    uint8_t* whole = xk_File_ReadWhole(file, &length);
    xk_fclose(file);
    if (!whole) {
      return nullptr;
    }
    // The bytes are copied into a shared block, so the source and a decoder can both hold them,
    // and the buffer that was read can be freed at once.
    auto block = std::make_shared<std::vector<uint8_t>>(whole, whole + length);
    xk_File_FreeWhole(whole);
    source->kind = kStreamSourceOgg | kStreamSourceMemory;
    source->memory = block;
    decoder = xk_OggSource_OpenMemory(block);
  }
  SoundData* data = decoder ? NewRecord(path) : nullptr;
  if (!data) {
    xk_OggSource_Close(decoder);
    return nullptr; // the source closes a streamed file as it goes
  }
  // The reference may point into the decoder, so everything is copied out of it before the decoder
  // is closed.
  const OggStreamInfo& info = xk_OggSource_Info(decoder);
  data->lengthSeconds = float(info.totalSeconds);
  data->formatTag = 1;
  data->channels = uint16_t(info.channels);
  data->sampleRate = float(info.rate);
  data->bitsPerSample = 16;
  // Two bytes for each 16-bit sample, multiplied in 64 bits and capped at what the 32-bit field
  // holds. The length in seconds comes from the decoder and is not affected by the cap.
  data->dataLength = uint32_t(std::min<int64_t>(int64_t(info.channels) * info.totalSamples * 2, UINT32_MAX));
  data->source = std::move(source);
  FinishFormat(data);
  xk_OggSource_Close(decoder);
  if (!FormatInRange(data) || !xk_SoundData_CheckPcm(data)) {
    FreeRecord(data);
    return nullptr;
  }
  return data;
}

// Takes a path without extension. The WAV wins when both exist, and one that fails to load falls
// through to the Ogg; streamed matters only there.
SoundData* xk_Sound_LoadByExtension(const char* path, bool streamed) {
  const std::string base = path;
  if (SoundData* data = xk_Sound_LoadWav((base + ".WAV").c_str())) {
    return data;
  }
  return xk_Sound_LoadOgg((base + ".OGG").c_str(), streamed);
}

SoundData* xk_Sound_Load(const char* name, const char* displayName, bool streamed) {
  if (!g_sound.initialised || !name) {
    return nullptr;
  }
  std::string resolved;
  if (xk_DataPath_FindData(xk_DataPath_GetInstance(), resolved, name, xk_DataPath_SoundExists) == 0) {
    return nullptr;
  }
  {
    SoundLockScope lock(g_soundListLock);
    // A record already loaded is shared and counted again. The count goes up under the list lock,
    // so the record cannot be destroyed between being found and being counted.
    if (SoundData* found = xk_SoundData_Find(resolved.c_str())) {
      ++found->refCount;
      return found;
    }
  }
  SoundData* data = xk_Sound_LoadByExtension(resolved.c_str(), streamed);
  if (!data) {
    return nullptr;
  }
  // The loader stored the path with its extension. The name without it is what xk_SoundData_Find
  // is given on the next load, so it has to replace the other.
  data->fullName = resolved;
  xk_SoundData_Setup(data, displayName);
  return data;
}

// The record has no source, so its instances get no stream reader, and it is not on the loaded
// list until xk_SoundData_Setup puts it there.
SoundData* xk_SoundData_CreateEmpty(const char* fullName) {
  if (!g_sound.initialised || !fullName) {
    return nullptr;
  }
  SoundData* data = NewRecord(fullName);
  if (data) {
    data->formatTag = 1;
  }
  return data;
}

// lengthSeconds must be set before this, as the end and the longest duration are taken from it.
// Linking comes last, so a search of the list finds only filled records.
void xk_SoundData_Setup(SoundData* data, const char* displayName) {
  data->defaultFlags = 0xA00;
  data->volume = 1.0f;
  data->frequencyRatio = 1.0f;
  data->durationScale = 1.0f;
  data->start = 0.0f;
  data->end = data->lengthSeconds;
  data->position = 0.0f;
  data->maxDuration = data->lengthSeconds - data->start;
  data->frontMode = 0;
  data->lowFrequencyMode = 0;
  data->minDistance = 1.0f;
  data->maxDistance = 1000.0f;
  std::string shortName;
  if (displayName && *displayName) {
    shortName = displayName;
  } else {
    xk_Path_Split(data->fullName.c_str(), nullptr, nullptr, &shortName, nullptr);
  }
  std::strncpy(data->shortName, shortName.c_str(), sizeof(data->shortName) - 1);
  SoundLockScope lock(g_soundListLock);
  data->next = g_sound.loaded;
  g_sound.loaded = data;
  ++g_sound.loadedCount;
}

void xk_SoundData_AddRef(SoundData* data) {
  if (data) {
    ++data->refCount;
  }
}

// The last release destroys the record even while instances play it; xk_SoundData_Destroy cuts
// them loose.
void xk_SoundData_Release(SoundData* data) {
  if (data && --data->refCount <= 0) {
    xk_SoundData_Destroy(data);
  }
}

void xk_SoundData_Destroy(SoundData* data) {
  if (!data) {
    return;
  }
  SoundLockScope lock(g_soundListLock);
  // Walking the links rather than the records lets the head and a middle record be removed the
  // same way. A record that was never listed is not found, and the count stays as it is.
  for (SoundData** link = &g_sound.loaded; *link; link = &(*link)->next) {
    if (*link == data) {
      *link = data->next;
      --g_sound.loadedCount;
      break;
    }
  }
  // Instances outlive the record: they are only asked to go, and their pointer is cleared so that
  // none is left pointing at freed memory.
  for (SoundInstance* instance = g_sound.instances; instance; instance = instance->next) {
    if (instance->data == data) {
      instance->state = kSoundReleaseRequested;
      instance->data = nullptr;
    }
  }
  if (data->source && data->source->file) {
    // Readers may still hold the shared file: close it now, as the record goes.
    std::lock_guard fileLock(data->source->file->lock);
    xk_fclose(data->source->file->file);
    // Cleared under the file's lock, so whoever takes that lock next sees no handle rather than a
    // closed one.
    data->source->file->file = nullptr;
  }
  // Comes after the block above has let go of the file's lock, since this may destroy the shared
  // file that holds the mutex.
  FreeRecord(data);
}

// Ignores case and adds no reference. A caller that keeps the result holds the list lock around
// the call as well, as xk_Sound_Load does; the mutex is recursive, so the second hold is fine.
SoundData* xk_SoundData_Find(const char* fullName) {
  SoundLockScope lock(g_soundListLock);
  for (SoundData* data = g_sound.loaded; data; data = data->next) {
    if (strcasecmp(data->fullName.c_str(), fullName) == 0) {
      return data;
    }
  }
  return nullptr;
}

// Besides the check it fills in bytesPerSecond, so each load has to pass through it: 44100 Hz * 16
// bits / 8 * 2 channels = 176400.
bool xk_SoundData_CheckPcm(SoundData* data) {
  if (data->formatTag != 1) {
    xk_Log_Printf("Couldn't load sound '%s' because it wasn't PCM", data->fullName.c_str());
    return false;
  }
  data->bytesPerSecond = int32_t(data->sampleRate * float(data->bitsPerSample) * 0.125f * float(data->channels));
  return true;
}

} // namespace XK
