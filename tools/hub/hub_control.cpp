#include "tools/hub/hub_control.h"

#include "platform/online/hub/hub_codec.h"
#include "platform/sockets/sockets.h"

#include <chrono>
#include <map>

namespace XK {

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
      for (const auto& [part, text] : parts) lines->insert(lines->end(), text.begin(), text.end());
      return true;
    }
  }
  *error = "no answer from the hub on port " + std::to_string(port) + " (is it running, and is the key its own?)";
  return false;
}

} // namespace XK
