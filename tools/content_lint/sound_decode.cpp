/*
 * Opens a sound by its kind, decodes it to the end in memory and compares the amount with what the
 * file declares. The public function owns the file handle and closes it after either decoder
 * returns; the decoders free their own readers and set the reason only on failure.
 */
#include "tools/content_lint/sound_decode.h"

#include "engine/foundation/files/file_io.h"
#include "engine/sound/ogg_source.h"
#include "engine/sound/riff_reader.h"

#include <memory>
#include <vector>

namespace {

constexpr int kKindWav = 9;

// Every sample of the stream, as many as its header counts.
bool OggDecodes(XK::FileHandle* file, std::string* why)
{
  int length = 0;
  uint8_t* whole = xk_File_ReadWhole(file, &length);
  if (!whole) {
    *why = "cannot be read";
    return false;
  }
  // The bytes are copied so that the file buffer can be freed at once, before any of the returns
  // below.
  auto block = std::make_shared<std::vector<uint8_t>>(whole, whole + length);
  xk_File_FreeWhole(whole);
  XK::OggSource* source = XK::xk_OggSource_OpenMemory(block);
  if (!source) {
    *why = "is not an Ogg Vorbis stream";
    return false;
  }
  const XK::OggStreamInfo info = XK::xk_OggSource_Info(source);
  std::vector<uint8_t> buffer(64 * 1024);
  int64_t decoded = 0;
  // A read of 0 ends the loop whether the stream is finished or broken; the total below tells the
  // two apart.
  while (const uint32_t got = XK::xk_OggSource_Read(buffer.data(), uint32_t(buffer.size()), source))
    decoded += got;
  XK::xk_OggSource_Close(source);
  // Two bytes a sample: 2 channels of 44100 samples make 176400 bytes.
  const int64_t expected = int64_t(info.channels) * info.totalSamples * 2;
  // The test for 0 refuses a stream that declares no samples, where 0 of 0 would otherwise match.
  if (decoded == 0 || decoded != expected) {
    *why = "decodes " + std::to_string(decoded) + " of " + std::to_string(expected) + " bytes";
    return false;
  }
  return true;
}

// A RIFF WAVE file with its format and all of its sample data.
bool WavDecodes(XK::FileHandle* file, std::string* why)
{
  XK::RiffReader* riff = XK::xk_RiffReader_Create(file, false);
  // The order matters: the WAVE mark is read from just behind the RIFF chunk's header.
  bool ok = riff && XK::xk_RiffReader_NextChunk(riff) == XK::RiffId("RIFF") &&
            XK::xk_RiffReader_ReadU32(riff) == XK::RiffId("WAVE");
  if (ok) {
    XK::xk_RiffReader_PushChunk(riff);
    ok = XK::xk_RiffReader_FindChunk(riff, XK::RiffId("fmt ")) && XK::xk_RiffReader_ReadU16(riff) != 0;
  }
  uint32_t size = 0;
  // An empty data chunk leaves ok true and size 0, which is why the end of the function tests
  // both.
  if (ok && (ok = XK::xk_RiffReader_FindChunk(riff, XK::RiffId("data"))) && (size = XK::xk_RiffReader_ChunkRemaining(riff))) {
    std::vector<uint8_t> samples(size);
    // A file cut short yields fewer bytes than its data chunk has remaining.
    ok = XK::xk_RiffReader_Read(riff, size, samples.data()) == size;
  }
  if (riff)
    XK::xk_RiffReader_Free(riff);
  if (!ok || size == 0)
    *why = "is not a whole RIFF WAVE file";
  return ok && size != 0;
}

} // namespace

// Any kind other than 9 is opened as .OGG, so the caller must pass only kinds that are sounds.
bool xk_Lint_SoundDecodes(const std::string& path, int kind, std::string* why)
{
  const std::string file = path + (kind == kKindWav ? ".WAV" : ".OGG");
  XK::FileHandle* handle = xk_File_Open(file.c_str(), "rb");
  if (!handle) {
    *why = "cannot be opened";
    return false;
  }
  const bool ok = kind == kKindWav ? WavDecodes(handle, why) : OggDecodes(handle, why);
  xk_fclose(handle);
  return ok;
}
