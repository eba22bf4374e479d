/*
 * Runs an Xvfb child process for window tests and reads its screen back from a file. Start writes
 * the cookie file, spawns the server with a pipe for its display number, waits for that number and
 * only then points DISPLAY and XAUTHORITY at the server. ReadScreen parses the dump kept in the
 * same temporary directory as the cookie and the log. The two variables belong to the whole
 * process, so other code sees them until the destructor has stopped the child and removed them.
 */
#include "platform/gpu/tests/virtual_display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>

extern char** environ;

namespace XK::Test {
namespace {

// One authorisation entry that matches every host and display number: family "wild" (0xFFFF),
// empty address and number, the name and the cookie, each with a 16-bit big-endian length.
std::string AuthorityEntry(const std::string& cookie) {
  std::string out;
  // The high length byte comes first: the 18-character name is preceded by 0x00 0x12, and an empty
  // field is just two zero bytes.
  auto field = [&](const std::string& bytes) {
    out += char(bytes.size() >> 8);
    out += char(bytes.size() & 0xFF);
    out += bytes;
  };
  out += "\xFF\xFF";
  field("");
  field("");
  field("MIT-MAGIC-COOKIE-1");
  field(cookie);
  return out;
}

// Expects at + 4 to lie within the string. The uint8_t cast stops bytes above 0x7F from
// sign-extending over the higher bits; 00 00 01 02 gives 258.
uint32_t Big32(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i) v = (v << 8) | uint8_t(bytes[at + i]);
  return v;
}

}  // namespace

bool VirtualDisplay::Start(uint32_t width, uint32_t height, std::string* why) {
  std::random_device random;
  std::string cookie;
  for (int i = 0; i < 16; ++i) cookie += char(random() & 0xFF);
  const std::string authority = m_dir.Write("Xauthority", AuthorityEntry(cookie)).string();
  const std::string log = (m_dir.Path() / "server.log").string();

  int ready[2];
  if (pipe(ready) != 0) {
    *why = "no pipe";
    return false;
  }
  // The child inherits the write end under the same descriptor number, so the number can be passed
  // as text.
  const std::string displayFd = std::to_string(ready[1]);
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  const std::string fbdir = m_dir.Path().string();
  const char* argv[] = {"Xvfb", "-displayfd", displayFd.c_str(), "-auth", authority.c_str(), "-nolisten", "tcp",
                        "-screen", "0", screen.c_str(), "-fbdir", fbdir.c_str(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, ready[0]);
  // Descriptor 1 must be opened on the log before it is copied to 2, so that both output streams
  // end up in the file quoted when the start fails.
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  const int spawned = posix_spawnp(&m_server, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  // With the parent's copy closed, a server that exits early ends the pipe, and the loop below
  // stops at once instead of waiting for its deadline.
  close(ready[1]);
  if (spawned != 0) {
    close(ready[0]);
    m_server = -1;
    *why = std::string("Xvfb cannot be started: ") + std::strerror(spawned);
    return false;
  }

  // The server writes its display number once it accepts connections; a loaded machine may take
  // many seconds to start it, so the bound is minutes.
  std::string number;
  char c = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(3);
  // Polling in one-second slices lets the deadline be checked even when nothing arrives.
  while (std::chrono::steady_clock::now() < end) {
    pollfd p{ready[0], POLLIN, 0};
    const int polled = poll(&p, 1, 1000);
    if (polled == 0 || (polled < 0 && errno == EINTR)) continue;
    if (polled < 0 || read(ready[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  close(ready[0]);
  // Digits without the closing newline may be a cut-off number, so they count as failure. m_server
  // stays set here, and the destructor still stops and reaps the child.
  if (number.empty() || c != '\n') {
    std::ifstream in(log);
    *why = "Xvfb did not start: " + std::string(std::istreambuf_iterator<char>(in), {});
    return false;
  }
  setenv("DISPLAY", (":" + number).c_str(), 1);
  setenv("XAUTHORITY", authority.c_str(), 1);
  return true;
}

VirtualDisplay::~VirtualDisplay() {
  if (m_server <= 0) return;
  kill(m_server, SIGTERM);
  int status = 0;
  waitpid(m_server, &status, 0);
  unsetenv("DISPLAY");
  unsetenv("XAUTHORITY");
}

bool VirtualDisplay::ReadScreen(std::vector<uint8_t>* argb, uint32_t* width, uint32_t* height) const {
  // The screen file is an X window dump: a big-endian header, the colour map, then the pixels.
  std::ifstream in(m_dir.Path() / "Xvfb_screen0", std::ios::binary);
  const std::string dump((std::istreambuf_iterator<char>(in)), {});
  if (dump.size() < 100) return false;
  const uint32_t headerSize = Big32(dump, 0), w = Big32(dump, 16), h = Big32(dump, 20), byteOrder = Big32(dump, 28),
                 bitsPerPixel = Big32(dump, 44), pitch = Big32(dump, 48), red = Big32(dump, 56),
                 green = Big32(dump, 60), blue = Big32(dump, 64), colours = Big32(dump, 76);
  // With a 104-byte header and 256 colours of 12 bytes, the pixels start at 104 + 3072 = 3176.
  const size_t pixels = size_t(headerSize) + size_t(colours) * 12;
  // Byte order 0 is least significant first; with these masks each pixel lies in memory as blue,
  // green, red and a spare byte.
  if (bitsPerPixel != 32 || byteOrder != 0 || red != 0xFF0000 || green != 0xFF00 || blue != 0xFF ||
      pixels + size_t(pitch) * h > dump.size())
    return false;
  argb->resize(size_t(w) * h * 4);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      const uint8_t* from = reinterpret_cast<const uint8_t*>(dump.data()) + pixels + size_t(y) * pitch + x * 4;
      uint8_t* to = argb->data() + (size_t(y) * w + x) * 4;
      // The three colour bytes already have the output's order; only the spare byte is replaced by
      // opaque alpha.
      std::memcpy(to, from, 3);
      to[3] = 0xFF;
    }
  *width = w;
  *height = h;
  return true;
}

}  // namespace XK::Test
