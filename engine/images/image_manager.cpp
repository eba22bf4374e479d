// The image list, creation, names, reference counts and destruction.
#include <cstring>
#include <strings.h>

#include "engine/foundation/core/error.h"
#include "engine/foundation/core/hash.h"
#include "engine/foundation/core/memory.h"
#include "engine/foundation/files/path.h"
#include "engine/images/image.h"
#include "engine/images/image_device.h"
#include "engine/images/image_loader.h"

using namespace XK;

namespace {

// Head of the list of all linked records. The links form a half ring: the head's previousInList is
// the last record and the last record's nextInList is null, so the end is reached without a walk.
xkImage* g_first = nullptr;
// While this is set, each image that xk_Image_Create finishes joins the chain of this parent; null
// turns that off.
xkImage* g_parentSlot = nullptr;
int g_liveCount = 0;

uint8_t g_identity[1024];

bool EqualNoCase(const char* a, const char* b) { return strcasecmp(a, b) == 0; }

// References are counted on the first image of a chain, so xk_Image_AddRef and xk_Image_Release
// come here first. An image outside a chain is its own root.
xkImage* Root(xkImage* image) {
  while (image->parentImage) image = image->parentImage;
  return image;
}

// Pixel size of the CPU copy only. XK_IMAGE_CLUT4 takes a whole byte for each index here, not half
// a byte.
uint8_t CpuBytesPerPixel(int type) {
  switch (type) {
    case XK_IMAGE_565:
    case XK_IMAGE_4444:
    case XK_IMAGE_1555: return 2;
    case XK_IMAGE_CLUT4:
    case XK_IMAGE_CLUT8:
    case XK_IMAGE_ALPHA: return 1;
    default: return 4;
  }
}

void SetTypeFlags(xkImage* image, int type) {
  switch (type) {
    case XK_IMAGE_ALPHA:
      // An alpha-only image gets this mark and, by falling through, the ordinary alpha flag too.
      image->stateFlags.fetch_or(XK_IMAGE_STATE_ALPHA_ONLY);
      [[fallthrough]];
    case XK_IMAGE_4444:
    case XK_IMAGE_8888: image->textureFlags |= XK_IMAGE_TEX_ALPHA; break;
    case XK_IMAGE_1555:
    case XK_IMAGE_CLUT4:
    case XK_IMAGE_CLUT8:
    case XK_IMAGE_CLUT2: image->textureFlags |= XK_IMAGE_TEX_ONE_BIT_ALPHA; break;
    default: break;
  }
}

// A power of two has a single bit set, so 64 & 63 is 0 while 48 & 47 is 32. Zero and negative
// sizes count as not a power of two.
bool IsPowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

// Hangs the image behind the last link and moves its references to the root: a root with 2
// references and a new image with 1 become 3 and 0. From then on the root alone decides when the
// chain dies.
void JoinChain(xkImage* parent, xkImage* image) {
  xkImage* last = parent;
  while (last->nextSubImage) last = last->nextSubImage;
  last->nextSubImage = image;
  image->parentImage = last;
  Root(parent)->referenceCount += image->referenceCount;
  image->referenceCount = 0;
}

}  // namespace

const uint8_t* xk_IdentityPalette() {
  // The table is filled on the first call; the language runs this initialiser once even when
  // several threads arrive together.
  static const bool filled = (xk_InitIdentityPalette(), true);
  (void)filled;
  return g_identity;
}

void xk_InitIdentityPalette() {
  for (int i = 0; i < 256; ++i) {
    g_identity[4 * i] = g_identity[4 * i + 1] = g_identity[4 * i + 2] = uint8_t(i);
    g_identity[4 * i + 3] = 255;
  }
}

xkImage* xk_Images_First() { return g_first; }
int xk_Images_LiveCount() { return g_liveCount; }

// Appends at the end. A lone record is its own previous one, which keeps the rule that the head
// points back to the last record.
void xk_Image_Link(xkImage* image) {
  image->nextInList = nullptr;
  if (!g_first) {
    g_first = image;
    image->previousInList = image;
    return;
  }
  xkImage* last = g_first->previousInList;
  last->nextInList = image;
  image->previousInList = last;
  g_first->previousInList = image;
}

void xk_Image_Unlink(xkImage* image) {
  // A linked record has a non-null previousInList, so null marks one that is already off the list,
  // and unlinking twice does nothing.
  if (!image->previousInList) return;
  if (image == g_first) {
    g_first = image->nextInList;
    // The new head takes over the pointer to the last record.
    if (g_first) g_first->previousInList = image->previousInList;
  } else {
    image->previousInList->nextInList = image->nextInList;
    if (image->nextInList) image->nextInList->previousInList = image->previousInList;
    else g_first->previousInList = image->previousInList;
  }
  image->previousInList = image->nextInList = nullptr;
}

// Stores the name without its extension and hashes what is left. A null name or a failed
// allocation leaves the image unnamed, with the hash at 0xFFFFFFFF.
void xk_Image_SetName(xkImage* image, const char* name) {
  xk_Mem_FreeIfSet(image->name);
  image->name = nullptr;
  // shortName may point into the buffer just freed (xk_Image_Rename makes it do so), so it has to
  // go with it.
  image->shortName = nullptr;
  image->nameHash = 0xFFFFFFFF;
  if (!name) return;
  const size_t length = strlen(name) - strlen(xk_Path_GetExtension(name));
  image->name = static_cast<char*>(xk_Mem_Alloc(length + 1, 0));
  if (!image->name) return;
  std::memcpy(image->name, name, length);
  image->name[length] = 0;
  image->nameHash = xk_Hash_NameNoCase(image->name);
}

// shortName shares the buffer of name instead of owning one, which is why xk_Image_Destroy frees
// name alone.
void xk_Image_Rename(xkImage* image, const char* name) {
  xk_Image_SetName(image, name);
  image->shortName = image->name;
}

void xk_Image_MoveToEnd(xkImage* image) {
  xk_Image_Unlink(image);
  xk_Image_Link(image);
}

xkImage* xk_Image_NewRecord(const char* name) {
  // The braces zero the record; xk_Image_SetName relies on that, since it frees the old name
  // first.
  xkImage* image = new xkImage{};
  image->nameHash = 0xFFFFFFFF;
  image->kind = XK_IMAGE_KIND_2D;
  ++g_liveCount;
  xk_Image_SetName(image, name);
  xk_Image_Link(image);
  // This one reference belongs to the caller; xk_Image_Release gives it back.
  image->referenceCount = 1;
  return image;
}

// Builds the record first and its storage second. As the record is already linked and holds one
// reference, each later failure undoes everything with a single xk_Image_Release.
xkImage* xk_Image_Create(uint16_t flags, const char* name, int width, int height, int type) {
  // Rejecting large sizes here keeps the narrowing to int16_t below from changing them. Zero is
  // accepted.
  if (width < 0 || height < 0 || width > XK_IMAGE_MAX_SIZE || height > XK_IMAGE_MAX_SIZE) {
    xk_SetLastError(ERR_WRONG_SIZE);
    return nullptr;
  }
  // Must come before the flag tests below, which then see the low four creation bits set for both
  // kinds of target.
  if (flags & (XK_IMAGE_CREATE_RENDER_TARGET | XK_IMAGE_CREATE_DEPTH)) flags |= 0x000F;
  xkImage* image = xk_Image_NewRecord(name);
  image->width = int16_t(width);
  image->height = int16_t(height);
  image->type = int8_t(type);
  if (flags & XK_IMAGE_CREATE_SINGLE_LEVEL) image->layoutFlags |= XK_IMAGE_LAYOUT_SINGLE_LEVEL;
  if (flags & XK_IMAGE_CREATE_KEEP_UNCOMPRESSED) image->textureFlags |= XK_IMAGE_TEX_KEEP_UNCOMPRESSED;
  if (flags & XK_IMAGE_CREATE_HIGH_COLOUR) image->textureFlags |= XK_IMAGE_TEX_HIGH_COLOUR;
  if (flags & XK_IMAGE_CREATE_CPU) image->creationOptions |= XK_IMAGE_OPTION_CPU;
  if (flags & XK_IMAGE_CREATE_OPTION_40) image->creationOptions |= XK_IMAGE_OPTION_40;
  if (flags & XK_IMAGE_CREATE_RENDER_TARGET) image->textureFlags |= XK_IMAGE_TEX_RENDER_TARGET;
  if (flags & XK_IMAGE_CREATE_DEPTH) {
    image->creationOptions |= XK_IMAGE_OPTION_DEPTH;
    if (flags & XK_IMAGE_CREATE_DEPTH_OPTION) image->creationOptions |= XK_IMAGE_OPTION_DEPTH_1000;
  }
  if (flags & XK_IMAGE_CREATE_OPTION_200) image->creationOptions |= XK_IMAGE_OPTION_200;
  if (flags & XK_IMAGE_CREATE_OPTION_400) image->creationOptions |= XK_IMAGE_OPTION_400;
  if (flags & XK_IMAGE_CREATE_OPTION_800) image->creationOptions |= XK_IMAGE_OPTION_800;
  if (flags & XK_IMAGE_CREATE_MANAGED) image->textureFlags |= XK_IMAGE_TEX_MANAGED;
  if (flags & XK_IMAGE_CREATE_CUBE) {
    image->kind = XK_IMAGE_KIND_CUBE;
    // The height passed in is dropped for a cube; doing it here lets the power-of-two test below
    // see the final size.
    image->height = image->width;
  } else {
    image->kind = XK_IMAGE_KIND_2D;
  }
  if (!IsPowerOfTwo(image->width) || !IsPowerOfTwo(image->height) || (flags & XK_IMAGE_CREATE_NOT_POW2))
    image->layoutFlags |= XK_IMAGE_LAYOUT_NOT_POW2;
  SetTypeFlags(image, type);
  if (image->creationOptions & XK_IMAGE_OPTION_CPU) {
    image->bytesPerPixel = CpuBytesPerPixel(type);
    image->pitch = image->bytesPerPixel * image->width;
    const size_t bytes = size_t(image->pitch) * image->height;
    // An empty picture still gets one byte, so a null pointer means only that the allocation
    // failed. A 100 by 50 XK_IMAGE_565 image has a pitch of 200 and takes 10000 bytes.
    image->cpuPixels = static_cast<uint8_t*>(xk_Mem_Alloc(bytes ? bytes : 1, XK::MEM_ZERO));
    image->pixels = image->cpuPixels;
    if (type == XK_IMAGE_CLUT4 || type == XK_IMAGE_CLUT8)
      image->palette = static_cast<uint8_t*>(xk_Mem_Alloc(1024, XK::MEM_COPY, xk_IdentityPalette()));
    if (!image->pixels) {
      xk_Image_Release(image);
      // Set after the release, so nothing done while destroying the record can replace this error.
      xk_SetLastError(ERR_OUT_OF_MEMORY);
      return nullptr;
    }
  } else if (xk_Image_CreateDeviceObjects(image)) {
    xk_Image_Release(image);
    return nullptr;
  }
  // Joining comes last, so a failed creation never touches the parent's chain or its count.
  if (g_parentSlot) JoinChain(g_parentSlot, image);
  return image;
}

void xk_Image_SetParentSlot(xkImage* parent) { g_parentSlot = parent; }

// Searches from the oldest record and compares hashes before text. Stored names have lost their
// extension, while the argument is hashed as it comes.
xkImage* xk_Image_FindByHashedName(const char* name) {
  if (!name) return nullptr;
  const uint32_t hash = xk_Hash_NameNoCase(name);
  for (xkImage* image = g_first; image; image = image->nextInList)
    if (image->nameHash == hash && image->name && EqualNoCase(image->name, name) &&
        !(image->stateFlags.load(std::memory_order_acquire) & XK_IMAGE_STATE_SOURCE_FORGOTTEN))
      return image;
  return nullptr;
}

xkImage* xk_Image_FindByName(const char* name) {
  if (!name || !g_first) return nullptr;
  // Walks backwards from the last record, so of several images with the same short name the latest
  // in the list wins. The walk has to stop at the head, because the head's previous pointer leads
  // round to the end again.
  xkImage* image = g_first->previousInList;
  while (true) {
    if (image->shortName && EqualNoCase(image->shortName, name)) return image;
    if (image == g_first) return nullptr;
    image = image->previousInList;
  }
}

// Hides the image from both searches while its holders keep using it: the null shortName stops
// xk_Image_FindByName, the flag stops xk_Image_FindByHashedName. The name itself stays.
void xk_Image_ForgetSource(xkImage* image) {
  if (!image) return;
  image->shortName = nullptr;
  image->stateFlags.fetch_or(XK_IMAGE_STATE_SOURCE_FORGOTTEN, std::memory_order_release);
}

void xk_Image_AddRef(xkImage* image) {
  if (image) ++Root(image)->referenceCount;
}

int xk_Image_Release(xkImage* image) {
  if (!image) return 0;
  xkImage* root = Root(image);
  // Releasing any image of a chain counts at the root, and the last release destroys the whole
  // chain, not just the image passed in.
  if (--root->referenceCount > 0) return root->referenceCount;
  xk_Image_Destroy(root);
  return 0;
}

void xk_Image_Destroy(xkImage* image) {
  if (!image) return;
  // The loader holds no reference to what it queues: a queued record leaves the queue first.
  xk_ImageLoader_UnqueueImage(image);
  // The rest of the chain goes first, last image first; each one clears its parent's link, so no
  // image is left pointing at a deleted one.
  if (image->nextSubImage) xk_Image_Destroy(image->nextSubImage);
  if (image->parentImage) image->parentImage->nextSubImage = nullptr;
  xk_Image_ReleaseDeviceObjects(image);
  xk_Mem_FreeIfSet(image->name);
  xk_Mem_FreeIfSet(image->dataBlock);
  xk_Mem_FreeIfSet(image->cpuPixels);
  xk_Image_Unlink(image);
  image->nextSubImage = image->parentImage = nullptr;
  --g_liveCount;
  delete image;
}

const char* xk_Image_GetFormatName(int type) {
  // Indexed by the type's value, so the order must follow the type constants. The null entries
  // keep unused values in place and are reported as invalid.
  static const char* const kNames[] = {
      "XK_IMAGE_ILLEGAL", "XK_IMAGE_88", "XK_IMAGE_888", "XK_IMAGE_565", "XK_IMAGE_4444", "XK_IMAGE_8888",
      "XK_IMAGE_1555", "XK_IMAGE_332", "XK_IMAGE_BUMPMAP", "XK_IMAGE_NORMALMAP", "XK_IMAGE_CLUT4",
      "XK_IMAGE_CLUT8", "XK_IMAGE_ALPHA", nullptr, "XK_IMAGE_D16", "XK_IMAGE_D24", "XK_IMAGE_D32",
      "XK_IMAGE_D32F", "XK_IMAGE_DYUY2", "XK_IMAGE_A8", "XK_IMAGE_A8L8", "XK_IMAGE_R5G6B5", "XK_IMAGE_A1R5G5B5",
      "XK_IMAGE_X1R5G5B5", "XK_IMAGE_A4R4G4B4", "XK_IMAGE_X4R4G4B4", "XK_IMAGE_A8R8G8B8", "XK_IMAGE_R8G8B8A8",
      "XK_IMAGE_A8B8G8R8", "XK_IMAGE_X8B8G8R8", "XK_IMAGE_X8R8G8B8", "XK_IMAGE_R8G8B8X8", "XK_IMAGE_R8G8B8",
      "XK_IMAGE_B8G8R8", "XK_IMAGE_R16F", "XK_IMAGE_G16R16", "XK_IMAGE_G16R16F", "XK_IMAGE_A16B16G16R16",
      "XK_IMAGE_A16B16G16R16F", "XK_IMAGE_R32F", "XK_IMAGE_G32R32F", "XK_IMAGE_A32B32G32R32F", "XK_IMAGE_LIN_L8",
      "XK_IMAGE_CLUT2", nullptr, nullptr, "XK_IMAGE_DXT1", "XK_IMAGE_DXT2", "XK_IMAGE_DXT3", "XK_IMAGE_DXT4",
      "XK_IMAGE_DXT5", "XK_IMAGE_A2B10G10R10", "XK_IMAGE_A2R10G10B10", "XK_IMAGE_NULL"};
  if (type < 0 || type >= int(sizeof kNames / sizeof kNames[0]) || !kNames[type]) return "XK_IMAGE_INVALID";
  return kNames[type];
}
