/*
 * Answers for a machine with no network: listing interfaces succeeds with an empty list, while
 * opening a UDP socket or IPX always gives an error code.
 */
#include "platform/sockets/sockets.h"

namespace XK {
namespace {

class NullSockets final : public ISockets {
 public:
  int ListInterfaces(std::vector<SocketInterface>* out) override {
    out->clear();
    return SOCKETS_OK;
  }
  std::unique_ptr<IUdpSocket> OpenUdp(const SocketEndpoint&, int* error) override {
    *error = SOCKETS_ERROR;
    return nullptr;
  }
  int OpenIpx() override { return SOCKETS_NO_IPX; }
};

}  // namespace

ISockets* xk_Sockets_Null() {
  static NullSockets sockets;
  return &sockets;
}

}  // namespace XK
