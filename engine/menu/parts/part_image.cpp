/*
 * Manages the image references that parts hold: an image obtained by name carries a reference,
 * which the release function gives back before it nulls the caller's pointer.
 */
#include "engine/menu/parts/part_image.h"

#include "engine/images/image.h"
#include "engine/images/image_loader.h"

#include <cstring>
#include <string>

namespace XK {

xkImage* xk_LubePart_LoadImage(const char* name, bool cutExtension)
{
    if (!name)
        return nullptr;
    // With the cut, "panel.tga" is looked up as "panel".
    const std::string wanted = cutExtension ? std::string(name, std::strcspn(name, ".")) : std::string(name);
    if (wanted.empty())
        return nullptr;
    // An image that is already loaded needs a reference added for this caller, or one part's
    // release could take it from another.
    if (xkImage* loaded = xk_Image_FindByName(wanted.c_str())) {
        xk_Image_AddRef(loaded);
        return loaded;
    }
    return xk_Image_LoadByName(wanted.c_str());
}

void xk_LubePart_AwaitSize(xkImage* image)
{
    if (image && (image->width == 0 || image->height == 0))
        xk_ImageLoader_WaitForImage(image);
}

void xk_LubePart_ReleaseImage(xkImage*& image)
{
    if (image)
        xk_Image_Release(image);
    image = nullptr;
}

const char* xk_LubePart_ImageName(const xkImage* image)
{
    if (!image)
        return nullptr;
    return image->shortName ? image->shortName : image->name;
}

}  // namespace XK
