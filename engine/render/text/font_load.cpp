// Loading fonts by name: the image through the image store, the glyph table from its data block.
#include "engine/foundation/core/error.h"
#include "engine/foundation/log/log.h"
#include "engine/images/image.h"
#include "engine/images/image_loader.h"
#include "engine/render/text/font.h"
#include "engine/render/text/font_local.h"

namespace XK {

Font* xk_Font_Load(const char* name, int32_t slot) {
  if (!name) return nullptr;
  if (Font* loaded = xk_Font_FindByPath(name)) {
    ++loaded->referenceCount;
    return loaded;
  }
  // The pair brackets the load so that the data block can be read straight afterwards. It is
  // closed before the null check, so no return leaves it open.
  xk_ImageLoader_BeginSynchronous();
  xkImage* image = xk_Image_LoadByName(name);
  xk_ImageLoader_EndSynchronous();
  if (!image) return nullptr;
  if (!image->dataBlock || image->dataBlockSize <= 0) {
    xk_Log_Printf("FONTS: [%s] the image has no glyph data", name);
    xk_Image_Release(image);
    return nullptr;
  }
  Font* font = nullptr;
  if (xk_Font_ReadGlyphBlock(image->dataBlock, size_t(image->dataBlockSize), image->width, image->height, slot, &font)) {
    xk_Log_Printf("FONTS: [%s] bad glyph data", name);
    xk_Image_Release(image);
    return nullptr;
  }
  // The font takes over the load's image reference, which xk_Font_Release later drops. Until here
  // the failure paths had to release it themselves.
  font->image = image;
  if (font->kind == 3) xk_Font_ScanWidthsByCode(font);
  else xk_Font_ScanWidths(font);
  // The name must be set first, because registering uses the short name as its key.
  xk_Font_SetName(name, font);
  xk_Font_RegisterLoaded(font);
  return font;
}

}  // namespace XK
