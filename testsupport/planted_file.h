// What a hostile neighbour may put under a name a writer uses: a FIFO or a symbolic link to
// another file. A FIFO gets a reader held open, so a writer that opens it does not wait
// forever but writes into it, and the test can tell (WrittenInto).
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace XK::Test {

enum class Planted { Fifo, Link };

inline const char* PlantedName(Planted kind) { return kind == Planted::Fifo ? "FIFO" : "link"; }

class PlantedFile {
public:
  // Puts `kind` under `at`; a link points at `victim`.
  PlantedFile(const std::filesystem::path& at, Planted kind, const std::filesystem::path& victim) {
    std::filesystem::create_directories(at.parent_path());
    if (kind == Planted::Link) {
      std::filesystem::create_symlink(victim, at);
    } else if (::mkfifo(at.c_str(), 0600) == 0) {
      m_reader = ::open(at.c_str(), O_RDONLY | O_NONBLOCK);
    }
  }
  ~PlantedFile() {
    if (m_reader >= 0) ::close(m_reader);
  }
  PlantedFile(const PlantedFile&) = delete;
  PlantedFile& operator=(const PlantedFile&) = delete;

  // Whether a writer put bytes into the FIFO (never for a link).
  bool WrittenInto() const {
    char byte = 0;
    return m_reader >= 0 && ::read(m_reader, &byte, 1) > 0;
  }

private:
  int m_reader = -1;
};

// Whether the name holds a regular file itself (not a link to one).
inline bool IsPlainFile(const std::filesystem::path& file) {
  return std::filesystem::is_regular_file(std::filesystem::symlink_status(file));
}

} // namespace XK::Test
