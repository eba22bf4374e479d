#pragma once
// The readable material sources of content/materials and the packer's entry: a ".txt" source
// describes one layered material and becomes a binary material file; an ".MT2" file is an XML
// material, checked and copied.
//
// A source is a list of lines, "#" starting a comment:
//   mtl NAME.MTL                 the file to write
//   flags NAME...                material flags (lit, fog, filtered, mipmap, specular, ...)
//   diffuse R G B | emissive R G B | specular R G B A
//   surface NAME                 the surface type (substance keyword, e.g. "WOOD")
//   layer TEXTURE [blend N] [opacity F] [type N] [address U V] [coordset N] [scroll U V]
//         [flipbook SPEED COLUMNS ROWS] [vertex_alpha]
// TEXTURE is the texture's name without directory and extension, or "-" for a layer without one.

#include <string>

#include "engine/materials/mtl_file.h"

namespace XK::MaterialPack {

// Reads a source into `record` (its layers hold image records named after their textures) and
// the output file name into `outName`. False with "line N: ..." in `error` on a bad line.
bool ReadSource(const std::string& text, xkLegacyMaterial* record, std::string* outName, std::string* error);

// Packs one source file into `outDir`: 0, or 1 with the reason in `error`; nothing is written
// for a source that fails.
int PackFile(const std::string& sourcePath, const std::string& outDir, std::string* error);

} // namespace XK::MaterialPack
