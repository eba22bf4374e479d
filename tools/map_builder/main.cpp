// map_builder: writes a board's map file (and, for the default board, the two cards files) from
// its map source. Usage:
//   map_builder <source> <map file> [<reinvented cards file> <classic cards file>]
//   map_builder --check <source> <map file> [<reinvented cards file> <classic cards file>]
// --check writes nothing and fails when a file differs from what the source gives.

#include "tools/common/replace_file.h"
#include "tools/map_builder/map_source.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

bool ReadFile(const char* path, std::string* text)
{
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  *text = buffer.str();
  return true;
}

bool Emit(bool check, const char* path, const std::string& text)
{
  if (check) {
    std::string existing;
    if (ReadFile(path, &existing) && existing == text)
      return true;
    std::fprintf(stderr, "map_builder: %s is out of date with its source\n", path);
    return false;
  }
  if (xk_Tool_ReplaceFile(path, text))
    return true;
  std::fprintf(stderr, "map_builder: cannot write %s\n", path);
  return false;
}

} // namespace

int main(int argc, char** argv)
{
  const bool check = argc > 1 && std::strcmp(argv[1], "--check") == 0;
  const int first = check ? 2 : 1;
  const int files = argc - first;
  if (files != 2 && files != 4) {
    std::fprintf(stderr, "usage: map_builder [--check] <source> <map file> [<reinvented cards> <classic cards>]\n");
    return 2;
  }
  const char* sourcePath = argv[first];
  std::string text;
  if (!ReadFile(sourcePath, &text)) {
    std::fprintf(stderr, "map_builder: cannot read %s\n", sourcePath);
    return 1;
  }
  MapSource::Map map;
  std::string error;
  if (!MapSource::Parse(text, &map, &error)) {
    std::fprintf(stderr, "map_builder: %s: %s\n", sourcePath, error.c_str());
    return 1;
  }
  // Name the source relative to the repository in the generated header.
  std::string sourceName = sourcePath;
  if (const size_t at = sourceName.rfind("content/"); at != std::string::npos)
    sourceName = sourceName.substr(at);
  bool ok = Emit(check, argv[first + 1], MapSource::WriteMapFile(map, sourceName));
  if (files == 4) {
    ok = Emit(check, argv[first + 2], MapSource::WriteReinventedCards(map, sourceName)) && ok;
    ok = Emit(check, argv[first + 3], MapSource::WriteClassicCards(map, sourceName)) && ok;
  }
  return ok ? 0 : 1;
}
