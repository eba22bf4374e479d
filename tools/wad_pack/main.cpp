// wad_pack: packs a folder into a signed WAD archive.
// `wad_pack --help` lists the arguments.

#include "tools/common/replace_file.h"
#include "tools/wad_pack/wad_pack.h"

#include "tools/common/command_line.h"

#include <cstdio>
#include <string>
#include <string_view>

int main(int argc, char** argv) {
  // Parsing fills these through references, so they are read only after it has succeeded.
  std::string folder, output, key;
  bool store = false;
  CLI::App app{"Packs a folder into a signed archive.", "wad_pack"};
  xk_Tool_SetExitStatus(app, "when the archive was written", "when the folder could not be packed or signed or the archive not written");
  app.add_option("folder", folder, "the folder to pack")->required()->check(CLI::ExistingDirectory);
  app.add_option("archive", output, "the archive to write")->required();
  app.add_option("key", key, "the private key (PEM) that signs the archive")->required()->check(CLI::ExistingFile);
  app.add_flag("--store", store, "keeps every entry uncompressed");
  // A status of 0 or more ends the program here, as after help or a bad argument; a negative one
  // lets it go on.
  if (const int status = xk_Tool_Parse(app, argc, argv); status >= 0) return status;
  WadPackOptions options;
  options.compress = !store;
  std::vector<uint8_t> archive;
  std::string error;
  // The || stops at the first failure, so only a built archive is signed and the error printed
  // belongs to the step that failed.
  if (!xk_WadPack_Build(folder.c_str(), options, &archive, &error) || !xk_WadPack_Sign(&archive, key.c_str(), &error)) {
    std::fprintf(stderr, "wad_pack: %s\n", error.c_str());
    return kToolExitFailed;
  }
  // A view that owns nothing: the archive must stay unchanged until the write is done. The output
  // path is first touched after signing, so a failed build leaves an existing archive alone.
  const std::string_view bytes(reinterpret_cast<const char*>(archive.data()), archive.size());
  if (!xk_Tool_ReplaceFile(output.c_str(), bytes)) {
    std::fprintf(stderr, "wad_pack: cannot write %s\n", output.c_str());
    return kToolExitFailed;
  }
  return kToolExitOk;
}
