// anim_pack: builds .RB2 and RBA animation files from their keyframe sources
// (tools/anim_pack/anim_source.h).
// `anim_pack --help` describes the arguments. Outputs are written through a temporary file and a
// rename; a failing source names its line.

#include "tools/anim_pack/anim_source.h"
#include "tools/common/command_line.h"
#include "tools/common/replace_file.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes as they are. An empty file yields empty text and true, and is then
// refused by the build for lacking a kind.
bool ReadFile(const fs::path& path, std::string* text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    *text = buffer.str();
    return true;
}

// Builds one source; the output's extension follows the source's kind when extension is set.
bool Pack(const fs::path& source, fs::path output, bool extension, bool write)
{
    std::string text, error;
    if (!ReadFile(source, &text)) {
        std::fprintf(stderr, "anim_pack: cannot read %s\n", source.string().c_str());
        return false;
    }
    std::vector<uint8_t> bytes;
    bool isRb2 = false;
    if (!XK::xk_AnimSource_Build(text, &bytes, &isRb2, &error)) {
        std::fprintf(stderr, "anim_pack: %s: %s\n", source.string().c_str(), error.c_str());
        return false;
    }
    // --check stops here, after the whole build, so the writer's checks have run as well as the
    // parser's.
    if (!write)
        return true;
    if (extension)
        output.replace_extension(isRb2 ? ".RB2" : ".RBA");
    // The result is ignored because a bare file name has an empty parent path, and a folder that
    // could not be made shows up as a failed write just below.
    std::error_code ignored;
    fs::create_directories(output.parent_path(), ignored);
    if (!xk_Tool_ReplaceFile(output.string().c_str(),
                             std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))) {
        std::fprintf(stderr, "anim_pack: cannot write %s\n", output.string().c_str());
        return false;
    }
    return true;
}

bool PackTree(const fs::path& from, const fs::path& to)
{
    // Set when `from` cannot be opened; the loop then has nothing to visit and the check after it
    // reports the folder.
    std::error_code failure;
    bool ok = true;
    // The relative path keeps the folders below `from`: from/a/b.txt becomes to/a/b.txt, and Pack
    // then swaps the extension. Pack stands before && so that one failed source does not stop the
    // later ones from being built.
    for (const auto& item : fs::recursive_directory_iterator(from, failure)) {
        if (item.is_regular_file() && item.path().extension() == ".txt")
            ok = Pack(item.path(), to / fs::relative(item.path(), from), true, true) && ok;
    }
    if (failure) {
        std::fprintf(stderr, "anim_pack: cannot list %s\n", from.string().c_str());
        return false;
    }
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    CLI::App app{"Builds .RB2 and .RBA animation files from their keyframe sources:\n"
                 "  anim_pack SOURCE OUTPUT | anim_pack --tree SOURCES OUTPUTS | anim_pack --check SOURCE...",
                 "anim_pack"};
    app.footer("With --tree every .txt below SOURCES goes to the same place below OUTPUTS, named .RB2 or .RBA by the\n"
               "source's kind.");
    xk_Tool_SetExitStatus(app, "when every source built", "when one failed");
    std::vector<std::string> files;
    bool tree = false, check = false;
    app.add_option("files", files, "SOURCE OUTPUT, the two folders with --tree, or the sources with --check")->required();
    CLI::Option* treeFlag = app.add_flag("--tree", tree, "builds every source below a folder into another folder");
    app.add_flag("--check", check, "builds every source and writes nothing")->excludes(treeFlag);
    // A status of 0 or more makes main return at once. The lambda refuses any count but two unless
    // --check is given, which is what lets files[0] and files[1] be read below.
    if (const int status = xk_Tool_Parse(app, argc, argv, [&] {
            if (!check && files.size() != 2)
                throw CLI::ValidationError("files", "give two paths, or use --check for " + std::to_string(files.size()));
        });
        status >= 0)
        return status;
    if (check) {
        bool ok = true;
        // The empty output path is never used, as Pack returns before it when write is false.
        for (const std::string& source : files)
            ok = Pack(source, {}, false, false) && ok;
        return ok ? kToolExitOk : kToolExitFailed;
    }
    if (tree)
        return PackTree(files[0], files[1]) ? kToolExitOk : kToolExitFailed;
    // The output name is taken as given here, whatever the source's kind.
    return Pack(files[0], files[1], false, true) ? kToolExitOk : kToolExitFailed;
}
