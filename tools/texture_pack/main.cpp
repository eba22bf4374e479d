// texture_pack: makes the shipped textures from their descriptions.
//   texture_pack OUT_DIR DESCRIPTION...
#include <cstdio>
#include <string>

#include "tools/texture_pack/texture_write.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: texture_pack OUT_DIR DESCRIPTION...\n");
    return 2;
  }
  for (int i = 2; i < argc; ++i) {
    std::string error;
    if (XK::TexturePack::PackDescription(argv[i], argv[1], &error)) {
      std::fprintf(stderr, "texture_pack: %s\n", error.c_str());
      return 1;
    }
  }
  return 0;
}
