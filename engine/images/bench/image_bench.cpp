// Texture file decoding against the libraries alone on the same bytes: a 2048 x 2048 JPEG payload
// against libjpeg, and a raw-deflate (compressed archive entry) texture against zlib. Both
// textures are single-level, so no mip filtering is timed; the device is the null backend.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <jpeglib.h>
#include <zlib.h>

#include "engine/foundation/core/memory.h"
#include "engine/images/image.h"
#include "engine/images/image_device.h"
#include "engine/images/texture_file.h"
#include "platform/gpu/gpu.h"
#include "platform/gpu/null/null_device.h"

namespace {

using namespace XK;

constexpr uint32_t kSize = 2048;

// Builds the 16-byte header put in front of the payload: twelve bytes of fixed fields, then the
// format as four bytes, low byte first. Width and height are stored low byte first too, so 2048
// (0x0800) becomes 00 08.
std::vector<uint8_t> Header(GpuFormat format, uint8_t flagsB) {
  std::vector<uint8_t> b = {0x00, 0x02, uint8_t(kSize), uint8_t(kSize >> 8), uint8_t(kSize), uint8_t(kSize >> 8), 1, 0,
                            0x40 | 0x80, flagsB, 0, 0};
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(uint32_t(format) >> (8 * i)));
  return b;
}

// A picture with detail everywhere (so neither coder has it easy).
std::vector<uint8_t> Picture() {
  // Widening to size_t comes before the multiplication; the result is 16,777,216 bytes.
  std::vector<uint8_t> bgrx(size_t(kSize) * kSize * 4);
  uint32_t seed = 12345;
  for (uint32_t y = 0; y < kSize; ++y)
    for (uint32_t x = 0; x < kSize; ++x) {
      // The seed is fixed, so the picture is the same on every run and timings stay comparable.
      // The noise is taken from the top bits, which vary better than the low ones in this kind of
      // generator: 0 to 15 on the first channel and 0 to 7 on the second.
      seed = seed * 1664525u + 1013904223u;
      uint8_t* p = &bgrx[(size_t(y) * kSize + x) * 4];
      p[0] = uint8_t((x ^ y) + (seed >> 28));
      p[1] = uint8_t(x * 3 + (seed >> 29));
      p[2] = uint8_t(y * 5);
      p[3] = 255;
    }
  return bgrx;
}

std::vector<uint8_t> Jpeg(const std::vector<uint8_t>& bgrx) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // With a null buffer libjpeg allocates the output itself with malloc and grows it as needed, so
  // it is released with free below.
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = info.image_height = kSize;
  info.input_components = 4;
  info.in_color_space = JCS_EXT_BGRX;
  // The defaults depend on the input colour space, so that is set first; the quality call then
  // adjusts the tables the defaults made.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 85, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < kSize) {
    JSAMPROW row[1] = {const_cast<uint8_t*>(&bgrx[size_t(info.next_scanline) * kSize * 4])};
    jpeg_write_scanlines(&info, row, 1);
  }
  jpeg_finish_compress(&info);
  // The buffer pointer and size are final only after jpeg_finish_compress, so the copy has to wait
  // for it.
  std::vector<uint8_t> out(buffer, buffer + size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return out;
}

std::vector<uint8_t> Deflate(const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> out(compressBound(uLong(bytes.size())) + 1024);
  z_stream z{};
  // Negative window bits ask for raw deflate without a zlib header or checksum. The reading side
  // has to pass -15 as well.
  deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  z.next_in = const_cast<uint8_t*>(bytes.data());
  z.avail_in = uInt(bytes.size());
  z.next_out = out.data();
  z.avail_out = uInt(out.size());
  // The output has room for the worst case, so one call with Z_FINISH writes the whole stream.
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// The null device, handed to the image layer as the display layer does.
struct Device {
  Device() {
    system = xk_Gpu_CreateNullSystem();
    GpuPresentParameters params{};
    params.backBufferWidth = params.backBufferHeight = 64;
    params.backBufferFormat = GpuFormat::A8R8G8B8;
    params.windowed = true;
    int result = 0;
    device = system->CreateDevice(params, &result);
    xk_D3DDevice_Set(system.get(), device.get());
  }
  // A destructor's body runs before the members are destroyed, so the image layer drops its plain
  // pointers while both objects still exist.
  ~Device() { xk_D3DDevice_Set(nullptr, nullptr); }
  // Declared before the device so that it is destroyed after it.
  std::unique_ptr<IGpuSystem> system;
  std::unique_ptr<IGpuDevice> device;
};

// The library benchmarks read the same bytes as the engine ones: `jpeg` is exactly the payload
// inside `jpegTdx`, and `deflatedTdx` compresses the header along with the pixels.
struct Files {
  std::vector<uint8_t> jpeg, jpegTdx, plainTdx, deflatedTdx;
  Files() {
    const std::vector<uint8_t> picture = Picture();
    jpeg = Jpeg(picture);
    jpegTdx = Header(GpuFormat::X8R8G8B8, 0x10 | 0x04 | 0x01);
    jpegTdx.insert(jpegTdx.end(), jpeg.begin(), jpeg.end());
    plainTdx = Header(GpuFormat::A8R8G8B8, 0x04 | 0x01);
    plainTdx.insert(plainTdx.end(), picture.begin(), picture.end());
    deflatedTdx = Deflate(plainTdx);
  }
};

const Files& TestFiles() {
  // Built once on first use. The benchmarks call this before their loops, so making the files is
  // not timed.
  static const Files files;
  return files;
}

void BM_TdxJpegDecode(benchmark::State& state) {
  Device device;
  const Files& files = TestFiles();
  for (auto _ : state) {
    // A new record per round means the timing also covers making and releasing the image, not just
    // the decoding.
    xkImage* image = xk_Image_NewRecord("jpeg");
    if (!xk_Texture_ReadFromMemory(image, files.jpegTdx.data(), files.jpegTdx.size())) state.SkipWithError("decode");
    xk_Image_Release(image);
  }
  // Counts decoded pixels rather than file bytes, so the rate can be set beside that of plain
  // libjpeg.
  state.SetBytesProcessed(int64_t(state.iterations()) * kSize * kSize * 4);
}
BENCHMARK(BM_TdxJpegDecode)->Unit(benchmark::kMillisecond);

void BM_LibjpegAlone(benchmark::State& state) {
  const Files& files = TestFiles();
  std::vector<uint8_t> pixels(size_t(kSize) * kSize * 4);
  for (auto _ : state) {
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, files.jpeg.data(), files.jpeg.size());
    jpeg_read_header(&info, TRUE);
    // jpeg_read_header picks a default output colour space, so the override must come after it and
    // before decompression starts.
    info.out_color_space = JCS_EXT_BGRX;
    jpeg_start_decompress(&info);
    while (info.output_scanline < info.output_height) {
      JSAMPROW row[1] = {&pixels[size_t(info.output_scanline) * kSize * 4]};
      jpeg_read_scanlines(&info, row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kSize * kSize * 4);
}
BENCHMARK(BM_LibjpegAlone)->Unit(benchmark::kMillisecond);

void BM_TdxInflateDecode(benchmark::State& state) {
  Device device;
  const Files& files = TestFiles();
  for (auto _ : state) {
    xkImage* image = xk_Image_NewRecord("deflated");
    // The image owns its data block, so each round needs a fresh one; that allocation is part of
    // the measured time.
    image->dataBlock = static_cast<uint8_t*>(xk_Mem_Alloc(files.deflatedTdx.size(), MEM_COPY, files.deflatedTdx.data()));
    image->dataBlockSize = -int32_t(files.deflatedTdx.size());
    // The size after inflating: the 16-byte header plus 16,777,216 bytes of pixels, 16,777,232 in
    // all.
    image->pendingSize = uint32_t(files.plainTdx.size());
    if (!xk_Texture_DecodePending(image)) state.SkipWithError("decode");
    xk_Image_Release(image);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(files.plainTdx.size()));
}
BENCHMARK(BM_TdxInflateDecode)->Unit(benchmark::kMillisecond);

void BM_ZlibAlone(benchmark::State& state) {
  const Files& files = TestFiles();
  std::vector<uint8_t> out(files.plainTdx.size());
  for (auto _ : state) {
    z_stream z{};
    inflateInit2(&z, -15);
    z.next_in = const_cast<uint8_t*>(files.deflatedTdx.data());
    z.avail_in = uInt(files.deflatedTdx.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    // The output buffer holds exactly the inflated size, so a single Z_FINISH call can complete
    // the stream.
    inflate(&z, Z_FINISH);
    inflateEnd(&z);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(files.plainTdx.size()));
}
BENCHMARK(BM_ZlibAlone)->Unit(benchmark::kMillisecond);

}  // namespace
