// Loading an image by name: a texture file first, then an image map.
#include <cstring>
#include <string>
#include <strings.h>

#include "engine/foundation/data/data_path.h"
#include "engine/foundation/files/path.h"
#include "engine/images/image.h"
#include "engine/images/image_device.h"
#include "engine/images/image_map.h"
#include "engine/images/texture_file.h"

namespace {

// The tail of the stored name that equals the asked name (without its extension).
void SetShortName(xkImage* image, const char* asked) {
  if (!image->name) return;
  std::string wanted(asked);
  wanted.resize(wanted.size() - std::strlen(xk_Path_GetExtension(asked)));
  const size_t length = std::strlen(image->name);
  // The length test keeps the unsigned subtraction from wrapping. With "textures/ui/button" stored
  // and "ui/Button" asked, the short name starts at offset 18 - 9 = 9. It points into image->name
  // and is valid only as long as that string.
  if (wanted.size() <= length && strcasecmp(image->name + length - wanted.size(), wanted.c_str()) == 0)
    image->shortName = image->name + length - wanted.size();
}

}  // namespace

xkImage* xk_Image_LoadByName(const char* name) {
  if (!name) return nullptr;
  std::string resolved;
  if (XK::ApplicationInfo* info = xk_DataPath_GetInstance(); !info || !xk_DataPath_FindTexture(info, resolved, name))
    resolved = name;
  xk_Path_StripExtension(resolved);
  // The lookup uses the resolved name without its extension, so requests differing only there
  // share one image. A hit gains a reference and keeps its earlier short name.
  if (xkImage* listed = xk_Image_FindByHashedName(resolved.c_str())) {
    xk_Image_AddRef(listed);
    return listed;
  }
  if (xkImage* texture = xk_Texture_Load(resolved.c_str())) {
    SetShortName(texture, name);
    return texture;
  }
  xkImage* map = xk_ImageMap_Load(resolved.c_str());
  if (!map) return nullptr;
  // Sub-images already managed are skipped; the rest still hold CPU-written pixels to upload.
  for (xkImage* image = map; image; image = image->nextSubImage)
    if (!(image->textureFlags & XK_IMAGE_TEX_MANAGED)) xk_Image_Upload(image);
  SetShortName(map, name);
  return map;
}
