#pragma once
// Finding materials by name: among the loaded ones, or through the material search paths, an
// ".MT2" file before an ".MTL" file of the same name. And the copies and the gathering of
// materials that other areas use.
//
// Threads: the main thread or the application's loading threads, while no frame is drawn; the
// global chain has no lock of its own.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/materials/material.h"

namespace XK {

inline constexpr int XK_MATERIAL_FILE_NONE = 0;
inline constexpr int XK_MATERIAL_FILE_MT2 = 4;
inline constexpr int XK_MATERIAL_FILE_MTL = 5;

// The material of a name with one reference for the caller, or null.
Material* xk_Material_Load(const char* name);
// 0 when no file was found (out: the name after token expansion), 4 for an ".MT2" file and 5 for
// an ".MTL" file (out: its path with that extension).
int xk_Material_ResolveFileName(const char* name, std::string* out);
// The newest loaded material of the name: by full path (case-insensitive) when the name holds a
// backslash, else by short name.
Material* xk_Material_FindLoaded(const char* name);
// The whole file at `path` in `bytes` (true), or a loaded material of its name in `found`.
bool xk_Material_ReadFile(const char* path, std::vector<uint8_t>* bytes, Material** found);
// A material made from a file image (which the binary reader may replace); null on failure.
Material* xk_Material_CreateFromBuffer(std::vector<uint8_t>* image, const char* path, bool xml);

Material* xk_Material_CreateFrom(const char* name, const Material* source);
Material* xk_Material_CreateNamedCopy(const Material* source, const char* name);
Material* xk_Material_CreateFromImage(const char* name, xkImage* image);
// Moves the material to the chain's tail, and into *head when that is still null.
void xk_Material_AddToList(Material* material, Material** head);
// The material when its path or short name is `name` (case-insensitive), else null.
Material* xk_Material_MatchesName(Material* material, const char* name);
void xk_Material_RebuildIfLayered(Material* material);
void xk_Material_AddRef(Material* material);
void xk_Material_Release(Material* material);
void xk_Material_SetLayerCount(Material* material, int count);

// The optional hooks a program may install: a provider asked first (true when it supplied the
// material) and a fallback asked when no file is found. Both start unset.
using MaterialProvider = bool (*)(const char* name, Material** out);
using MaterialFallback = Material* (*)(const char* name);
void xk_Material_SetProvider(MaterialProvider provider);
void xk_Material_SetFallback(MaterialFallback fallback);
// The engine's model-flag word; bit 0x02 reads material files even when the name is loaded.
uint32_t& xk_ModelFlags();

} // namespace XK
