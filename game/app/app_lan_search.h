#pragma once
// Where the program's LAN games are searched for and which port this machine listens on.
// By default a machine listens on the network layer's port and searches by broadcast on it.
// Two environment variables change that, so that programs on one machine find each other:
//   TOLMARAN_LAN_SEARCH  "a.b.c.d:port", the address the session search goes to; a loopback
//                        address (127.x.x.x) also makes the machine play on its loopback
//                        interface only
//   TOLMARAN_LAN_PORT    the port this machine listens on (0: the system picks one)
// A value that does not parse is reported in the log and ignored.

#include <cstdint>
#include <optional>
#include <string>

#include "engine/net/net_address.h"

namespace XK {
struct NetContext;
struct NetProvider;
}  // namespace XK

struct CLanSearchSettings {
  std::optional<XK::NetAddress> search;
  std::optional<uint16_t> port;
  bool loopbackOnly = false;
};

// Reads the settings from the two texts (null when unset); `error` names a text that was
// refused (empty when all were taken).
CLanSearchSettings xk_App_ParseLanSearch(const char* search, const char* port, std::string* error);

// Reads the environment and applies what it sets to the context's transport and the LAN
// provider (made, not yet added): the search address, the port, and on loopback the
// machine's loopback connection first in the provider's list. Main or data thread, before
// the connection starts.
void xk_App_ApplyLanSearch(XK::NetContext* context, XK::NetProvider* lan);
