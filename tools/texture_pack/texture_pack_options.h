#pragma once
// texture_pack's command line.

#include <string>
#include <vector>

struct TexturePackOptions {
  std::string outputFolder;
  std::vector<std::string> descriptions;
  std::string fontFolder;  // the TrueType fonts the text verb names
};

// Returns -1 when the program goes on, else its exit status with the help or the error in *text.
int ParseTexturePackCommandLine(int argc, const char* const* argv, TexturePackOptions* out, std::string* text);
