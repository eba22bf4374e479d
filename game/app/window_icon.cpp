/*
 * Turns the first picture of an image-map file into the window's icon. xk_WindowIcon_Create finds
 * and loads the file, xk_WindowIcon_Picture unpacks it into 32-bit words, and the OS layer makes
 * the icon from those words. An empty vector is the one sign of failure between the two, whether
 * the file was missing or its picture did not fit.
 */
#include "game/app/window_icon.h"

#include "engine/foundation/data/data_path.h"
#include "engine/foundation/files/file_io.h"
#include "engine/foundation/files/path.h"
#include "engine/foundation/log/log.h"
#include "engine/images/image.h"
#include "engine/images/image_map.h"
#include "platform/os/os.h"

#include <string>

std::vector<uint32_t> xk_WindowIcon_Picture(const uint8_t* bytes, size_t size, int side)
{
  std::vector<uint32_t> argb;
  if (!bytes || side < 1)
    return argb;
  // A CPU image of the wanted size and kind: the reader refuses a record of any other.
  xkImage* image = xk_Image_Create(XK_IMAGE_CREATE_CPU, "WindowIcon", side, side, XK_IMAGE_8888);
  if (!image)
    return argb;
  const uint8_t* cursor = bytes;
  xkImage* none = nullptr;
  // The reader gets the end of the buffer as well as its start. Pixels are copied only when it
  // returns 0 and the image holds a pixel buffer; otherwise argb stays empty.
  if (xk_ImageMap_ReadImage(&cursor, bytes + size, image, "WindowIcon", -1, &none) == 0 && image->pixels) {
    argb.resize(size_t(side) * size_t(side));
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x) {
        // Source rows are pitch bytes apart, which need not equal side * 4, while the result is
        // packed without gaps. With side 32, pixel x 3, y 2 is read at 2 * pitch + 12 and stored
        // at index 67.
        const uint8_t* p = image->pixels + size_t(y) * size_t(image->pitch) + size_t(x) * 4;
        // The lowest byte in memory ends up lowest in the word: bytes 10 20 30 FF (hex) become
        // 0xFF302010.
        argb[size_t(y) * size_t(side) + size_t(x)] =
            uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | uint32_t(p[0]);
      }
  }
  xk_Image_Release(image);
  return argb;
}

XK::OsIcon* xk_WindowIcon_Create(XK::IOs* os, const char* fileName)
{
  if (!os)
    return nullptr;
  // Found the way textures are: through the data paths, else the name as given.
  std::string path;
  XK::ApplicationInfo* info = xk_DataPath_GetInstance();
  if (!info || !xk_DataPath_FindTexture(info, path, fileName))
    path = fileName;
  // Whatever extension the found or given name carries is replaced, so the image map beside it is
  // what gets opened.
  xk_Path_StripExtension(path);
  path += ".img";
  int length = 0;
  uint8_t* bytes = xk_File_LoadWhole(path.c_str(), &length);
  const std::vector<uint32_t> argb =
      bytes ? xk_WindowIcon_Picture(bytes, size_t(length), kWindowIconSide) : std::vector<uint32_t>();
  // The words are a copy of the pixels, so the file's bytes can go before the icon is made.
  if (bytes)
    xk_File_FreeWhole(bytes);
  if (argb.empty()) {
    xk_Log_Printf("APP: [%s] holds no %d x %d icon; the window keeps the system's icon\n", fileName,
                  kWindowIconSide, kWindowIconSide);
    return nullptr;
  }
  return os->CreateIcon(argb.data(), kWindowIconSide, kWindowIconSide);
}
