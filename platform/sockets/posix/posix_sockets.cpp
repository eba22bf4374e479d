/*
 * Carries UDP datagrams over BSD sockets and turns system results into the layer's codes. OpenUdp
 * creates and binds a descriptor, then hands it to a socket object that closes it when destroyed.
 * Endpoints pass through one pair of converters on the way in and out. Real failures go through
 * one logging helper, while "nothing now" conditions become SOCKETS_WOULD_BLOCK, or SOCKETS_OK for
 * a send.
 */
#include "platform/sockets/sockets.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace XK {
namespace {

sockaddr_in ToSockaddr(const SocketEndpoint& e) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(e.port);
  // The address bytes are already in network order, so they are copied unswapped; only the port is
  // converted.
  std::memcpy(&sa.sin_addr.s_addr, e.ip, 4);
  return sa;
}

SocketEndpoint FromSockaddr(const sockaddr_in& sa) {
  SocketEndpoint e{};
  std::memcpy(e.ip, &sa.sin_addr.s_addr, 4);
  e.port = ntohs(sa.sin_port);
  return e;
}

// Reads errno, so nothing that may change it can run between the failing call and this one.
int Fail(const char* call) {
  std::fprintf(stderr, "SOCKETS: %s failed: %s\n", call, std::strerror(errno));
  return SOCKETS_ERROR;
}

// Owns the descriptor and closes it unconditionally, so it must be given an open one.
class PosixUdpSocket final : public IUdpSocket {
 public:
  explicit PosixUdpSocket(int fd) : fd_(fd) {}
  ~PosixUdpSocket() override { ::close(fd_); }

  int SetBroadcast(bool on) override {
    int v = on ? 1 : 0;
    return ::setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &v, sizeof v) == 0 ? SOCKETS_OK : Fail("SO_BROADCAST");
  }

  int SendTo(const SocketEndpoint& to, const void* data, size_t size) override {
    sockaddr_in sa = ToSockaddr(to);
    ssize_t n = ::sendto(fd_, data, size, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    if (n < 0) {
      // A full send buffer loses the datagram, as a congested link would; datagrams carry no
      // promise of delivery and the caller must not block.
      if (errno == EAGAIN || errno == EWOULDBLOCK) return SOCKETS_OK;
      return Fail("sendto");
    }
    return static_cast<size_t>(n) == size ? SOCKETS_OK : SOCKETS_ERROR;
  }

  int ReceiveFrom(void* buffer, size_t capacity, size_t* size, SocketEndpoint* from) override {
    *size = 0;
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    // MSG_TRUNC makes the call answer the datagram's real length, so an oversized one is told
    // apart from one that exactly fills the buffer.
    ssize_t n = ::recvfrom(fd_, buffer, capacity, MSG_TRUNC, reinterpret_cast<sockaddr*>(&sa), &len);
    // With capacity 1400, a 2000-byte datagram gives n = 2000 and *size = 1401, with 1400 bytes in
    // the buffer. An empty datagram gives SOCKETS_OK with *size 0, so the result, not the size,
    // tells whether one came.
    if (n < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return SOCKETS_WOULD_BLOCK;
      // An ICMP "port unreachable" left by an earlier send to a closed port is not this
      // receive's failure.
      if (errno == ECONNREFUSED) return SOCKETS_WOULD_BLOCK;
      return Fail("recvfrom");
    }
    *size = static_cast<size_t>(n) > capacity ? capacity + 1 : static_cast<size_t>(n);
    *from = FromSockaddr(sa);
    return SOCKETS_OK;
  }

  int WaitReadable(int timeoutMs) override {
    pollfd p{fd_, POLLIN, 0};
    int n = ::poll(&p, 1, timeoutMs);
    // A signal ends the wait early as SOCKETS_WOULD_BLOCK, so that answer does not prove the whole
    // timeout passed.
    if (n < 0 && errno != EINTR) return Fail("poll");
    return n > 0 ? SOCKETS_OK : SOCKETS_WOULD_BLOCK;
  }

  // After a bind to port 0, this is how the caller learns which port the system picked.
  int LocalEndpoint(SocketEndpoint* out) override {
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&sa), &len) != 0) return Fail("getsockname");
    *out = FromSockaddr(sa);
    return SOCKETS_OK;
  }

  int BufferSize(SocketBuffer which, uint32_t* out) override {
    *out = 0;
    int v = 0;
    socklen_t len = sizeof v;
    int opt = which == SocketBuffer::Send ? SO_SNDBUF : SO_RCVBUF;
    if (::getsockopt(fd_, SOL_SOCKET, opt, &v, &len) != 0) return Fail("getsockopt");
    *out = static_cast<uint32_t>(v);
    return SOCKETS_OK;
  }

 private:
  int fd_;
};

class PosixSockets final : public ISockets {
 public:
  int ListInterfaces(std::vector<SocketInterface>* out) override {
    out->clear();
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return Fail("getifaddrs");
    for (ifaddrs* i = list; i; i = i->ifa_next) {
      // An entry may have no address at all, so the null test comes first. getifaddrs lists
      // addresses, not devices: an interface with two IPv4 addresses appears twice, one with only
      // IPv6 not at all.
      if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
      SocketInterface s{};
      std::memcpy(s.ip, &reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr, 4);
      s.up = (i->ifa_flags & IFF_UP) != 0;
      s.loopback = (i->ifa_flags & IFF_LOOPBACK) != 0;
      s.pointToPoint = (i->ifa_flags & IFF_POINTOPOINT) != 0;
      out->push_back(s);
    }
    ::freeifaddrs(list);
    return SOCKETS_OK;
  }

  std::unique_ptr<IUdpSocket> OpenUdp(const SocketEndpoint& bind, int* error) override {
    *error = SOCKETS_OK;
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_UDP);
    if (fd < 0) {
      *error = Fail("socket");
      return nullptr;
    }
    sockaddr_in sa = ToSockaddr(bind);
    // Fail runs before close, which could overwrite errno. No object owns the descriptor yet, so
    // this path must close it itself.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
      *error = Fail("bind");
      ::close(fd);
      return nullptr;
    }
    return std::make_unique<PosixUdpSocket>(fd);
  }

  int OpenIpx() override { return SOCKETS_NO_IPX; }
};

}  // namespace

ISockets* xk_Sockets_Posix() {
  static PosixSockets sockets;
  return &sockets;
}

}  // namespace XK
