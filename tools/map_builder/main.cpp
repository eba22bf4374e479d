// map_builder: writes a board's map file (and, for the default board, the two cards files) from
// its map source; `map_builder --help` lists the arguments.

#include "tools/common/replace_file.h"
#include "tools/map_builder/map_source.h"

#include "tools/common/command_line.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Binary mode keeps the bytes as they are on disk, which the exact comparison in Emit relies on.
// When the file cannot be opened, the caller's text is left untouched.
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

// True when the file holds the given text, either found so (check) or just written. With check set
// nothing is written, and a file that cannot be opened counts as out of date like one that
// differs.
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
  bool check = false;
  std::vector<std::string> paths;
  CLI::App app{"Writes a board's map file (and, for the default board, the two cards files) from its map source.", "map_builder"};
  xk_Tool_SetExitStatus(app, "when every file was written (or, with --check, is up to date)",
                        "when the source could not be read or a file is out of date or not written");
  app.add_flag("--check", check, "writes nothing and fails when a file differs from what the source gives");
  app.add_option("files", paths, "<source> <map file> [<reinvented cards file> <classic cards file>]")->required()->expected(2, 4);
  // A status of zero or more ends the program at once, and a negative one means carry on. The
  // option's range of 2 to 4 would let three paths through, so the extra check refuses them.
  if (const int status = xk_Tool_Parse(app, argc, argv, [&] {
        if (paths.size() == 3) throw CLI::ValidationError("files", "give the two cards files together, or neither");
      });
      status >= 0)
    return status;
  const char* sourcePath = paths[0].c_str();
  std::string text;
  if (!ReadFile(sourcePath, &text)) {
    std::fprintf(stderr, "map_builder: cannot read %s\n", sourcePath);
    return kToolExitFailed;
  }
  MapSource::Map map;
  std::string error;
  if (!MapSource::Parse(text, &map, &error)) {
    std::fprintf(stderr, "map_builder: %s: %s\n", sourcePath, error.c_str());
    return kToolExitFailed;
  }
  // Name the source relative to the repository in the generated header.
  std::string sourceName = sourcePath;
  // The name goes into every output's first line, so it must not depend on where the checkout
  // lies, or --check would differ between machines: "/work/content/maps/a.txt" becomes
  // "content/maps/a.txt". A path without "content/" is kept whole.
  if (const size_t at = sourceName.rfind("content/"); at != std::string::npos)
    sourceName = sourceName.substr(at);
  bool ok = Emit(check, paths[1].c_str(), MapSource::WriteMapFile(map, sourceName));
  if (paths.size() == 4) {
    // Emit stands before "&& ok" so that it runs even after an earlier file failed, and one run
    // reports every bad file.
    ok = Emit(check, paths[2].c_str(), MapSource::WriteReinventedCards(map, sourceName)) && ok;
    ok = Emit(check, paths[3].c_str(), MapSource::WriteClassicCards(map, sourceName)) && ok;
  }
  return ok ? kToolExitOk : kToolExitFailed;
}
