#pragma once
// The sockets layer: connectionless IPv4 datagram sockets and the list of network interfaces,
// which the network transport (engine/net) stands on.
//
// Backends:
//   posix  BSD sockets and getifaddrs: the real thing.
//   null   no interface and no socket can be opened; headless runs and tests that must not touch
//          the network use it.
// IPX does not exist here: every backend answers SOCKETS_NO_IPX when asked for it.
//
// Addresses are IPv4 bytes in network order (a[0] is the first byte of the dotted form) and a port
// in host order. Results are SOCKETS_OK or one of the reason codes below; the system's own error
// number is logged once, never handed up.
//
// Threads: a socket may be used by one receiving thread and one sending thread at a time; the
// backend object itself is stateless and may be shared.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace XK {

inline constexpr int SOCKETS_OK = 0;
inline constexpr int SOCKETS_ERROR = 1;        // the system refused the call
inline constexpr int SOCKETS_WOULD_BLOCK = 2;  // nothing waits (receive on a non-blocking socket)
inline constexpr int SOCKETS_NO_IPX = 3;       // "no IPX connection": IPX is not offered

struct SocketEndpoint {
  uint8_t ip[4];
  uint16_t port;  // host order
};

struct SocketInterface {
  uint8_t ip[4];
  bool up;
  bool loopback;
  bool pointToPoint;
};

// Which of the socket's own buffers SocketBufferSize reports.
enum class SocketBuffer : uint8_t { Send, Receive };

// One open UDP socket, bound, non-blocking. Closed by its destructor.
class IUdpSocket {
 public:
  virtual ~IUdpSocket() = default;
  virtual int SetBroadcast(bool on) = 0;
  // Sends one datagram whole.
  virtual int SendTo(const SocketEndpoint& to, const void* data, size_t size) = 0;
  // Takes one waiting datagram into buffer (at most capacity bytes; a longer one is truncated and
  // *size says capacity + 1 so the caller can tell). SOCKETS_WOULD_BLOCK when nothing waits.
  virtual int ReceiveFrom(void* buffer, size_t capacity, size_t* size, SocketEndpoint* from) = 0;
  // Waits at most timeoutMs for a datagram to arrive: SOCKETS_OK when one waits, else
  // SOCKETS_WOULD_BLOCK. Lets a receiving thread sleep without adding latency.
  virtual int WaitReadable(int timeoutMs) = 0;
  virtual int LocalEndpoint(SocketEndpoint* out) = 0;
  virtual int BufferSize(SocketBuffer which, uint32_t* out) = 0;
};

class ISockets {
 public:
  virtual ~ISockets() = default;
  // Every IPv4 interface of the machine, loopback ones included, in the system's order.
  virtual int ListInterfaces(std::vector<SocketInterface>* out) = 0;
  // Opens a UDP socket bound to the endpoint (address 0.0.0.0 binds every interface; port 0 takes
  // any free port), with SO_REUSEADDR off and non-blocking mode on. Null and *error set on failure.
  virtual std::unique_ptr<IUdpSocket> OpenUdp(const SocketEndpoint& bind, int* error) = 0;
  // Always SOCKETS_NO_IPX on this platform.
  virtual int OpenIpx() = 0;
};

// The process-wide backend (a static object, never freed).
ISockets* xk_Sockets_Posix();

}  // namespace XK
