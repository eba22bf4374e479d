/*
 * Sends one large block of bytes as a run of fixed-size messages and puts such a block together on
 * the other side. The sender announces length, checksum and tag, then sends pieces as earlier
 * messages are reported delivered, and closes with an end message. The receiver allocates on the
 * announcement, copies each piece to its position, and on the end message checks, inflates if
 * needed and hands the buffer to the callback. Both directions keep their state in ctx->dataBlock,
 * so a context has at most one transfer each way.
 */
#include "engine/foundation/core/error.h"
#include "engine/foundation/core/hash.h"
#include "engine/foundation/core/memory.h"
#include "engine/net/data_dist.h"
#include "engine/net/net_local.h"

#include <cstring>
#include <zlib.h>

using namespace XK;

namespace {

constexpr uint16_t kBlockClass = 18;
constexpr uint32_t kMessageLength = 124;
// The data starts at byte 10 and takes up to 112 bytes, so it ends by byte 122 and fits the 124 of
// a message.
constexpr uint32_t kDataPerMessage = 112;
constexpr uint32_t kDataOffset = 10;
constexpr uint32_t kFirstBurst = 16;
// Data messages carry their byte offset as position, which is zero or more, so negative values are
// free to mark the announcement and the end.
constexpr int32_t kAnnounce = -1;
constexpr int32_t kEnd = -2;

int32_t PositionOf(const uint8_t* m) { return static_cast<int32_t>(NetRead32(m + 4)); }

// Sends one block message to the transfer's addressee; null on failure.
uint8_t* SendBlockMessage(NetContext* ctx, int32_t position, uint16_t tag) {
  NetDataBlock& b = ctx->dataBlock;
  NetMessage m{};
  m.classWord = kBlockClass;
  m.options = NET_SEND_LENGTH;
  m.length = kMessageLength;
  m.member = xk_DD_MemberFromHandle(ctx, b.member);
  // A stored handle of 0 means the block was sent without a member and goes to all.
  m.destination = b.member ? NET_TO_MEMBER : NET_TO_ALL;
  if (xk_DD_SendMessage(ctx, &m) != 0) return nullptr;
  // The body is written after the send call, into the bytes it left in m.message. The first three
  // bytes are kept and the rest zeroed, so callers must fill in their own fields after this
  // returns.
  std::memset(m.message + 3, 0, kMessageLength - 3);
  NetWrite32(m.message + 4, static_cast<uint32_t>(position));
  NetWrite16(m.message + 8, tag);
  return m.message;
}

void EndSending(NetContext* ctx) {
  NetFree(ctx, ctx->dataBlock.data);
  ctx->dataBlock.data = nullptr;
  ctx->dataBlock.sending = 0;
}

// Sends the next piece, and returns false at the end of the block or when the message cannot be
// sent; the position then stays put. A block of 300 bytes goes out as pieces of 112, 112 and 76.
bool SendNextData(NetContext* ctx) {
  NetDataBlock& b = ctx->dataBlock;
  if (b.nextPosition >= b.length) return false;
  uint8_t* m = SendBlockMessage(ctx, static_cast<int32_t>(b.nextPosition), b.tag);
  if (!m) return false;
  uint32_t n = b.length - b.nextPosition < kDataPerMessage ? b.length - b.nextPosition : kDataPerMessage;
  std::memcpy(m + kDataOffset, b.data + b.nextPosition, n);
  b.nextPosition += n;
  ++b.outstanding;
  return true;
}

void FreeReceiveBuffer(NetContext* ctx) {
  NetFree(ctx, ctx->dataBlock.buffer);
  ctx->dataBlock.buffer = nullptr;
  ctx->dataBlock.bufferLength = 0;
}

// Inflates the received block into a new buffer of inflated + 31 bytes; null when the data does
// not inflate to exactly the announced length.
uint8_t* Inflate(NetContext* ctx, const uint8_t* in, uint32_t length, uint32_t inflated) {
  auto* out = static_cast<uint8_t*>(NetAlloc(ctx, inflated + 31u));
  if (!out) return nullptr;
  z_stream z{};
  z.zalloc = xk_Zlib_Alloc;
  z.zfree = xk_Zlib_Free;
  bool ok = inflateInit(&z) == Z_OK;
  if (ok) {
    z.next_in = const_cast<Bytef*>(in);
    z.avail_in = length;
    z.next_out = out;
    // Only the announced length is offered to zlib, so the 31 extra bytes are never written by it.
    // Data that is shorter or longer than announced fails the test below.
    z.avail_out = inflated;
    ok = inflate(&z, Z_FINISH) == Z_STREAM_END && z.total_out == inflated;
    inflateEnd(&z);
  }
  if (!ok) {
    NetFree(ctx, out);
    return nullptr;
  }
  return out;
}

void ReceiveAnnouncement(NetContext* ctx, const NetReceivedMessage* r) {
  NetDataBlock& b = ctx->dataBlock;
  const uint8_t* m = r->message;
  uint32_t length = NetRead32(m + 10);
  uint32_t inflated = NetRead32(m + 18);
  bool compressed = m[3] != 0;
  // A block still being received is dropped here, even if the new one is then refused.
  FreeReceiveBuffer(ctx);
  // Both lengths come from the message, so they are checked before they size an allocation. The
  // inflated length counts only for a compressed block.
  if (length > NET_DATA_BLOCK_MAX || (compressed && inflated > NET_DATA_BLOCK_MAX)) {
    NetTrace(ctx, 1, "[block] refused a block of %u bytes (%u inflated)", length, inflated);
    return;
  }
  b.buffer = static_cast<uint8_t*>(NetAlloc(ctx, length + 32u));
  if (!b.buffer) return;
  b.bufferLength = length;
  b.receiveTag = NetRead16(m + 8);
  b.checksum = NetRead32(m + 14);
  b.inflatedLength = compressed ? inflated : length;
  b.receiveCompressed = compressed ? 1 : 0;
  b.from = r->member->handle;
}

void ReceiveData(NetContext* ctx, const NetReceivedMessage* r, int32_t position) {
  NetDataBlock& b = ctx->dataBlock;
  // Pieces without an announcement or with another tag are ignored.
  if (!b.buffer || NetRead16(r->message + 8) != b.receiveTag) return;
  auto at = static_cast<uint32_t>(position);
  if (at >= b.bufferLength) return;
  uint32_t n = b.bufferLength - at < kDataPerMessage ? b.bufferLength - at : kDataPerMessage;
  // The caller has checked that the message is at least 124 bytes long, so this subtraction cannot
  // wrap.
  if (n > r->length - kDataOffset) n = r->length - kDataOffset;
  std::memcpy(b.buffer + at, r->message + kDataOffset, n);
}

void ReceiveEnd(NetContext* ctx, const NetReceivedMessage* r) {
  NetDataBlock& b = ctx->dataBlock;
  if (!b.buffer) return;
  uint8_t* buffer = b.buffer;
  uint32_t length = b.bufferLength;
  // Holds the received length when the checksum matches, else 0. A piece that never arrived is
  // noticed only here.
  uint32_t checked = xk_Hash_Buffer(length, buffer) == b.checksum ? length : 0;
  // Detached before the callback runs, so the buffer belongs to the callback, which returns it
  // through xk_DD_FreeDataBlock.
  b.buffer = nullptr;
  b.bufferLength = 0;
  if (b.receiveCompressed) {
    uint8_t* inflated = checked ? Inflate(ctx, buffer, length, b.inflatedLength) : nullptr;
    if (inflated) {
      NetFree(ctx, buffer);
      buffer = inflated;
    } else {
      // The callback still gets the compressed buffer, but with length and checked both 0.
      checked = 0;
    }
    length = b.inflatedLength;
    if (!inflated) length = 0;
  }
  if (b.done)
    b.done(ctx, b.receiveTag, buffer, length, r->member, checked);
  else
    NetFree(ctx, buffer);
}

}  // namespace

int xk_DD_SendDataBlock(NetContext* ctx, NetMember* member, uint16_t tag, const void* data, uint32_t length,
                        bool compressed, uint32_t inflatedLength) {
  NetDataBlock& b = ctx->dataBlock;
  if (ctx->runLevel != 3) return xk_SetLastError(ERR_DD_RUN_LEVEL);
  if (b.sending) return xk_SetLastError(ERR_NAL_STATE);
  if (length > NET_DATA_BLOCK_MAX || (compressed && inflatedLength > NET_DATA_BLOCK_MAX))
    return xk_SetLastError(ERR_PARAMETER_RANGE);
  // An empty block still allocates one byte, so null can only mean that memory ran out. The copy
  // lets the caller release its data on return.
  b.data = static_cast<uint8_t*>(NetAlloc(ctx, length ? length : 1));
  if (!b.data) return ERR_OUT_OF_MEMORY;
  if (length) std::memcpy(b.data, data, length);
  b.length = length;
  b.rawLength = compressed ? inflatedLength : length;
  b.tag = tag;
  b.member = member ? member->handle : 0;
  b.compressed = compressed ? 1 : 0;
  b.nextPosition = 0;
  b.outstanding = 0;
  // 1 means announced and 2 means that data is flowing; 0 allows a new transfer.
  b.sending = 1;
  uint8_t* m = SendBlockMessage(ctx, kAnnounce, tag);
  if (!m) {
    EndSending(ctx);
    return xk_LastError();
  }
  m[3] = b.compressed;
  NetWrite32(m + 10, length);
  NetWrite32(m + 14, xk_Hash_Buffer(length, b.data));
  NetWrite32(m + 18, b.rawLength);
  return 0;
}

void xk_DD_SetDataBlockCallback(NetContext* ctx, NetDataBlockDone done) { ctx->dataBlock.done = done; }

void xk_DD_FreeDataBlock(NetContext* ctx, uint8_t* buffer) { NetFree(ctx, buffer); }

void xk_DD_ForgetDataBlock(NetContext* ctx) {
  EndSending(ctx);
  FreeReceiveBuffer(ctx);
}

int NetDataBlockReceived(NetContext* ctx, NetReceivedMessage* r) {
  // Only members send blocks, and only whole block messages count.
  if (!r->member || r->length < kMessageLength) return 0;
  int32_t position = PositionOf(r->message);
  if (position == kAnnounce) {
    ReceiveAnnouncement(ctx, r);
  } else if (position == kEnd) {
    // The end and the data count only when they come from the member that made the announcement.
    if (ctx->dataBlock.from == r->member->handle) ReceiveEnd(ctx, r);
  } else if (position >= 0 && ctx->dataBlock.from == r->member->handle) {
    ReceiveData(ctx, r, position);
  }
  return 0;
}

int NetDataBlockDelivered(NetContext* ctx, NetReceivedMessage* r) {
  NetDataBlock& b = ctx->dataBlock;
  if (!b.sending) return 0;
  int32_t position = PositionOf(r->message);
  if (position == kAnnounce) {
    b.sending = 2;
    // Up to 16 pieces go out at once, and each delivery then releases one more. For 300 bytes,
    // three pieces leave here and the end follows the third delivery. An empty block sends none
    // and ends at once.
    for (uint32_t i = 0; i < kFirstBurst && SendNextData(ctx); ++i) {
    }
  } else if (position >= 0) {
    if (b.outstanding) --b.outstanding;
    SendNextData(ctx);
  } else {
    // The end message of an earlier transfer can be delivered while the next one runs, and it must
    // not count as a piece.
    return 0;
  }
  if (b.sending == 2 && b.nextPosition >= b.length && b.outstanding == 0) {
    // The transfer is over for the sender as soon as the end message is sent; its delivery is not
    // awaited.
    SendBlockMessage(ctx, kEnd, static_cast<uint16_t>(kEnd));
    EndSending(ctx);
  }
  return 0;
}

int NetDataBlockFailed(NetContext* ctx, NetReceivedMessage*) {
  // A block message was given up: the transfer cannot complete.
  if (ctx->dataBlock.sending) EndSending(ctx);
  return 0;
}
