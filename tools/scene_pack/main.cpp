// scene_pack: builds ".CNT" scene files from their text sources (tools/scene_pack/scene_source.h).
// Usage:
//   scene_pack <source.txt> <output.CNT>
//   scene_pack --out-dir <folder> <source.txt>...   each source to <folder>/<NAME>.CNT
//   scene_pack --check <source.txt>...              builds every source, writes nothing
// Outputs are written through a temporary file and a rename; a failing source names its line.

#include "tools/common/replace_file.h"
#include "tools/scene_pack/scene_source.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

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
bool Pack(const char* source, const std::string* output) {
  std::string text;
  if (!ReadFile(source, &text)) {
    std::fprintf(stderr, "scene_pack: cannot read %s\n", source);
    return false;
  }
  XK::SaveStream bytes;
  std::string error;
  if (!XK::xk_SceneSource_Build(text, &bytes, &error)) {
    std::fprintf(stderr, "scene_pack: %s: %s\n", source, error.c_str());
    return false;
  }
  if (output) {
    const auto& data = bytes.Bytes();
    if (!xk_Tool_ReplaceFile(output->c_str(), std::string_view(reinterpret_cast<const char*>(data.data()), data.size()))) {
      std::fprintf(stderr, "scene_pack: cannot write %s\n", output->c_str());
      return false;
    }
  }
  return true;
}

std::string OutputName(const std::string& folder, const char* source) {
  std::string name = std::filesystem::path(source).stem().string();
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::toupper(c)); });
  return (std::filesystem::path(folder) / (name + ".CNT")).string();
}

int Usage() {
  std::fprintf(stderr, "usage: scene_pack <source> <output.CNT> | --out-dir <folder> <source>... | "
                       "--check <source>...\n");
  return 2;
}

} // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--check") == 0) {
    bool ok = true;
    for (int i = 2; i < argc; ++i) {
      ok = Pack(argv[i], nullptr) && ok;
    }
    return ok ? 0 : 1;
  }
  if (argc >= 4 && std::strcmp(argv[1], "--out-dir") == 0) {
    std::error_code ignored;
    std::filesystem::create_directories(argv[2], ignored);
    bool ok = true;
    for (int i = 3; i < argc; ++i) {
      const std::string output = OutputName(argv[2], argv[i]);
      ok = Pack(argv[i], &output) && ok;
    }
    return ok ? 0 : 1;
  }
  if (argc == 3 && argv[1][0] != '-') {
    const std::string output = argv[2];
    return Pack(argv[1], &output) ? 0 : 1;
  }
  return Usage();
}
