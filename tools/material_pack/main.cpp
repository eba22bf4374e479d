// material_pack: makes the shipped material files from their sources.
//   material_pack OUT_DIR SOURCE...
// A ".txt" source becomes a binary material file; an ".MT2" XML material is checked and copied.
#include <cstdio>
#include <string>

#include "engine/foundation/files/file_io.h"
#include "tools/material_pack/material_source.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: material_pack OUT_DIR SOURCE...\n");
    return 2;
  }
  xk_FileIO_Init();
  for (int i = 2; i < argc; ++i) {
    std::string error;
    if (XK::MaterialPack::PackFile(argv[i], argv[1], &error)) {
      std::fprintf(stderr, "material_pack: %s\n", error.c_str());
      return 1;
    }
  }
  return 0;
}
