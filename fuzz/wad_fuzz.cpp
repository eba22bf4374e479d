// Archives: the tables of any file taken as checked, then every entry opened by its path and
// read forward in pieces, back from the start and whole. The signature itself is not fuzzed
// here (one check costs a modular exponentiation): the input stands for a file whose signature
// verified, which is what the tables reader and the entry reads must survive.

#include <cstddef>
#include <cstdint>
#include "engine/foundation/files/file_io.h"
#include "engine/foundation/files/wad_local.h"
#include "fuzz/fuzz_support.h"

#include <string>

namespace {

void ReadEntry(const std::string& path) {
  XK::FileHandle* h = xk_File_Open(path.c_str(), "rb");
  if (!h) return;
  uint8_t piece[333];
  for (int i = 0; i < 64 && xk_FileIO_Functions().Fread(piece, 1, sizeof piece, h) > 0; ++i) {
  }
  xk_fseek(h, 0, SEEK_SET);
  xk_FileIO_Functions().Fread(piece, 1, 17, h);
  int length = 0;
  if (uint8_t* whole = xk_WAD_ReadEntryWhole(h, &length)) xk_File_FreeWhole(whole);
  xk_fclose(h);
}

void Visit(const XK::WadArchive* a, int directory, const std::string& prefix, int depth) {
  if (depth > 8) return;
  const XK::WadDirectory& d = a->directories[static_cast<size_t>(directory)];
  const std::string here = prefix + d.name + "\\";
  for (int f : d.files) ReadEntry(here + a->files[static_cast<size_t>(f)].name);
  for (int sub : d.subdirectories) Visit(a, sub, here, depth + 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  XK::Fuzz::Init();
  if (size < 512 || size > (1u << 24)) return 0;
  XK::Fuzz::WriteFile("FUZZ.WAD", data, size);
  // The signature is not checked: the tables and entries of any file are what is fuzzed.
  uint8_t digest[32];
  xk_WAD_Init(nullptr, nullptr, false, true, false);
  xk_WAD_BeginDiskOnly();
  XK::FileHandle* h = xk_File_Open("FUZZ.WAD", "rb");
  xk_WAD_EndDiskOnly();
  auto* archive = new XK::WadArchive{};
  archive->fileName = "FUZZ.WAD";
  const bool ok = h && XK::xk_WAD_KeepVerifiedFile(archive, h, digest) && XK::xk_WAD_ReadTables(archive);
  if (h) xk_fclose(h);
  if (!ok) {
    xk_WAD_FreeArchive(archive);
    xk_WAD_Shutdown();
    return 0;
  }
  XK::xk_WAD_AddGroup(new XK::WadGroup{"FUZZ", {archive}});
  Visit(archive, 0, "", 0);
  ReadEntry(std::string(archive->directories[0].name) + "\\..\\X\\..\\" + archive->directories[0].name);
  xk_WAD_Shutdown();
  return 0;
}
