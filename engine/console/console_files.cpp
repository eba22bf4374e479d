// The console commands that touch files: Pipe, List, Exec, xk_Dir and xk_MungeFiles.
//
// Names typed at the console are relative names only: no absolute path, no drive and no ".."
// component, so a command never reaches outside the data and user directories. Command files
// are written to the user directory; Exec and List look there first and then through the file
// layer (archives and the data folder).
#include "engine/console/console_commands_local.h"
#include "engine/console/console_local.h"
#include "engine/console/rename83.h"

#include "engine/foundation/data/data_path.h"
#include "engine/foundation/files/file_io.h"
#include "engine/foundation/files/path.h"
#include "engine/foundation/files/user_dir.h"
#include "engine/foundation/files/wad.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace XK {

namespace {

// Command files may run others, up to this depth (a file that runs itself stops here).
constexpr int kMaxExecDepth = 16;

bool IsSafeName(const char* name)
{
    if (!name[0] || name[0] == '/' || name[0] == '\\' || std::strchr(name, ':'))
        return false;
    std::string component;
    for (const char* c = name;; ++c) {
        if (*c == '/' || *c == '\\' || *c == 0) {
            if (component == "..")
                return false;
            component.clear();
            if (*c == 0)
                return true;
        } else {
            component.push_back(*c);
        }
    }
}

// The command-file name of a typed name: cut at its first '.', ".CFG" added, upper case.
std::string CommandFileName(const char* name)
{
    std::string file(name, std::strcspn(name, "."));
    file += ".CFG";
    return xk_StrUpperCopy(file);
}

void PrintMissing(const std::string& name)
{
    xk_Console_PrintNoNewline("@C(%i)file '%s' does not exist.\n", ErrorColour(), name.c_str());
}

// Loads a named file from the user directory, else through the file layer.
uint8_t* LoadConsoleFile(const std::string& name, int* length)
{
    const std::string userFile = xk_UserDir_File(name.c_str());
    if (uint8_t* block = xk_File_LoadWhole(userFile.c_str(), length))
        return block;
    return xk_File_LoadWhole(name.c_str(), length);
}

// Whether the file exists (empty files load as nothing but are not missing).
bool ConsoleFileExists(const std::string& name)
{
    return xk_File_Exists(xk_UserDir_File(name.c_str()).c_str()) || xk_File_Exists(name.c_str());
}

void ClosePipeWithMessage(ConsoleState& state)
{
    xk_fclose(state.pipe);
    state.pipe = nullptr;
    xk_Console_PrintNoNewline("Piping to '%s' complete.\n", state.pipeName);
}

bool IsInside(const fs::path& path, const fs::path& root)
{
    auto p = path.begin();
    for (auto r = root.begin(); r != root.end(); ++r, ++p)
        if (p == path.end() || *p != *r)
            return false;
    return true;
}

fs::path Canonical(const fs::path& path)
{
    std::error_code error;
    fs::path result = fs::weakly_canonical(fs::absolute(path, error), error);
    // weakly_canonical keeps a trailing separator as an empty last element.
    return result.has_filename() ? result : result.parent_path();
}

// The folders of the installed data: the working directory the program runs from and the
// data paths' root and program folders.
std::vector<fs::path> InstalledDataFolders()
{
    std::vector<fs::path> folders;
    std::error_code error;
    folders.push_back(Canonical(fs::current_path(error)));
    if (const ApplicationInfo* info = xk_DataPath_GetInstance())
        for (const std::string& folder : {info->rootDirectory, info->executableDirectory})
            if (!folder.empty())
                folders.push_back(Canonical(folder));
    return folders;
}

bool TouchesInstalledData(const fs::path& folder)
{
    for (const fs::path& data : InstalledDataFolders())
        if (IsInside(folder, data) || IsInside(data, folder))
            return true;
    return false;
}

}  // namespace

int xk_Cmd_Pipe(int argc, char** argv)
{
    ConsoleState& state = xk_Console_State();
    if (argc == 0) {
        if (state.pipe)
            ClosePipeWithMessage(state);
        else
            xk_Console_PrintNoNewline("@C(%i)I wasn't piping.\n", ErrorColour());
        return 0;
    }
    if (argc > 1) {
        xk_Console_PrintNoNewline("@C(%i)Supply nothing, or one command as a filename.\n", ErrorColour());
        return 0;
    }
    if (state.pipe)
        ClosePipeWithMessage(state);
    const std::string name = CommandFileName(argv[0]);
    std::snprintf(state.pipeName, sizeof state.pipeName, "%s", name.c_str());
    state.pipe = IsSafeName(argv[0]) ? xk_File_Open(xk_UserDir_File(name.c_str()).c_str(), "wt") : nullptr;
    if (state.pipe)
        xk_Console_PrintNoNewline("Subsequent commands piping to '%s'.\n", state.pipeName);
    else
        xk_Console_PrintNoNewline("@C(%i)Unable to create '%s'.\n", ErrorColour(), name.c_str());
    return 0;
}

int xk_Cmd_List(int argc, char** argv)
{
    if (argc != 1) {
        xk_Console_PrintNoNewline("@C(%i)Supply one filename argument only.\n", ErrorColour());
        return 0;
    }
    const std::string name = xk_StrUpperCopy(argv[0]);
    if (!IsSafeName(argv[0]) || !ConsoleFileExists(name)) {
        PrintMissing(name);
        return 0;
    }
    int length = 0;
    if (uint8_t* block = LoadConsoleFile(name, &length)) {
        ConsoleState& state = xk_Console_State();
        std::lock_guard<std::recursive_mutex> lock(state.textLock);
        xk_Console_PrintNoNewline("%s", kConsoleRule);
        xk_Console_AppendRaw(reinterpret_cast<const char*>(block), static_cast<size_t>(length));
        xk_Console_PrintNoNewline("%s", kConsoleRule);
        xk_File_FreeWhole(block);
    }
    return 0;
}

int xk_Cmd_Exec(int argc, char** argv)
{
    if (argc != 1) {
        xk_Console_PrintNoNewline("@C(%i)Supply one filename argument only.\n", ErrorColour());
        return 0;
    }
    const std::string name = CommandFileName(argv[0]);
    if (!IsSafeName(argv[0]) || !ConsoleFileExists(name)) {
        PrintMissing(name);
        return 0;
    }
    ConsoleState& state = xk_Console_State();
    if (state.keyDepth > kMaxExecDepth) {
        xk_Console_PrintNoNewline("@C(%i)'%s' runs command files %d deep: stopped.\n", ErrorColour(), name.c_str(),
                                  kMaxExecDepth);
        return 0;
    }
    int length = 0;
    uint8_t* block = LoadConsoleFile(name, &length);
    if (!block)
        return 0;
    state.cursor = 0;
    xk_Console_PrintNoNewline("Executing '%s'\n", name.c_str());
    std::memset(state.input, 0, sizeof state.input);
    for (int i = 0; i < length; ++i) {
        if (block[i] == '\n' && i > 0 && block[i - 1] == '\r')
            continue;
        xk_Console_KeyPress(block[i]);
    }
    xk_File_FreeWhole(block);
    return 0;
}

int xk_Cmd_Dir(int argc, char** argv)
{
    xk_Console_PrintNoNewline("%s", kConsoleRule);
    std::string folder = ".";
    std::string pattern = "*.*";
    if (argc > 0 && IsSafeName(argv[0])) {
        std::string argument = argv[0];
        for (char& c : argument)
            if (c == '\\')
                c = '/';
        std::error_code error;
        if (fs::is_directory(argument, error)) {
            folder = argument;
        } else {
            const size_t slash = argument.rfind('/');
            if (slash != std::string::npos) {
                folder = argument.substr(0, slash);
                pattern = argument.substr(slash + 1);
            } else {
                pattern = argument;
            }
        }
    } else if (argc > 0) {
        pattern.clear();
    }
    std::error_code error;
    std::vector<std::string> names;
    if (!pattern.empty())
        for (fs::directory_iterator it(folder, error); !error && it != fs::directory_iterator(); it.increment(error))
            if (it->is_regular_file(error)) {
                const std::string name = it->path().filename().string();
                // "*.*" matches names without a dot too, as the system search does.
                if (pattern == "*.*" || xk_WildcardMatch(xk_StrUpperCopy(name).c_str(), xk_StrUpperCopy(pattern).c_str()))
                    names.push_back(name);
            }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names)
        xk_Console_PrintNoNewline("%s\n", name.c_str());
    xk_Console_PrintNoNewline("%s", kConsoleRule);
    return 0;
}

int xk_Cmd_MungeFiles(int argc, char** argv)
{
    if (argc != 1) {
        xk_Console_PrintNoNewline("@C(%i)Name the folder to rename, and only that.\n", ErrorColour());
        return 0;
    }
    std::error_code error;
    const fs::path folder = Canonical(argv[0]);
    if (!fs::is_directory(folder, error)) {
        xk_Console_PrintNoNewline("@C(%i)folder '%s' does not exist.\n", ErrorColour(), argv[0]);
        return 0;
    }
    if (TouchesInstalledData(folder)) {
        xk_Console_PrintNoNewline("@C(%i)'%s' holds installed data: not renamed.\n", ErrorColour(), argv[0]);
        return 0;
    }
    const int result = xk_Rename83_Tree(folder.string().c_str(), 1, XK_RENAME83_SUMMARY | XK_RENAME83_CHANGES);
    xk_Console_PrintNoNewline("Renamed '%s' (%d)\n", folder.string().c_str(), result);
    return 0;
}

}  // namespace XK
