/*
 * Creates a uniquely named folder on construction, resolves the names given to Write and Read
 * against it, and deletes the tree on destruction.
 */
#include "testsupport/temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace XK::Test {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "xk-test-XXXXXX").string();
  // mkdtemp fills in the six X's in place, so it needs a writable buffer; afterwards the pattern
  // holds the real name.
  if (!mkdtemp(pattern.data())) {
    throw std::runtime_error("TempDir: mkdtemp failed");
  }
  m_path = pattern;
}

TempDir::~TempDir() {
  // The error-code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(m_path, ignored);
}

std::filesystem::path TempDir::Write(std::string_view relative, std::string_view bytes) const {
  std::filesystem::path full = m_path / relative;
  std::filesystem::create_directories(full.parent_path());
  std::ofstream out(full, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return full;
}

std::string TempDir::Read(std::string_view relative) const {
  std::ifstream in(m_path / relative, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace XK::Test
