#pragma once
// scene_pack's command line: one source and its output, a folder for many sources, or a check.

#include <string>
#include <vector>

struct ScenePackOptions {
  std::vector<std::string> sources;
  std::string output;        // the one output file, without --out-dir or --check
  std::string outputFolder;  // --out-dir
  bool check = false;        // --check: build every source, write nothing
};

// Returns -1 when the program goes on, else its exit status with the help or the error in *text.
int ParseScenePackCommandLine(int argc, const char* const* argv, ScenePackOptions* out, std::string* text);
