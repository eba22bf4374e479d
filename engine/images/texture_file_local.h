#pragma once
// Shared by the texture file reader and its JPEG decoder.

#include <cstddef>
#include <cstdint>

#include "engine/images/image_formats.h"
#include "engine/images/texture_source_local.h"

struct xkImage;

// Reads palette and levels after the header; true on success.
bool xk_Texture_ReadLevels(xkImage* image, const xkTextureHeader& header, XK::TextureSource& source);
// Decodes a JPEG payload into the image (sized by the header); true on success.
bool xk_Texture_DecodeJpeg(xkImage* image, const xkTextureHeader& header, const uint8_t* bytes, size_t size);
