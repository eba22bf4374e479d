/*
 * Turns the words of an operator's command line into ids and numbers, then sends one command over
 * UDP to the hub on the loopback address and gathers its answer. The parsers refuse bad text
 * before anything is sent and write their output only on success. HubRunControl blocks for up to
 * about three seconds: three attempts, each waiting one second for every part of the answer.
 */
#include "tools/hub/hub_control.h"

#include "platform/online/hub/hub_codec.h"
#include "platform/sockets/sockets.h"

#include <charconv>
#include <chrono>
#include <map>

namespace XK {
namespace {

bool ParseNumber(const std::string& text, uint64_t* out) {
  // A bare "0x" is too short to count as hexadecimal, so it is read as decimal and refused for its
  // 'x'.
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const std::string digits = hex ? text.substr(2) : text;
  if (digits.empty() || digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") != std::string::npos)
    return false;
  uint64_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, hex ? 16 : 10);
  // A number beyond 64 bits passes the digit check and is refused here.
  if (error != std::errc() || end != digits.data() + digits.size()) return false;
  *out = value;
  return true;
}

} // namespace

bool HubParseControlUser(const std::string& text, uint64_t* out) {
  uint64_t value = 0;
  if (!ParseNumber(text, &value)) return false;
  // Up to 0xFFFFFFFF the value is an account number: "7" and "0x7" both become HubUserId(7).
  // Anything larger must already be a whole id.
  const uint64_t id = value <= 0xFFFFFFFFull ? HubUserId(uint32_t(value)) : value;
  if (!HubIsUserId(id)) return false;
  *out = id;
  return true;
}

bool HubParseControlLobby(const std::string& text, uint64_t* out) {
  uint64_t value = 0;
  if (!ParseNumber(text, &value)) return false;
  const uint64_t id = value <= 0xFFFFFFFFull ? HubLobbyId(uint32_t(value)) : value;
  if (!HubIsLobbyId(id)) return false;
  *out = id;
  return true;
}

bool HubParseControlDays(const std::string& text, uint64_t* out) {
  uint64_t value = 0;
  if (!ParseNumber(text, &value) || value > kHubMaxPruneDays) return false;
  *out = value;
  return true;
}

bool HubRunControl(uint16_t port, const HubToken& key, HubControlCommand command, uint64_t a, uint64_t b,
                   std::vector<std::string>* lines, std::string* error) {
  int socketError = 0;
  auto socket = xk_Sockets_Posix()->OpenUdp({{127, 0, 0, 1}, 0}, &socketError);
  if (!socket) {
    *error = "cannot open a socket";
    return false;
  }
  const SocketEndpoint hub{{127, 0, 0, 1}, port};
  for (uint32_t attempt = 1; attempt <= 3; ++attempt) {
    HubHeader header;
    // The attempt's number marks its request, so a late answer to an earlier attempt is not mixed
    // with this one's parts.
    header.request = attempt;
    HubControl control;
    control.key = key;
    control.command = command;
    control.a = a;
    control.b = b;
    HubWriter w;
    if (!HubWriteRequest(header, control, &w)) break;
    socket->SendTo(hub, w.Data(), w.Size());
    std::map<uint16_t, std::vector<std::string>> parts;
    uint16_t expected = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (std::chrono::steady_clock::now() < deadline && (expected == 0 || parts.size() < expected)) {
      // Short waits let the loop look at the deadline again while nothing arrives.
      if (socket->WaitReadable(100) != SOCKETS_OK) continue;
      uint8_t buffer[kHubMaxDatagram + 1];
      size_t size = 0;
      SocketEndpoint from{};
      HubReply reply;
      if (socket->ReceiveFrom(buffer, sizeof buffer, &size, &from) != SOCKETS_OK || from.port != port ||
          !HubParseReply(buffer, size, &reply) || reply.header.request != attempt)
        continue;
      const auto* answer = std::get_if<HubControlReply>(&reply.body);
      if (!answer || (expected && answer->parts != expected)) continue;
      expected = answer->parts;
      parts[answer->part] = answer->lines;
    }
    if (expected && parts.size() == expected) {
      lines->clear();
      // The map is ordered by part number, so the lines join correctly even when datagrams arrived
      // out of order or twice.
      for (const auto& [part, text] : parts) lines->insert(lines->end(), text.begin(), text.end());
      return true;
    }
  }
  *error = "no answer from the hub on port " + std::to_string(port) + " (is it running, and is the key its own?)";
  return false;
}

} // namespace XK
