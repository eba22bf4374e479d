// The LAN search address and listening port from the environment.

#include "game/app/app_lan_search.h"

#include <charconv>
#include <cstdlib>
#include <cstring>

#include "engine/foundation/log/log.h"
#include "engine/net/net_context.h"
#include "engine/net/provider.h"
#include "engine/net/transport.h"

namespace {

bool IsLoopback(const XK::NetAddress& address) {
  uint8_t ip[4];
  uint16_t port = 0;
  // The parts are read only when the address could be split; any other kind of address counts as
  // not loopback.
  return xk_Net_InetParts(address, ip, &port) && ip[0] == 127;
}

// The provider's own connection list, with the loopback connection moved to its head.
int (*g_lanEnumConnections)(XK::NetContext*, XK::NetConnection**, uint32_t) = nullptr;

// Walks the links rather than the nodes, so unlinking needs no special case for the head: A, B,
// loopback, C becomes loopback, A, B, C. Only the first loopback entry moves, and the provider's
// result is passed on unchanged.
int LoopbackFirst(XK::NetContext* context, XK::NetConnection** out, uint32_t flags) {
  const int e = g_lanEnumConnections(context, out, flags);
  for (XK::NetConnection** link = out; *link; link = &(*link)->next) {
    if (!IsLoopback((*link)->address)) continue;
    XK::NetConnection* loopback = *link;
    *link = loopback->next;
    loopback->next = *out;
    *out = loopback;
    break;
  }
  return e;
}

}  // namespace

// The two texts are judged separately: a refused one leaves its setting empty and the other still
// counts.
CLanSearchSettings xk_App_ParseLanSearch(const char* search, const char* port, std::string* error) {
  CLanSearchSettings settings;
  error->clear();
  if (search && *search) {
    XK::NetAddress address{};
    if (xk_Net_ParseAddress(&address, search) == 0) {
      settings.search = address;
      settings.loopbackOnly = IsLoopback(address);
    } else {
      *error = std::string("TOLMARAN_LAN_SEARCH \"") + search + "\" is not an address a.b.c.d:port";
    }
  }
  if (port && *port) {
    unsigned value = 0;
    const char* end = port + std::strlen(port);
    const auto [last, code] = std::from_chars(port, end, value);
    // The whole text must be a number: "80x" stops before the end, "-1" does not parse as
    // unsigned, and 70000 parses but is out of range.
    if (code == std::errc() && last == end && value <= 65535u) {
      settings.port = static_cast<uint16_t>(value);
    } else {
      if (!error->empty()) *error += "; ";
      *error += std::string("TOLMARAN_LAN_PORT \"") + port + "\" is not a port number";
    }
  }
  return settings;
}

void xk_App_ApplyLanSearch(XK::NetContext* context, XK::NetProvider* lan) {
  std::string error;
  const CLanSearchSettings settings = xk_App_ParseLanSearch(std::getenv("TOLMARAN_LAN_SEARCH"), std::getenv("TOLMARAN_LAN_PORT"), &error);
  if (!error.empty()) xk_Log_Printf("NET: %s; ignored", error.c_str());
  if (!context || !lan) return;
  XK::NetTransport& transport = context->transport;
  // Tests whether a port was given, not its value, so an explicit 0 is applied too.
  if (settings.port) transport.port = *settings.port;
  if (settings.search) {
    transport.broadcast = *settings.search;
    transport.broadcastIsInet = true;
  }
  // The comparison keeps a second call from saving LoopbackFirst as the provider's own function,
  // which would make it call itself without end. The own function is saved before it is replaced,
  // because LoopbackFirst calls through the saved pointer.
  if (settings.loopbackOnly && lan->ops.enumConnections != LoopbackFirst) {
    transport.offerLoopback = true;
    g_lanEnumConnections = lan->ops.enumConnections;
    lan->ops.enumConnections = LoopbackFirst;
  }
}
