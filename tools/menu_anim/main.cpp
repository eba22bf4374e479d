// menu_anim: builds ".BIN" menu animation data from readable timelines
// (tools/menu_anim/menu_anim_source.h).
// Usage:
//   menu_anim <timeline.txt> <output.BIN>     one timeline
//   menu_anim --check <timeline.txt>...       builds every timeline, writes nothing
// The output is written through a temporary file and a rename; a failing timeline names its line.

#include "tools/common/replace_file.h"
#include "tools/menu_anim/menu_anim_source.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Builds one timeline; writes it to output unless output is null.
bool Build(const char* source, const char* output)
{
    std::ifstream in(source, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "menu_anim: cannot read %s\n", source);
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!XK::xk_MenuAnim_Encode(text.str(), &bytes, &error)) {
        std::fprintf(stderr, "menu_anim: %s: %s\n", source, error.c_str());
        return false;
    }
    if (output && !xk_Tool_ReplaceFile(output, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))) {
        std::fprintf(stderr, "menu_anim: cannot write %s\n", output);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "--check") == 0) {
        bool ok = true;
        for (int i = 2; i < argc; ++i)
            ok = Build(argv[i], nullptr) && ok;
        return ok ? 0 : 1;
    }
    if (argc != 3 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: menu_anim <timeline.txt> <output.BIN> | --check <timeline.txt>...\n");
        return 2;
    }
    return Build(argv[1], argv[2]) ? 0 : 1;
}
