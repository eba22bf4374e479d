/*
 * Sets and reads a context's numbered options, copies out its status and keeps the bandwidth
 * figures of the debug display. An option is either a context field, clamped or turned into a flag
 * here, or a request passed to the current provider's operations. The setter and the getter accept
 * different sets of numbers; an unknown one is ignored when set and reads as 0. The bandwidth step
 * turns byte counts held in the context into smoothed rates, then clears the counts for the next
 * interval.
 */
#include "engine/maths/scalar.h"
#include "engine/net/data_dist.h"
#include "engine/net/net_local.h"

#include <cstdio>

using namespace XK;

namespace {

int ClampOption(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// A provider without this operation counts as success, so the caller cannot tell that the option
// had no effect.
int ForwardOption(NetContext* ctx, uint32_t option, uint32_t value) {
  if (!ctx->ops.setOption) return 0;
  NetOptionRecord r{option, value};
  return ctx->ops.setOption(ctx, &r);
}

// A missing operation and a failed query both read as 0, the same as a real result of 0.
int QueryProvider(NetContext* ctx, uint32_t code) {
  if (!ctx->ops.query) return 0;
  NetQuery q{code, 0};
  return ctx->ops.query(ctx, &q) == 0 ? static_cast<int>(q.result) : 0;
}

}  // namespace

int xk_DD_SetOption(NetContext* ctx, int value, int option) {
  switch (option) {
    case 1: ctx->lossOut = ClampOption(value, 0, 100); return 0;
    case 2: ctx->lossIn = ClampOption(value, 0, 100); return 0;
    case 3: ctx->option3 = ClampOption(value, 0, 1000); return 0;
    case 4: ctx->option4 = ClampOption(value, 0, 100); return 0;
    case 6: return ForwardOption(ctx, 6, static_cast<uint32_t>(value));
    case 13: ctx->traceLevel = ClampOption(value, 0, 3); return 0;
    // The caller's value is ignored: option 15 acts as a trigger and forwards 1.
    case 15: return ForwardOption(ctx, 15, 1);
    case 16: ctx->stopReceiving = value != 0; return 0;
    case 20: ctx->recording = value != 0; return 0;
    // The flag is stored inverted: a nonzero value clears 0x8000 and zero sets it, which is why
    // xk_DD_GetOption returns 0 while the bit is set. The provider gets the value reduced to 0 or
    // 1.
    case 21:
      if (value)
        ctx->sessionFlags &= static_cast<uint16_t>(~0x8000u);
      else
        ctx->sessionFlags |= 0x8000u;
      return ForwardOption(ctx, 21, value != 0);
    case 22: ctx->handOverPlayers = value != 0; return 0;
    case 23: return ForwardOption(ctx, 23, static_cast<uint32_t>(value));
    default: return 0;
  }
}

int xk_DD_GetOption(NetContext* ctx, int option) {
  switch (option) {
    case 1: return ctx->lossOut;
    case 2: return ctx->lossIn;
    case 3: return ctx->option3;
    case 4: return ctx->option4;
    case 13: return ctx->traceLevel;
    case 14: return QueryProvider(ctx, 14);
    case 16: return ctx->stopReceiving ? 1 : 0;
    case 17: {
      uint32_t lost = 0;
      for (NetMember* m = xk_DD_FirstMember(ctx); m; m = xk_DD_NextMember(m)) lost += m->lostDatagrams;
      return static_cast<int>(lost);
    }
    case 18: return QueryProvider(ctx, 18);
    case 19: return QueryProvider(ctx, 19);
    case 20: return ctx->recording ? 1 : 0;
    case 21: return (ctx->sessionFlags & 0x8000u) ? 0 : 1;
    case 22: return ctx->handOverPlayers ? 1 : 0;
    default: return 0;
  }
}

void xk_DD_GetStatus(const NetContext* ctx, NetStatus* out) {
  out->runLevel = ctx->runLevel;
  out->sessionFlags = ctx->sessionFlags;
  // The session pointer is given out at run level 3 alone; below it the caller gets null even if
  // the context still holds one.
  out->session = ctx->runLevel == 3 ? ctx->session : nullptr;
  const NetCounters& c = ctx->counters;
  const uint32_t values[6] = {c.messagesSent, c.bundlesSent, c.messagesReceived,
                              c.datagramsReceived, c.unknownMessages, c.unhandledMessages};
  for (int i = 0; i < 6; ++i) out->counters[i] = values[i];
}

void xk_DD_SetDisplayMode(NetContext* ctx, uint8_t mode) { ctx->displayMode = mode <= NET_SHOW_BANDWIDTH ? mode : 0; }

void xk_DD_UpdateBandwidth(NetContext* ctx) {
  if (ctx->displayMode != NET_SHOW_BANDWIDTH) return;
  NetBandwidth& b = ctx->bandwidth;
  uint32_t now = ctx->clock->EngineMs();
  // Unsigned subtraction keeps the elapsed time right when the millisecond clock wraps.
  uint32_t elapsed = now - b.lastFigure;
  if (b.hasFigure && elapsed <= 1000) {
    // Too soon for a figure: the counts stay and keep adding up until more than 200 ms have
    // passed.
    if (elapsed <= 200) return;
    float d = xk_Exp2Approx(-static_cast<float>(elapsed) / 1000.0f);
    const uint32_t counts[4] = {b.receivedWire, b.receivedPayload, b.sentWire, b.sentPayload};
    // Each count becomes bytes per second, so 500 bytes in 250 ms give 2000, and is blended with
    // the old rate by the weights 1 - d and d.
    for (int i = 0; i < 4; ++i)
      b.rates[i] = (1.0f - d) * static_cast<float>(counts[i]) * 1000.0f / static_cast<float>(elapsed) + d * b.rates[i];
    if (ctx->debug.print) {
      char line[96];
      // Bytes per second to kilobits per second: 2000 becomes 16.
      auto kbs = [](float rate) { return rate * 8.0f / 1000.0f; };
      std::snprintf(line, sizeof line, "Rec %4.1f(%4.1f)kbs Sent %4.1f(%4.1f)kbs", kbs(b.rates[0]), kbs(b.rates[1]),
                    kbs(b.rates[2]), kbs(b.rates[3]));
      ctx->debug.print(0, 1.0f, line);
    }
  } else {
    b.rates[1] = b.rates[3] = 0.0f;  // the payload rates restart
  }
  b.receivedPayload = b.receivedWire = b.sentPayload = b.sentWire = 0;
  b.lastFigure = now;
  b.hasFigure = true;
}
