// wad_pack: packs a folder into a signed WAD archive.
//   wad_pack <folder> <archive.wad> <private-key.pem> [--store]
// --store keeps every entry uncompressed.

#include "tools/common/replace_file.h"
#include "tools/wad_pack/wad_pack.h"

#include <cstdio>
#include <cstring>
#include <string_view>

int main(int argc, char** argv) {
  if (argc < 4 || argc > 5 || (argc == 5 && std::strcmp(argv[4], "--store") != 0)) {
    std::fprintf(stderr, "usage: wad_pack <folder> <archive.wad> <private-key.pem> [--store]\n");
    return 2;
  }
  WadPackOptions options;
  options.compress = argc != 5;
  std::vector<uint8_t> archive;
  std::string error;
  if (!xk_WadPack_Build(argv[1], options, &archive, &error) || !xk_WadPack_Sign(&archive, argv[3], &error)) {
    std::fprintf(stderr, "wad_pack: %s\n", error.c_str());
    return 1;
  }
  const std::string_view bytes(reinterpret_cast<const char*>(archive.data()), archive.size());
  if (!xk_Tool_ReplaceFile(argv[2], bytes)) {
    std::fprintf(stderr, "wad_pack: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
