#include "fuzz/fuzz_support.h"

#include "engine/foundation/files/file_io.h"
#include "engine/foundation/files/user_dir.h"

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace XK::Fuzz {

namespace {

std::string MakeFolder() {
  const std::filesystem::path base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
  std::string pattern = (base / "xk-fuzz-XXXXXX").string();
  if (!mkdtemp(pattern.data())) std::abort();
  return pattern;
}

} // namespace

const std::string& Folder() {
  static const std::string folder = MakeFolder();
  return folder;
}

void Init() {
  static bool done = false;
  if (done) return;
  done = true;
  xk_FileIO_Init();
  // Loaders that take engine names find the scratch files relative to the current folder.
  std::filesystem::current_path(Folder());
  // The scratch folder is the user folder too, so nothing a target writes reaches the user's own;
  // its debug log goes nowhere, since every refused input logs a line and runs go on for millions.
  std::filesystem::create_symlink("/dev/null", std::filesystem::path(Folder()) / "DUVEZA.TXT");
  xk_UserDir_Set(Folder().c_str());
  std::atexit([] { std::filesystem::remove_all(Folder()); });
}

std::string WriteFile(const char* name, const uint8_t* data, size_t size) {
  const std::string path = Folder() + "/" + name;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  return path;
}

bool Pieces::Next(const uint8_t** piece, size_t* size) {
  if (m_at >= m_end) return false;
  size_t n = *m_at++;
  if (n > size_t(m_end - m_at)) n = size_t(m_end - m_at);
  *piece = m_at;
  *size = n;
  m_at += n;
  return true;
}

} // namespace XK::Fuzz
