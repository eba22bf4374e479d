// model_pack: builds ".MDL" model files from their readable sources (tools/model_pack/model_source.h).
// `model_pack --help` describes the arguments.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/common/command_line.h"
#include "tools/model_pack/model_source.h"

int main(int argc, char** argv) {
  CLI::App app{"Builds model files (.MDL) from the readable model sources; each source names its output.", "model_pack"};
  xk_Tool_SetExitStatus(app, "when every source built", "at the first that failed (its error named)");
  std::string outDir;
  std::vector<std::string> sources;
  bool check = false;
  app.add_flag("--check", check, "Build every source without writing anything");
  app.add_option("--out-dir", outDir, "Folder the model files are written to");
  app.add_option("sources", sources, "Model sources (.txt)")->required();
  // A negative status means parsing went through and the run goes on; zero or above ends the
  // program here with that status.
  if (const int status = xk_Tool_Parse(app, argc, argv, [&] {
        // Thrown from inside the parse step, so a missing folder is found before any source is
        // read.
        if (!check && outDir.empty()) throw CLI::ValidationError("--out-dir", "is needed unless --check is given");
      });
      status >= 0)
    return status;
  for (const std::string& source : sources) {
    std::string error;
    // PackFile is reached only without --check, so the outDir it gets has passed the test for
    // being empty.
    const bool ok = check ? XK::ModelPack::CheckFile(source.c_str(), &error)
                          : XK::ModelPack::PackFile(source.c_str(), outDir.c_str(), &error);
    if (!ok) {
      // The first failure ends the run: files packed from earlier sources stay in the folder, and
      // later sources are not tried.
      std::fprintf(stderr, "model_pack: %s\n", error.c_str());
      return kToolExitFailed;
    }
  }
  return kToolExitOk;
}
