// texture_pack's command line: an output folder, the descriptions and the fonts' folder, and what
// it refuses.

#include "tools/common/tests/command_line_cases.h"
#include "tools/texture_pack/texture_pack_options.h"

TEST(TexturePackCommandLine, RefusesBadInputNamingIt) {
  const std::string sea = std::string(XK_TEXTURE_SOURCES) + "/sea.txt";
  // An existing folder is enough for the output argument, since parsing only checks that it is
  // there and writes nothing into it.
  const char* folder = XK_TEXTURE_SOURCES;
  // A row holds its name, the arguments, the expected status and a piece of the expected text.
  // Status -1 means the program goes on; 0 is help and 2 a refusal, which has to name the
  // offending argument.
  ExpectCommandLineCases<TexturePackOptions>("texture_pack", ParseTexturePackCommandLine,
    {{"good", {folder, sea.c_str(), sea.c_str()}, -1, ""},
     {"help", {"--help"}, 0, "descriptions"},
     {"no description", {folder}, 2, "descriptions"},
     {"nothing", {}, 2, "output"},
     {"output not a folder", {"no-such-folder", sea.c_str()}, 2, "no-such-folder"},
     {"missing description", {folder, "no-such.txt"}, 2, "no-such.txt"},
     {"unknown option", {"--quality", "50", folder, sea.c_str()}, 2, "--quality"},
     {"fonts", {"--fonts", folder, folder, sea.c_str()}, -1, ""},
     {"fonts not a folder", {"--fonts", "no-such-fonts", folder, sea.c_str()}, 2, "no-such-fonts"}});
}
