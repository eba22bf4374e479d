#pragma once
// The layouts of the old material file versions: each fills a legacy record from the bytes after
// the version word and gives the texture name of each layer (loaded afterwards).

#include <string>
#include <vector>

#include "engine/materials/byte_reader_local.h"
#include "engine/materials/mtl_file.h"

namespace XK {

// True when the version has a layout and the file holds all of it.
bool xk_LegacyMaterial_ParseVersion(xkLegacyMaterial* record, ByteReader& in, uint16_t version,
                                    std::vector<std::string>* textureNames);

} // namespace XK
