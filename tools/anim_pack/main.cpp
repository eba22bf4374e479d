// anim_pack: builds .RB2 and RBA animation files from their keyframe sources
// (tools/anim_pack/anim_source.h).
// Usage:
//   anim_pack <source.txt> <output>            one source
//   anim_pack --tree <source folder> <output folder>
//       every .txt below the source folder to the same place below the output folder, named
//       .RB2 or .RBA by the source's kind
//   anim_pack --check <source.txt>...          builds every source, writes nothing
// Outputs are written through a temporary file and a rename; a failing source names its line.

#include "tools/anim_pack/anim_source.h"
#include "tools/common/replace_file.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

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
    if (!write)
        return true;
    if (extension)
        output.replace_extension(isRb2 ? ".RB2" : ".RBA");
    std::error_code ignored;
    fs::create_directories(output.parent_path(), ignored);
    if (!xk_Tool_ReplaceFile(output.string().c_str(),
                             std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))) {
        std::fprintf(stderr, "anim_pack: cannot write %s\n", output.string().c_str());
        return false;
    }
    return true;
}

int Usage()
{
    std::fprintf(stderr, "usage: anim_pack <source> <output> | --tree <sources> <outputs> | --check <source>...\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "--check") == 0) {
        bool ok = true;
        for (int i = 2; i < argc; ++i)
            ok = Pack(argv[i], {}, false, false) && ok;
        return ok ? 0 : 1;
    }
    if (argc == 4 && std::strcmp(argv[1], "--tree") == 0) {
        const fs::path from = argv[2], to = argv[3];
        std::error_code failure;
        bool ok = true;
        for (const auto& item : fs::recursive_directory_iterator(from, failure)) {
            if (item.is_regular_file() && item.path().extension() == ".txt")
                ok = Pack(item.path(), to / fs::relative(item.path(), from), true, true) && ok;
        }
        if (failure) {
            std::fprintf(stderr, "anim_pack: cannot list %s\n", from.string().c_str());
            return 1;
        }
        return ok ? 0 : 1;
    }
    if (argc == 3 && argv[1][0] != '-')
        return Pack(argv[1], argv[2], false, true) ? 0 : 1;
    return Usage();
}
