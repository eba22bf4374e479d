/*
 * Replaces the platform's UDP layer with in-memory queues, so that a test supplies arriving
 * datagrams and can look at those sent. QueueSockets owns the one QueuedDatagrams, and each socket
 * it opens keeps a plain pointer to it, so it must outlive them. Push feeds ReceiveFrom in
 * first-in, first-out order, and one mutex guards both directions.
 */
#pragma once
// A socket backend whose one socket hands out datagrams a test queues (from any thread).

#include "platform/sockets/sockets.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

namespace XK::nettest {

struct QueuedDatagrams {
  std::mutex lock;
  std::deque<std::vector<uint8_t>> waiting;
  // There is no locking accessor for this one: take lock before reading it while another thread
  // may still send.
  std::vector<std::vector<uint8_t>> sent;
  void Push(std::vector<uint8_t> d) {
    std::lock_guard<std::mutex> g(lock);
    waiting.push_back(std::move(d));
  }
  size_t Waiting() {
    std::lock_guard<std::mutex> g(lock);
    return waiting.size();
  }
};

class QueueSocket final : public IUdpSocket {
 public:
  explicit QueueSocket(QueuedDatagrams* q) : q_(q) {}
  int SetBroadcast(bool) override { return SOCKETS_OK; }
  int SendTo(const SocketEndpoint&, const void* data, size_t size) override {
    std::lock_guard<std::mutex> g(q_->lock);
    auto* p = static_cast<const uint8_t*>(data);
    q_->sent.emplace_back(p, p + size);
    return SOCKETS_OK;
  }
  int ReceiveFrom(void* buffer, size_t capacity, size_t* size, SocketEndpoint* from) override {
    std::lock_guard<std::mutex> g(q_->lock);
    if (q_->waiting.empty()) return SOCKETS_WOULD_BLOCK;
    std::vector<uint8_t> d = std::move(q_->waiting.front());
    q_->waiting.pop_front();
    // An oversized datagram is cut to capacity but reported as capacity + 1, so 1500 bytes into a
    // buffer of 1000 give 1001. The rest is lost, as the datagram has already left the queue.
    std::memcpy(buffer, d.data(), std::min(capacity, d.size()));
    *size = d.size() > capacity ? capacity + 1 : d.size();
    *from = SocketEndpoint{{10, 0, 0, 9}, 50000};
    return SOCKETS_OK;
  }
  int WaitReadable(int timeoutMs) override {
    if (q_->Waiting()) return SOCKETS_OK;
    // Sleeps without holding the lock, so Push can run meanwhile. A datagram pushed during the
    // sleep is noticed only when the whole timeout is over.
    std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
    return q_->Waiting() ? SOCKETS_OK : SOCKETS_WOULD_BLOCK;
  }
  int LocalEndpoint(SocketEndpoint* out) override {
    *out = SocketEndpoint{{10, 0, 0, 1}, 50000};
    return SOCKETS_OK;
  }
  int BufferSize(SocketBuffer, uint32_t* out) override {
    *out = 65536;
    return SOCKETS_OK;
  }

 private:
  QueuedDatagrams* q_;
};

class QueueSockets final : public ISockets {
 public:
  QueuedDatagrams queue;
  int ListInterfaces(std::vector<SocketInterface>* out) override {
    *out = {{{10, 0, 0, 1}, true, false, false}};
    return SOCKETS_OK;
  }
  std::unique_ptr<IUdpSocket> OpenUdp(const SocketEndpoint&, int* error) override {
    *error = SOCKETS_OK;
    return std::make_unique<QueueSocket>(&queue);
  }
  int OpenIpx() override { return SOCKETS_NO_IPX; }
};

}  // namespace XK::nettest
