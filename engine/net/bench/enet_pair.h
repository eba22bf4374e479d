#pragma once
// The comparison the layer's benchmarks measure against: an ENet server and client on 127.0.0.1
// (the server on a port the system picks), connected, inside an initialised library.

#include <enet/enet.h>

namespace XK::netbench {

// ENet initialised for the lifetime of the object; declared before the pair, it outlives it.
struct EnetLibrary {
  bool ok = enet_initialize() == 0;
  ~EnetLibrary() {
    if (ok) enet_deinitialize();
  }
};

struct EnetPair {
  ENetHost* server = nullptr;
  ENetHost* client = nullptr;
  ENetPeer* peer = nullptr;
  // Why the pair could not be made (the hosts it made are destroyed); null once connected.
  const char* error = nullptr;

  EnetPair() {
    ENetAddress bind{};
    enet_address_set_host_ip(&bind, "127.0.0.1");
    bind.port = 0;
    server = enet_host_create(&bind, 1, 1, 0, 0);
    client = enet_host_create(nullptr, 1, 1, 0, 0);
    ENetAddress at{};
    if (!server || !client || enet_socket_get_address(server->socket, &at) != 0) {
      Fail("enet_host_create");
      return;
    }
    enet_address_set_host_ip(&at, "127.0.0.1");
    peer = enet_host_connect(client, &at, 1, 0);
    ENetEvent event;
    bool connected = false;
    for (int i = 0; i < 2000 && !connected; ++i) {
      enet_host_service(server, &event, 1);
      if (enet_host_service(client, &event, 1) > 0 && event.type == ENET_EVENT_TYPE_CONNECT) connected = true;
    }
    if (!connected) Fail("enet connect");
  }
  ~EnetPair() { Destroy(); }
  EnetPair(const EnetPair&) = delete;
  EnetPair& operator=(const EnetPair&) = delete;

private:
  void Fail(const char* why) {
    error = why;
    Destroy();
  }
  void Destroy() {
    if (client) enet_host_destroy(client);
    if (server) enet_host_destroy(server);
    client = server = nullptr;
    peer = nullptr;
  }
};

}  // namespace XK::netbench
