/*
 * Creates and destroys the network context and supplies the services that work through it: clock,
 * memory, trace and console output, and random numbers. Creation fills in defaults where the
 * description leaves a choice empty. Allocation and release both pick their route by the context's
 * memory parent, and random draws temporarily swap the context's own generator state in.
 */
#include "engine/net/net_context.h"

#include "engine/foundation/core/error.h"
#include "engine/foundation/core/memory.h"
#include "engine/foundation/log/log.h"
#include "engine/foundation/time/clock.h"
#include "engine/net/data_dist.h"
#include "engine/net/net_local.h"

#include <cstdarg>
#include <cstdio>
#include <new>

using namespace XK;

namespace {

class EngineNetClock final : public INetClock {
 public:
  uint32_t EngineMs() override { return static_cast<uint32_t>(xk_Time_EngineMs()); }
  // A 32-bit millisecond count wraps after about 49.7 days, so times should be compared by their
  // difference, not by which is larger.
  uint32_t RealMs() override { return static_cast<uint32_t>(xk_Time_RealMs()); }
  uint32_t FrameMs() override { return static_cast<uint32_t>(xk_Time_FrameMs()); }
};

}  // namespace

INetClock* XK::xk_Net_EngineClock() {
  static EngineNetClock clock;
  return &clock;
}

void* XK::NetAlloc(NetContext* ctx, size_t size) {
  // NetFree chooses its call by testing the same field, so ctx->memory must not switch between
  // null and set while blocks are live.
  void* block = ctx->memory ? xk_Mem_Alloc(size, MEM_ZERO | MEM_NO_POOL | MEM_PARENT, &ctx->memory)
                            : xk_Mem_Alloc(size, MEM_ZERO | MEM_NO_POOL);
  if (!block) xk_SetLastError(ERR_OUT_OF_MEMORY);
  return block;
}

void XK::NetFree(NetContext* ctx, void* block) {
  if (!block) return;
  if (ctx->memory)
    xk_Mem_FreeChild(block, ctx->memory);
  else
    xk_Mem_Free(block);
}

void XK::NetTrace(const NetContext* ctx, int level, const char* format, ...) {
  // Higher levels are more detailed: at traceLevel 3 a level 1 message is logged, and a level 4
  // one returns before any formatting.
  if (ctx->traceLevel < level) return;
  char line[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  xk_Log_Printf("NET: %s\n", line);
}

void XK::NetConsole(const NetContext* ctx, const char* format, ...) {
  char line[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (ctx->debug.console)
    ctx->debug.console(line);
  else
    xk_Log_Printf("%s", line);
}

int XK::NetRandomPercent(NetContext* ctx) {
  // Drawing from the context's own state leaves the caller's random sequence undisturbed; the
  // second push puts the previous state back.
  RandomState* previous = xk_Random_PushState(&ctx->random);
  int r = xk_Random_Int(0, 101);
  xk_Random_PushState(previous);
  return r;
}

int XK::NetRandom15(NetContext* ctx) {
  RandomState* previous = xk_Random_PushState(&ctx->random);
  int r = xk_Random_Next();
  xk_Random_PushState(previous);
  return r;
}

NetContext* xk_DD_CreateContext(const NetContextDesc& desc) {
  auto* ctx = new (std::nothrow) NetContext{};
  if (!ctx) return nullptr;
  ctx->clock = desc.clock ? desc.clock : xk_Net_EngineClock();
  ctx->debug = desc.debug;
  // Seed 0 counts as no seed given; any other value makes the context's draws repeatable.
  if (desc.randomSeed) {
    ctx->random.startSeed = ctx->random.currentSeed = ctx->random.previousSeed = desc.randomSeed;
  } else {
    xk_Random_InitState(&ctx->random);
  }
  ctx->transport.sockets = desc.sockets ? desc.sockets : xk_Sockets_Posix();
  ctx->transport.port = NET_DEFAULT_PORT;
  ctx->gameId.store(NET_DEFAULT_GAME_ID);
  ctx->bundleLimit = NET_DEFAULT_BUNDLE_LIMIT;
  ctx->traceLevel = 3;
  ctx->outageLength = 1000;
  ctx->sessionOpen = true;
  return ctx;
}

void xk_DD_DestroyContext(NetContext* ctx) {
  if (!ctx) return;
  // The shutdown works on the context, so it must run before the delete.
  xk_DD_Shutdown(ctx);
  delete ctx;
}
