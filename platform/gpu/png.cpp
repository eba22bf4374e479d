/*
 * Encodes a B G R A pixel buffer as a PNG in memory and passes the finished bytes to the OS layer
 * in one call, so no file is touched until the encoding has succeeded.
 */
#include <zlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/gpu/gpu.h"
#include "platform/os/user_file_write.h"

namespace XK {
namespace {

void Put32(std::vector<uint8_t>* out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out->push_back(uint8_t(v >> shift));
}

// The length field counts only the data while the CRC covers type and data, so 'start' is taken
// after the length is written.
void Chunk(std::vector<uint8_t>* out, const char* type, const std::vector<uint8_t>& data) {
  Put32(out, uint32_t(data.size()));
  const size_t start = out->size();
  out->insert(out->end(), type, type + 4);
  out->insert(out->end(), data.begin(), data.end());
  Put32(out, uint32_t(crc32(0, out->data() + start, uInt(out->size() - start))));
}

}  // namespace

int xk_Gpu_WritePng(const std::string& path, const uint8_t* argb, uint32_t width, uint32_t height) {
  if (!width || !height) return kGpuErrorInvalidCall;
  // Each row: filter byte 0, then R G B A.
  std::vector<uint8_t> raw;
  // A 2 x 3 image takes 3 * (1 + 4 * 2) = 27 bytes.
  raw.reserve(size_t(height) * (1 + 4 * size_t(width)));
  for (uint32_t y = 0; y < height; ++y) {
    raw.push_back(0);
    for (uint32_t x = 0; x < width; ++x) {
      const uint8_t* p = argb + (size_t(y) * width + x) * 4;  // B G R A in memory
      raw.insert(raw.end(), {p[2], p[1], p[0], p[3]});
    }
  }
  // Holds the worst-case size going in; compress() replaces it with the bytes used, and 'packed'
  // is cut to that.
  uLongf packedSize = compressBound(uLong(raw.size()));
  std::vector<uint8_t> packed(packedSize);
  if (compress(packed.data(), &packedSize, raw.data(), uLong(raw.size())) != Z_OK) return kGpuErrorOutOfMemory;
  packed.resize(packedSize);
  std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  Put32(&header, width);
  Put32(&header, height);
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter, no interlace
  Chunk(&file, "IHDR", header);
  Chunk(&file, "IDAT", packed);
  Chunk(&file, "IEND", {});
  return xk_Os_ReplaceUserFile(path, file.data(), file.size()) ? kGpuOk : kGpuErrorIo;
}

}  // namespace XK
