/*
 * Loads a PNG file into a Picture of 32-bit pixels through libpng's simplified API, and reports
 * failure as false plus a message that starts with the path.
 */
#include <cstdio>
#include <memory>

#include <png.h>

#include "tools/texture_pack/texture_write.h"

namespace XK::TexturePack {

bool ReadPng(const std::string& path, Picture* out, std::string* error) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    *error = path + ": " + image.message;
    return false;
  }
  image.format = PNG_FORMAT_BGRA;  // the bytes of A8R8G8B8 words
  // Only the header has been read here, so a picture over the limit is refused before its pixels
  // are allocated; exactly 16384 on a side still passes.
  if (image.width > 16384 || image.height > 16384) {
    png_image_free(&image);
    *error = path + ": larger than 16384";
    return false;
  }
  out->width = image.width;
  out->height = image.height;
  out->argb.assign(size_t(image.width) * image.height, 0);
  if (!png_image_finish_read(&image, nullptr, out->argb.data(), 0, nullptr)) {
    *error = path + ": " + image.message;
    return false;
  }
  return true;
}

}  // namespace XK::TexturePack
