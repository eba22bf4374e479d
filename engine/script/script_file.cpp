/*
 * Finds a script by name through the data paths and reads it whole into memory. Names with a
 * parent-directory part are refused before lookup. A resolved path that already has a known
 * extension is read as it is; otherwise both extensions are tried and one file is chosen. Whether
 * the result counts as precompiled follows from that extension, while its origin follows from
 * whether the opened handle belongs to an archive.
 */
#include "engine/script/script_file.h"
#include "engine/script/lua_host.h"

#include "engine/foundation/data/data_path.h"
#include "engine/foundation/files/file_io.h"

#include <cctype>
#include <string_view>

namespace {

// True when a "\" or "/" separated part of the name is "..".
bool ClimbsOut(std::string_view name)
{
    std::size_t start = 0;
    while (start <= name.size()) {
        const std::size_t end = name.find_first_of("\\/", start);
        const std::string_view part = name.substr(start, end == std::string_view::npos ? end : end - start);
        // "a/../b" splits into "a", ".." and "b" and is caught; "a..b" is a single part and
        // passes.
        if (part == "..")
            return true;
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return false;
}

bool HasExtension(const std::string& path, const char* extension)
{
    if (path.size() < 4)
        return false;
    // Only the path is upper-cased, so the extension must be four upper-case characters.
    for (std::size_t i = 0; i < 4; ++i)
        if (std::toupper(static_cast<unsigned char>(path[path.size() - 4 + i])) != extension[i])
            return false;
    return true;
}

bool ReadWhole(const std::string& path, XK::ScriptFileData& out)
{
    XK::FileHandle* handle = xk_File_Open(path.c_str(), "rb");
    if (!handle)
        return false;
    // Only the WAD layer hands out entries of an archive, and it mounts only
    // archives whose signature verified.
    out.origin = handle->archive ? XK::ChunkOrigin::Verified : XK::ChunkOrigin::Untrusted;
    const int length = xk_File_HandleLength(handle);
    out.bytes.assign(length > 0 ? static_cast<std::size_t>(length) : 0, 0);
    xk_Loading_Tick();
    // A length of zero or less counts as complete with no bytes; a short read fails although out
    // is already filled in.
    const bool complete = length <= 0 || xk_File_Read(out.bytes.data(), length, handle) == length;
    xk_fclose(handle);
    out.path = path;
    return complete;
}

}  // namespace

bool XK::CLua::LoadScriptFile(const char* name, ScriptFileData& out)
{
    out = XK::ScriptFileData();
    if (!name || !*name || ClimbsOut(name))
        return false;
    std::string resolved;
    if (!xk_DataPath_FindScript(xk_DataPath_GetInstance(), resolved, name))
        return false;

    if (HasExtension(resolved, ".LUA") || HasExtension(resolved, ".LOL")) {
        // The second-to-last letter tells the two apart: O in .LOL, U in .LUA.
        out.precompiled = std::toupper(static_cast<unsigned char>(resolved[resolved.size() - 2])) == 'O';
        return xk_File_Exists(resolved.c_str()) && ReadWhole(resolved, out);
    }
    const std::string source = resolved + ".LUA";
    const std::string compiled = resolved + ".LOL";
    const bool hasSource = xk_File_Exists(source.c_str()) != 0;
    const bool hasCompiled = xk_File_Exists(compiled.c_str()) != 0;
    if (!hasSource && !hasCompiled)
        return false;
    // With both present the precompiled file wins unless it is older than its source.
    out.precompiled = hasCompiled &&
                      (!hasSource || xk_File_CompareTimes(xk_File_GetWriteTime(compiled.c_str()),
                                                          xk_File_GetWriteTime(source.c_str())) >= 0);
    // A time comparison of 0 still picks the compiled file.
    return ReadWhole(out.precompiled ? compiled : source, out);
}
