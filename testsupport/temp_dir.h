#pragma once
// Fixtures shared by every area's tests.
//
// TempDir makes a fresh folder under the system's temporary directory and removes it,
// with everything in it, when it goes out of scope. Tests that write files (archives,
// logs, settings, saves) write only inside one of these.

#include <filesystem>
#include <string>
#include <string_view>

namespace XK::Test {

class TempDir {
public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return m_path; }

  // Writes `bytes` to `relative` (folders made as needed) and returns the full path.
  std::filesystem::path Write(std::string_view relative, std::string_view bytes) const;
  // Reads a whole file below the folder; empty when it does not exist.
  std::string Read(std::string_view relative) const;

private:
  std::filesystem::path m_path;
};

} // namespace XK::Test
