// Game periods: started and ended by the host, told to every member.
#include "engine/net/data_dist.h"
#include "engine/net/session_local.h"

#include <chrono>
#include <cstring>

using namespace XK;

namespace {

constexpr uint16_t kPeriodStarted = 0x800A, kPeriodEnded = 0x800B, kArbitrationEnded = 0x800D;
// nal.gamePeriod holds this value while a period runs and 0 once it has ended;
// xk_Nal_EndGamePeriodAndWait polls for that change.
constexpr uint8_t kPeriodRunning = 3;
// The largest game data an end of period carries (it travels in one message).
constexpr uint32_t kMaxPeriodData = 1024;

// Posts the period's end to this machine's own game, with the data from byte 4 on. The copy comes
// after xk_DD_SendMessage because n.message is filled in only once that succeeds. With length 0
// data is not read and may be null.
int PostPeriodEnded(NetContext* ctx, const uint8_t* data, uint32_t length) {
  NetMessage n{};
  n.classWord = kPeriodEnded;
  n.options = NET_SEND_LENGTH;
  n.length = 4 + length;
  if (int e = xk_DD_SendMessage(ctx, &n)) return e;
  if (length) std::memcpy(n.message + 4, data, length);
  return 0;
}

}  // namespace

// memberMask picks which remote members are told; null means all that are not gone. The clock is
// read once, so the members and the local notification carry the same value.
int xk_Nal_StartGamePeriod(NetContext* ctx, const uint32_t* memberMask) {
  const uint32_t clock = ctx->clock->EngineMs();
  ctx->nal.gamePeriod = kPeriodRunning;
  for (NetMember* m = xk_DD_FirstMember(ctx); m; m = xk_DD_NextMember(m)) {
    if (m->flags & (NET_MEMBER_LOCAL | NET_MEMBER_GONE)) continue;
    if (memberMask && !(*memberMask & NetMemberBit(m->index))) continue;
    int error = 0;
    uint8_t* out = NalReserve(ctx, NAL_START_GAME_PERIOD, NET_TO_MEMBER, nullptr, m, 0, &error);
    if (!out) return error;
    NetWrite32(out + 4, clock);
  }
  return xk_DD_PostNotification(ctx, kPeriodStarted, clock, 0);
}

// The period is cleared only after the local notification and the message to the members both
// succeeded; an early return leaves it running.
int xk_Nal_EndGamePeriod(NetContext* ctx, const void* data, uint32_t length) {
  if (length > kMaxPeriodData) return xk_SetLastError(ERR_NAL_GENERIC);
  const auto* bytes = static_cast<const uint8_t*>(data);
  if (int e = PostPeriodEnded(ctx, bytes, length)) return e;
  int error = 0;
  uint8_t* out = NalReserve(ctx, NAL_END_GAME_PERIOD, NET_TO_ALL, nullptr, nullptr, 4 + length, &error);
  if (!out) return xk_SetLastError(ERR_NAL_GENERIC);
  if (length) std::memcpy(out + 4, bytes, length);
  if (ctx->ops.gamePeriodEnded) ctx->ops.gamePeriodEnded(ctx);
  ctx->nal.gamePeriod = 0;
  return xk_DD_PostNotification(ctx, kArbitrationEnded, 0, 0);
}

// Blocks for up to two seconds, so it has to flush and update the network itself for the end to go
// through. It returns 0 on a timeout too; only gamePeriod tells the two apart.
int xk_Nal_EndGamePeriodAndWait(NetContext* ctx) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  bool asked = false;
  while (ctx->nal.gamePeriod == kPeriodRunning && std::chrono::steady_clock::now() < deadline) {
    if (!asked && ctx->ops.endGamePeriod) ctx->ops.endGamePeriod(ctx, nullptr, 0);
    asked = true;
    xk_DD_Flush(ctx, NET_FLUSH_EVERYTHING);
    xk_DD_Update(ctx, nullptr);
    // Without a handler nothing here would end the period, so it is cleared and the loop stops
    // after one pass.
    if (!ctx->ops.endGamePeriod) ctx->nal.gamePeriod = 0;
  }
  return 0;
}

int XK::NalOnStartGamePeriod(NetContext* ctx, NetReceivedMessage* m) {
  const uint32_t value = NetRead32(m->message + 4);
  xk_DD_PostNotification(ctx, kPeriodStarted, value, 0);
  ctx->nal.gamePeriod = kPeriodRunning;
  if (ctx->ops.gamePeriodStarted) ctx->ops.gamePeriodStarted(ctx, value, m->message);
  return 0;
}

int XK::NalOnEndGamePeriod(NetContext* ctx, NetReceivedMessage* m) {
  // The game data starts at byte 4. The test keeps a shorter message from wrapping the unsigned
  // subtraction; a length of 2000 gives 1996, which the next line cuts to 1024.
  const uint32_t length = m->length > 4 ? m->length - 4 : 0;
  if (int e = PostPeriodEnded(ctx, m->message + 4, length < kMaxPeriodData ? length : kMaxPeriodData)) return e;
  if (ctx->ops.gamePeriodEnded) ctx->ops.gamePeriodEnded(ctx);
  ctx->nal.gamePeriod = 0;
  return xk_DD_PostNotification(ctx, kArbitrationEnded, 0, 0);
}
