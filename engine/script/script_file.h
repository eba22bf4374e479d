// Script files as the host finds them: through the data paths, by name with or
// without the ".LUA" (source) or ".LOL" (precompiled) extension.
#pragma once

#include "engine/script/script_chunk.h"

#include <string>
#include <vector>

namespace XK {

struct ScriptFileData {
    std::string path;                  // the resolved engine path
    std::vector<unsigned char> bytes;  // the whole file
    bool precompiled = false;
    // Verified only for a file read from a signed archive.
    ChunkOrigin origin = ChunkOrigin::Untrusted;
};

}  // namespace XK

// Lower-cases a module path and turns its "." separators into "\" (up to a
// trailing ".lua" or ".lol", and not a "." right after a "\").
std::string xk_Lua_ModuleNameToPath(const char* name);
