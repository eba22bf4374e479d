/*
 * Reads scene_pack's three ways of use into ScenePackOptions. The positional arguments are
 * gathered in one list first, because their meaning depends on the options: the last one is an
 * output only when neither --out-dir nor --check is given.
 */
#include "tools/scene_pack/scene_pack_options.h"

#include "tools/common/command_line.h"

int ParseScenePackCommandLine(int argc, const char* const* argv, ScenePackOptions* out, std::string* text) {
  CLI::App app{"Builds \".CNT\" scene files from their text sources:\n"
               "  scene_pack SOURCE OUTPUT.CNT | scene_pack --out-dir FOLDER SOURCE... | scene_pack --check SOURCE...",
               "scene_pack"};
  app.footer("With --out-dir each source is written to FOLDER/<NAME>.CNT, its file name upper-cased. Outputs are written\n"
             "through a temporary file and a rename; a failing source names its line.");
  xk_Tool_SetExitStatus(app, "when every source built", "when one failed");
  std::vector<std::string> files;
  app.add_option("files", files, "SOURCE OUTPUT.CNT, or the sources with --out-dir or --check")->required();
  CLI::Option* folder = app.add_option("--out-dir", out->outputFolder, "writes every source into this folder (made when missing)");
  // Excluding the folder option makes giving both an error instead of letting one silently win.
  app.add_flag("--check", out->check, "builds every source and writes nothing")->excludes(folder);
  return xk_Tool_ParseCommandLine(app, argc, argv, text, [&] {
    if (out->check || !out->outputFolder.empty()) {
      out->sources = files;
      return;
    }
    // Without a mode option the list must be exactly one source and one output, so a lone source
    // or three files are refused with a hint.
    if (files.size() != 2)
      throw CLI::ValidationError("files", "give SOURCE OUTPUT.CNT, or use --out-dir or --check for " + std::to_string(files.size()) + " files");
    out->sources = {files[0]};
    out->output = files[1];
  });
}
