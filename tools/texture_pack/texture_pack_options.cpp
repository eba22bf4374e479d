#include "tools/texture_pack/texture_pack_options.h"

#include "tools/common/command_line.h"

int ParseTexturePackCommandLine(int argc, const char* const* argv, TexturePackOptions* out, std::string* text) {
  CLI::App app{"Makes the shipped textures (.tdx) and image maps (.img) from their descriptions.", "texture_pack"};
  app.footer("Each description names the files it makes; they are written into the output folder through a temporary file\n"
             "and a rename. Exit status: 0 when every description was packed, 1 at the first that failed (its error\n"
             "named), 2 for a bad command line.");
  app.add_option("output", out->outputFolder, "the folder the files are written into")->required()->check(CLI::ExistingDirectory);
  app.add_option("descriptions", out->descriptions, "the description files (content/textures/*.txt)")->required()->check(CLI::ExistingFile);
  return xk_Tool_ParseCommandLine(app, argc, argv, text);
}
