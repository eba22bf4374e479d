#pragma once
// The application window's icon: a square picture read from an image-map file of the archive
// (built by the texture tool from content/textures/app_icon.txt) and handed to the OS layer,
// which copies it into the window. The application keeps the OS icon until shut-down.
//
// Threads: main thread (the OS layer's window calls).

#include <cstddef>
#include <cstdint>
#include <vector>

namespace XK {
class IOs;
struct OsIcon;
}

// The icon's side in pixels.
constexpr int kWindowIconSide = 32;
constexpr const char* kWindowIconFile = "\\Textures\\AppIcon";

// The first picture of an image-map file as 0xAARRGGBB words, rows top first, when it is a
// side x side picture with alpha (pixel kinds 1 and 6); empty for anything else.
std::vector<uint32_t> xk_WindowIcon_Picture(const uint8_t* bytes, size_t size, int side);
// Reads the icon's image map (a texture name, found through the data paths) and makes the
// OS icon; null (with a log line) when the file is missing or holds no fitting picture. The
// caller frees it with IOs::DestroyIcon.
XK::OsIcon* xk_WindowIcon_Create(XK::IOs* os, const char* fileName);
