// menu_anim: builds ".BIN" menu animation data from readable timelines
// (tools/menu_anim/menu_anim_source.h).
// `menu_anim --help` describes the arguments. The output is written through a temporary file and a rename; a failing timeline names its line.

#include "tools/common/command_line.h"
#include "tools/common/replace_file.h"
#include "tools/menu_anim/menu_anim_source.h"

#include <cstdio>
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
    CLI::App app{"Builds \".BIN\" menu animation data from readable timelines:\n"
                 "  menu_anim TIMELINE OUTPUT.BIN | menu_anim --check TIMELINE...",
                 "menu_anim"};
    xk_Tool_SetExitStatus(app, "when every timeline built", "when one failed");
    std::vector<std::string> files;
    bool check = false;
    app.add_option("files", files, "TIMELINE OUTPUT.BIN, or the timelines with --check")->required();
    app.add_flag("--check", check, "builds every timeline and writes nothing");
    if (const int status = xk_Tool_Parse(app, argc, argv, [&] {
            if (!check && files.size() != 2)
                throw CLI::ValidationError("files", "give TIMELINE OUTPUT.BIN, or use --check for " + std::to_string(files.size()));
        });
        status >= 0)
        return status;
    if (!check)
        return Build(files[0].c_str(), files[1].c_str()) ? kToolExitOk : kToolExitFailed;
    bool ok = true;
    for (const std::string& timeline : files)
        ok = Build(timeline.c_str(), nullptr) && ok;
    return ok ? kToolExitOk : kToolExitFailed;
}
