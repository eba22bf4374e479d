// material_pack: makes the shipped material files from their sources; `material_pack --help`
// describes the arguments. A ".txt" source becomes a binary material file; an ".MT2" XML material
// is checked and copied.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/foundation/files/file_io.h"
#include "tools/common/command_line.h"
#include "tools/material_pack/material_source.h"

int main(int argc, char** argv) {
  CLI::App app{"Makes the shipped material files: a .txt source becomes a binary material file, an .MT2 XML material is "
               "checked and copied.",
               "material_pack"};
  xk_Tool_SetExitStatus(app, "when every source was packed", "at the first that failed (its error named)");
  std::string outDir;
  std::vector<std::string> sources;
  app.add_option("out_dir", outDir, "the folder the material files are written into")->required();
  app.add_option("sources", sources, "the material sources (.txt or .MT2)")->required();
  if (const int status = xk_Tool_Parse(app, argc, argv); status >= 0) return status;
  xk_FileIO_Init();
  for (const std::string& source : sources) {
    std::string error;
    if (XK::MaterialPack::PackFile(source, outDir, &error)) {
      std::fprintf(stderr, "material_pack: %s\n", error.c_str());
      return kToolExitFailed;
    }
  }
  return kToolExitOk;
}
