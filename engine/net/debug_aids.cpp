#include "engine/foundation/core/error.h"
#include "engine/foundation/log/log.h"
#include "engine/net/data_dist.h"
#include "engine/net/net_local.h"

#include <cstdio>
#include <unistd.h>

using namespace XK;

namespace {

constexpr uint16_t kDebugBreakClass = 10;
// Another machine may make this one flush or dump its log at most once in this many ms.
constexpr uint32_t kDebugBreakInterval = 2000;

// A character that may stand in a file name of the log folder.
bool IsNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

void FlushLogRing(NetContext* ctx) {
  if (ctx->debug.flushLogRing)
    ctx->debug.flushLogRing();
  else
    xk_Log_Flush();
}

void WriteSyncDump(NetContext* ctx, uint32_t number) {
  char name[128];
  xk_DD_SyncDumpName(ctx, number, name, sizeof name);
  if (ctx->debug.writeLogRing) ctx->debug.writeLogRing(name);
  NetTrace(ctx, 1, "[debug] sync dump %s", name);
}

int SendDebugBreakTo(NetContext* ctx, uint8_t destination, NetMember* member, uint16_t number) {
  NetMessage m{};
  m.classWord = kDebugBreakClass;
  m.destination = destination;
  m.member = member;
  if (int e = xk_DD_SendMessage(ctx, &m)) return e;
  NetWrite16(m.message + 2, number);
  return xk_DD_Flush(ctx, NET_FLUSH_EVERYTHING);
}

}  // namespace

void xk_DD_SyncDumpName(const NetContext* ctx, uint32_t number, char* out, size_t capacity) {
  char letters[5];
  const uint32_t divisors[4] = {1, 26, 676, 17576};
  for (int i = 0; i < 4; ++i) letters[i] = static_cast<char>('A' + (number / divisors[i]) % 26);
  letters[4] = '\0';
  char host[64] = "";
  if (ctx->debug.computerName)
    std::snprintf(host, sizeof host, "%s", ctx->debug.computerName);
  else if (gethostname(host, sizeof host - 1) != 0)
    host[0] = '\0';
  host[sizeof host - 1] = '\0';
  // The dump is a plain file of the log folder: the computer's name never adds a path to it.
  for (char* c = host; *c; ++c)
    if (!IsNameCharacter(*c)) *c = '_';
  std::snprintf(out, capacity, "sync%s_%s%s.TXT", letters, host, xk_DD_IsHost(ctx) ? "_host" : "");
}

int NetDebugBreakReceived(NetContext* ctx, NetReceivedMessage* m) {
  // Only a member of this machine's session may ask, and not more often than the interval.
  if (m->member == nullptr || ctx->runLevel != 3) return 0;
  const uint32_t now = ctx->clock->EngineMs();
  if (ctx->debugBreakTaken && now - ctx->lastDebugBreak < kDebugBreakInterval) return 0;
  ctx->debugBreakTaken = true;
  ctx->lastDebugBreak = now;
  uint16_t number = NetRead16(m->message + 2);
  if (number)
    WriteSyncDump(ctx, number);
  else
    FlushLogRing(ctx);
  return 0;
}

int xk_DD_SendDebugBreak(NetContext* ctx) {
  int e = SendDebugBreakTo(ctx, NET_TO_ALL, nullptr, 0);
  FlushLogRing(ctx);
  return e;
}

int xk_DD_SendSyncDump(NetContext* ctx, NetMember* member) {
  if (!member) return xk_SetLastError(ERR_DD_MEMBER);
  uint16_t number = 0;
  while (number == 0) number = static_cast<uint16_t>(NetRandom15(ctx));
  int e = SendDebugBreakTo(ctx, NET_TO_MEMBER, member, number);
  WriteSyncDump(ctx, number);
  return e;
}
