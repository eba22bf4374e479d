/*
 * Binds the arguments straight to the fields of the caller's options, checks that the named paths
 * exist, and reports through the return value whether the program goes on.
 */
#include "tools/texture_pack/texture_pack_options.h"

#include "tools/common/command_line.h"

int ParseTexturePackCommandLine(int argc, const char* const* argv, TexturePackOptions* out, std::string* text) {
  CLI::App app{"Makes the shipped textures (.tdx) and image maps (.img) from their descriptions.", "texture_pack"};
  app.footer("Each description names the files it makes; they are written into the output folder through a temporary file\n"
             "and a rename.");
  xk_Tool_SetExitStatus(app, "when every description was packed", "at the first that failed (its error named)");
  app.add_option("output", out->outputFolder, "the folder the files are written into")->required()->check(CLI::ExistingDirectory);
  // Takes one path or more; the output folder is declared before it and so claims the first
  // positional argument.
  app.add_option("descriptions", out->descriptions, "the description files (content/textures/*.txt)")->required()->check(CLI::ExistingFile);
  // Optional: left empty, it makes PackDescription refuse text lines.
  app.add_option("--fonts", out->fontFolder, "the folder of the TrueType fonts that text lines name")->check(CLI::ExistingDirectory);
  return xk_Tool_ParseCommandLine(app, argc, argv, text);
}
