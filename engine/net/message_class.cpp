/*
 * Holds the table of message classes and answers questions about a message from its first word.
 * Registration appends a copy of the caller's record, whose position becomes the id, and the id
 * bits of a message lead back to it. Notifications go through a second table that maps their
 * number to an id. The size functions combine the class record with the flag bits of the word, so
 * a message can be measured only once its class is registered.
 */
#include "engine/foundation/core/error.h"
#include "engine/net/data_dist.h"
#include "engine/net/net_local.h"

#include <cstring>
#include <iterator>

using namespace XK;

namespace {

constexpr uint32_t kClassGrowth = 64;
constexpr uint32_t kMaxClasses = NET_WORD_ID_MASK + 1;
constexpr uint16_t kNoClass = 0xFFFF;

// The sender appends one member byte in exactly these modes. Both lists must agree, or the
// computed size would miss the start of the next message.
bool HasMemberTrailer(uint16_t word) {
  int mode = (word & NET_WORD_MODE_MASK) >> NET_WORD_MODE_SHIFT;
  return mode == 1 || mode == 4 || mode == 7;
}

}  // namespace

NetMessageClass* XK::NetClassOf(const NetContext* ctx, uint16_t classWord) {
  uint32_t id;
  if (classWord & NET_WORD_NOTIFICATION) {
    uint32_t n = classWord & 0x7FFFu;
    if (n >= sizeof ctx->notificationClass / sizeof ctx->notificationClass[0]) return nullptr;
    id = ctx->notificationClass[n];
  } else {
    // Only the id bits name the class: the length, guarantee and order bits describe the message.
    id = classWord & NET_WORD_ID_MASK;
  }
  return id < ctx->classCount ? &ctx->classes[id] : nullptr;
}

int xk_DD_RegisterMessageClass(NetContext* ctx, NetMessageClass* record) {
  // The class word alone takes two bytes, so a shorter fixed length could not hold it.
  if ((record->flags & NET_CLASS_FIXED_LENGTH) && record->length < 2) return xk_SetLastError(ERR_DD_MESSAGE_CLASS);
  if (ctx->classCount >= kMaxClasses) return xk_SetLastError(ERR_DD_MESSAGE_CLASS);
  if (record->notificationId && ((record->notificationId & 0x7FFFu) >= std::size(ctx->notificationClass) ||
                                 !(record->notificationId & NET_WORD_NOTIFICATION)))
    return xk_SetLastError(ERR_DD_MESSAGE_CLASS);
  // The table moves when it is full, at 64, 128 and so on. A pointer from NetClassOf must not be
  // kept across a registration; an id stays valid.
  if (ctx->classCount == ctx->classCapacity) {
    uint32_t capacity = ctx->classCapacity + kClassGrowth;
    auto* table = static_cast<NetMessageClass*>(NetAlloc(ctx, capacity * sizeof(NetMessageClass)));
    if (!table) return ERR_OUT_OF_MEMORY;
    if (ctx->classes) std::memcpy(table, ctx->classes, ctx->classCount * sizeof(NetMessageClass));
    NetFree(ctx, ctx->classes);
    ctx->classes = table;
    ctx->classCapacity = capacity;
  }
  // The name is copied, so the caller's string need not outlive the call. The count has not moved
  // yet, so failing here adds no class.
  const char* name = nullptr;
  if (record->name && record->name[0]) {
    size_t n = std::strlen(record->name) + 1;
    auto* copy = static_cast<char*>(NetAlloc(ctx, n));
    if (!copy) return ERR_OUT_OF_MEMORY;
    std::memcpy(copy, record->name, n);
    name = copy;
  }
  // The caller learns the new id through its own record.
  record->id = static_cast<uint16_t>(ctx->classCount);
  NetMessageClass& c = ctx->classes[ctx->classCount++];
  c = *record;
  c.name = name;
  c.lastSend = 0;
  c.messagesSent = c.messagesReceived = c.bytesSent = c.bytesReceived = c.usR = 0;
  if (c.notificationId) {
    // A notification carries handles of this machine: it is only ever taken from the loopback queue.
    c.flags |= NET_CLASS_LOCAL_ONLY;
    ctx->notificationClass[c.notificationId & 0x7FFFu] = c.id;
  }
  return 0;
}

int xk_DD_MessageLength(const NetContext* ctx, const uint8_t* message) {
  uint16_t word = NetRead16(message);
  const NetMessageClass* c = NetClassOf(ctx, word);
  if (!c) return -1;
  if (c->flags & NET_CLASS_FIXED_LENGTH) return c->length;
  // A variable length is stored right behind the word: two bytes with the long bit set, otherwise
  // one.
  return (word & NET_WORD_LONG_LENGTH) ? NetRead16(message + 2) : message[2];
}

int xk_DD_MessageSize(const NetContext* ctx, const uint8_t* message) {
  int length = xk_DD_MessageLength(ctx, message);
  if (length < 0) return -1;
  uint16_t word = NetRead16(message);
  // Adds what the sender puts behind the message: a fixed 12-byte message that is guaranteed,
  // ordered and in mode 4 takes 12 + 2 + 2 + 1 = 17 bytes.
  return length + ((word & NET_WORD_GUARANTEE) ? 2 : 0) + ((word & NET_WORD_ORDER) ? 2 : 0) +
         (HasMemberTrailer(word) ? 1 : 0);
}

uint16_t xk_DD_NotificationClass(const NetContext* ctx, uint16_t notification) {
  if (!(notification & NET_WORD_NOTIFICATION)) return kNoClass;
  const NetMessageClass* c = NetClassOf(ctx, notification);
  // The slot alone proves nothing if this notification was never registered, so the class found
  // must carry the same notification number.
  return c && c->notificationId == notification ? c->id : kNoClass;
}

int xk_DD_SetNotificationHandler(NetContext* ctx, uint16_t notification, NetMessageHandler handler) {
  uint16_t id = xk_DD_NotificationClass(ctx, notification);
  if (id == kNoClass) return xk_SetLastError(ERR_DD_MESSAGE_CLASS);
  ctx->classes[id].receive = handler;
  return 0;
}

// The id in the record selects the class on entry. The name in the returned copy still points to
// the table's string, so the caller must not free it.
int xk_DD_GetClassRecord(const NetContext* ctx, NetMessageClass* record) {
  const NetMessageClass* c = NetClassOf(ctx, record->id);
  if (!c) return xk_SetLastError(ERR_DD_MESSAGE_CLASS);
  *record = *c;
  return 0;
}

void xk_DD_ClearCounters(NetContext* ctx) {
  for (uint32_t i = 0; i < ctx->classCount; ++i) {
    NetMessageClass& c = ctx->classes[i];
    c.messagesSent = c.messagesReceived = c.bytesSent = c.bytesReceived = c.usR = 0;
  }
}
