// The image references that part kinds hold: loading by name, waiting for a size, releasing, and
// the name a part reports.
#pragma once

struct xkImage;

namespace XK {

// The image of a name with one reference taken, or null when it neither is loaded nor loads.
// With cutExtension the name is used up to its first '.'.
xkImage* xk_LubePart_LoadImage(const char* name, bool cutExtension);

// Waits for the loader until the image's size is known (a no-op for a known size or null).
void xk_LubePart_AwaitSize(xkImage* image);

// Releases the reference held in image and clears it.
void xk_LubePart_ReleaseImage(xkImage*& image);

// The name the image was asked for, or its stored name; null without an image.
const char* xk_LubePart_ImageName(const xkImage* image);

}  // namespace XK
