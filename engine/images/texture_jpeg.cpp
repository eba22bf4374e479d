// JPEG payloads of texture files, decoded with libjpeg from memory into the image's top level.
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

#include "engine/foundation/core/error.h"
#include "engine/foundation/system/render_lock.h"
#include "engine/images/image.h"
#include "engine/images/image_device.h"
#include "engine/images/pixel_convert.h"
#include "engine/images/texture_file_local.h"

using namespace XK;

namespace {

struct ErrorManager {
  jpeg_error_mgr base;
  jmp_buf back;
};

// A corrupt stream fails the read instead of ending the process; messages are discarded.
[[noreturn]] void OnError(j_common_ptr info) {
  char message[JMSG_LENGTH_MAX];
  info->err->format_message(info, message);
  longjmp(reinterpret_cast<ErrorManager*>(info->err)->back, 1);
}

void OnMessage(j_common_ptr info) {
  char message[200 > JMSG_LENGTH_MAX ? 200 : JMSG_LENGTH_MAX];
  info->err->format_message(info, message);
}

// The memory source: every byte is there at once; asking for more is an error.
void InitSource(j_decompress_ptr) {}
boolean FillInput(j_decompress_ptr info) {
  ERREXIT(info, JERR_INPUT_EOF);
  return FALSE;
}
void SkipInput(j_decompress_ptr info, long count) {
  jpeg_source_mgr* src = info->src;
  if (count <= 0) return;
  if (size_t(count) > src->bytes_in_buffer) ERREXIT(info, JERR_INPUT_EOF);
  src->next_input_byte += count;
  src->bytes_in_buffer -= size_t(count);
}
void TermSource(j_decompress_ptr) {}

// Clip of one decoded row into the locked level.
// An alpha image takes the grey sample as alpha over white.
void StoreRow(GpuFormat format, bool alpha, const uint8_t* bgrx, uint32_t width, uint8_t* out,
              std::vector<uint32_t>& scratch) {
  if (!alpha && (format == GpuFormat::X8R8G8B8 || format == GpuFormat::A8R8G8B8)) {
    std::memcpy(out, bgrx, size_t(width) * 4);
    return;
  }
  scratch.resize(width);
  std::memcpy(scratch.data(), bgrx, size_t(width) * 4);
  if (alpha)
    for (uint32_t& p : scratch) p = (p & 0xFF) << 24 | 0x00FFFFFF;
  xk_Pixels_FromArgb(format, scratch.data(), width, 1, out, int32_t(xk_D3DFormat_LevelPitch(format, width)));
}

}  // namespace

bool xk_Texture_DecodeJpeg(xkImage* image, const xkTextureHeader& header, const uint8_t* bytes, size_t size) {
  jpeg_decompress_struct info{};
  ErrorManager errors{};
  jpeg_source_mgr source{};
  std::vector<uint8_t> row;
  std::vector<uint32_t> scratch;
  // Volatile: read after a longjmp.
  volatile bool locked = false;
  info.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = OnError;
  errors.base.output_message = OnMessage;
  if (setjmp(errors.back)) {
    jpeg_destroy_decompress(&info);
    if (locked) xk_Image_Unlock(image, -1);
    xk_SetLastError(ERR_TEXTURE_DECOMPRESS);
    return false;
  }
  jpeg_create_decompress(&info);
  source.init_source = InitSource;
  source.fill_input_buffer = FillInput;
  source.skip_input_data = SkipInput;
  source.resync_to_restart = jpeg_resync_to_restart;
  source.term_source = TermSource;
  source.next_input_byte = bytes;
  source.bytes_in_buffer = size;
  info.src = &source;
  jpeg_read_header(&info, TRUE);
  // Samples as B, G, R, 255: the bytes of an X8R8G8B8 pixel (a grey stream gives equal channels).
  info.out_color_space = JCS_EXT_BGRX;
  jpeg_start_decompress(&info);
  // A stream smaller than the header's image would leave it partly undefined; a larger one is
  // clipped to it.
  if (info.output_width < uint32_t(image->width) || info.output_height < uint32_t(image->height)) {
    jpeg_destroy_decompress(&info);
    xk_SetLastError(ERR_WRONG_SIZE);
    return false;
  }
  image->type = GpuFormat(header.storedFormat) == GpuFormat::L8 ? XK_IMAGE_ALPHA : XK_IMAGE_888;
  if (xk_Image_CreateDeviceObjects(image) || xk_Image_Lock(image, -1)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  locked = true;
  const GpuFormat format = GpuFormat(image->deviceFormat);
  const uint32_t width = std::min<uint32_t>(info.output_width, uint32_t(image->width));
  const uint32_t height = std::min<uint32_t>(info.output_height, uint32_t(image->height));
  row.resize(size_t(info.output_width) * 4);
  const bool alpha = image->type == XK_IMAGE_ALPHA;
  const bool direct = !alpha && info.output_width <= uint32_t(image->width) &&
                      (format == GpuFormat::X8R8G8B8 || format == GpuFormat::A8R8G8B8);
  while (info.output_scanline < info.output_height) {
    const uint32_t y = info.output_scanline;
    uint8_t* target = y < height ? image->pixels + size_t(y) * image->pitch : nullptr;
    JSAMPROW rows[1] = {direct && target ? target : row.data()};
    jpeg_read_scanlines(&info, rows, 1);
    if (target && !(direct)) StoreRow(format, alpha, row.data(), width, target, scratch);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  locked = false;
  xk_Image_Unlock(image, -1);
  return true;
}
