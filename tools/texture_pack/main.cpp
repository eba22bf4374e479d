// texture_pack: makes the shipped textures from their descriptions.
// `texture_pack --help` describes the arguments.
#include <cstdio>
#include <string>

#include "tools/common/command_line.h"
#include "tools/texture_pack/texture_pack_options.h"
#include "tools/texture_pack/texture_write.h"

int main(int argc, char** argv) {
  TexturePackOptions options;
  std::string text;
  // A status of zero or more ends the run here with its text printed; a negative one lets the run
  // go on with the options.
  if (const int status = ParseTexturePackCommandLine(argc, argv, &options, &text); status >= 0) {
    return xk_Tool_PrintParseResult(status, text);
  }
  // The first failing description ends the run: later ones are not tried, and textures already
  // written stay.
  for (const std::string& description : options.descriptions) {
    std::string error;
    if (XK::TexturePack::PackDescription(description, options.outputFolder, &error, options.fontFolder)) {
      std::fprintf(stderr, "texture_pack: %s\n", error.c_str());
      return 1;
    }
  }
  return 0;
}
