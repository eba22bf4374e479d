// A private X server (Xvfb) for tests of the window path: started on a free display number with
// its own authorisation cookie, its screen kept in a file the test can read back. DISPLAY and
// XAUTHORITY point at it while it runs; the destructor stops it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "testsupport/temp_dir.h"

namespace XK::Test {

class VirtualDisplay {
 public:
  VirtualDisplay() = default;
  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  // Starts the server with one width x height screen of 24-bit colour. False with the reason in
  // *why when no server can be started here.
  bool Start(uint32_t width, uint32_t height, std::string* why);

  // The screen as A8R8G8B8 rows, top first (alpha 0xFF). False when it cannot be read.
  bool ReadScreen(std::vector<uint8_t>* argb, uint32_t* width, uint32_t* height) const;

 private:
  TempDir m_dir;
  pid_t m_server = -1;
};

}  // namespace XK::Test
