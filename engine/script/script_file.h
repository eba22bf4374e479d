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

// Resolves the name through the script data paths and reads the file. A name
// ending in ".LUA" or ".LOL" (any case) is opened as it is; otherwise the newer
// of name.LUA and name.LOL is chosen (the precompiled one when equally old).
// Names that climb out of their folder ("..") are refused. False when nothing
// is found.
bool xk_Lua_LoadScriptFile(const char* name, XK::ScriptFileData& out);

// Lower-cases a module path and turns its "." separators into "\" (up to a
// trailing ".lua" or ".lol", and not a "." right after a "\").
std::string xk_Lua_ModuleNameToPath(const char* name);
