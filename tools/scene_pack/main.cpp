// scene_pack: builds ".CNT" scene files from their text sources (tools/scene_pack/scene_source.h).
// `scene_pack --help` describes the arguments.

#include "tools/common/command_line.h"
#include "tools/common/replace_file.h"
#include "tools/scene_pack/scene_pack_options.h"
#include "tools/scene_pack/scene_source.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Binary mode hands the bytes over unchanged, without newline translation. An empty file is still
// a success, with empty text.
bool ReadFile(const char* path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return false;
  }
  std::ostringstream buffer;
  buffer << in.rdbuf();
  *text = buffer.str();
  return true;
}

// Builds one source; writes it to output unless output is null.
bool Pack(const std::string& source, const std::string* output) {
  std::string text;
  if (!ReadFile(source.c_str(), &text)) {
    std::fprintf(stderr, "scene_pack: cannot read %s\n", source.c_str());
    return false;
  }
  XK::SaveStream bytes;
  std::string error;
  // The builder's message already names the line, so only the source path is put in front.
  if (!XK::xk_SceneSource_Build(text, &bytes, &error)) {
    std::fprintf(stderr, "scene_pack: %s: %s\n", source.c_str(), error.c_str());
    return false;
  }
  // With a null output the source has still been read and fully built, so a check finds the same
  // errors as a real run, short of writing.
  if (output) {
    const auto& data = bytes.Bytes();
    if (!xk_Tool_ReplaceFile(output->c_str(), std::string_view(reinterpret_cast<const char*>(data.data()), data.size()))) {
      std::fprintf(stderr, "scene_pack: cannot write %s\n", output->c_str());
      return false;
    }
  }
  return true;
}

// Only the last extension is replaced: folder out with scenes/level1.txt gives out/LEVEL1.CNT, and
// a.b.txt gives A.B.CNT.
std::string OutputName(const std::string& folder, const std::string& source) {
  std::string name = std::filesystem::path(source).stem().string();
  // toupper is undefined for negative values, hence the unsigned char parameter.
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::toupper(c)); });
  return (std::filesystem::path(folder) / (name + ".CNT")).string();
}

} // namespace

int main(int argc, char** argv) {
  ScenePackOptions options;
  std::string text;
  if (const int status = ParseScenePackCommandLine(argc, argv, &options, &text); status >= 0) {
    return xk_Tool_PrintParseResult(status, text);
  }
  if (!options.outputFolder.empty()) {
    std::error_code ignored;
    // The error is dropped here because Pack reports a file it cannot write.
    std::filesystem::create_directories(options.outputFolder, ignored);
  }
  bool ok = true;
  for (const std::string& source : options.sources) {
    const std::string output = options.outputFolder.empty() ? options.output : OutputName(options.outputFolder, source);
    // Pack stands on the left of && so that it runs even after an earlier source failed. One run
    // therefore reports on all sources, and a single failure still makes the exit status 1.
    ok = Pack(source, options.check ? nullptr : &output) && ok;
  }
  return ok ? 0 : 1;
}
