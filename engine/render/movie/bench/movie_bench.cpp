// Movie decode and upload per frame at 1280 x 720 on the headless OpenGL device.

#include "engine/foundation/system/render_lock.h"
#include "engine/render/movie/movie.h"
#include "platform/gpu/gpu.h"
#include "platform/movie/movie.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <filesystem>

namespace {

// Times the movie player decoding, uploading and drawing 60 generated frames at 1280 x 720. It
// encodes a temporary file once, then gives the player a headless device and a clock set by hand.
// Each iteration opens the movie, steps the clock frame by frame and draws until the player shows
// the frame that is due; opening and closing are left out of the timing.
void BM_MovieDecodeAndUpload(benchmark::State& state) {
  const auto file = std::filesystem::temp_directory_path() / "xk_movie_bench.avi";
  constexpr int kFrames = 60;
  XK::xk_Movie_Encode(file.string(), 1280, 720, 30, kFrames,
                      [](int index, uint8_t* bgra) {
                        for (uint32_t p = 0; p < 1280u * 720u; ++p) {
                          // The remainder is at most 0xFFFFFE, so it stays within the colour bytes
                          // and alpha remains 0xFF.
                          const uint32_t c = 0xFF000000u | (p * 2654435761u + uint32_t(index) * 40503u) % 0xFFFFFF;
                          std::memcpy(bgra + 4 * p, &c, 4);
                        }
                      },
                      nullptr);
  int result = 0;
  auto system = XK::xk_Gpu_CreateSystem(XK::GpuBackend::Gl, XK::GpuPresentation::Headless, &result);
  XK::GpuPresentParameters params{};
  params.backBufferWidth = 1280;
  params.backBufferHeight = 720;
  params.backBufferFormat = XK::GpuFormat::A8R8G8B8;
  params.windowed = true;
  auto device = system ? system->CreateDevice(params, &result) : nullptr;
  if (!device) {
    state.SkipWithError("no headless OpenGL device");
    return;
  }
  XK::RenderLockHooks hooks;
  hooks.acquired = [](void* user) { static_cast<XK::IGpuDevice*>(user)->EnterThread(); };
  hooks.releasing = [](void* user) { static_cast<XK::IGpuDevice*>(user)->LeaveThread(); };
  hooks.user = device.get();
  XK::xk_RenderLock_SetHooks(&hooks);
  XK::xk_Movie_SetDevice(device.get(), false);
  // Static, so the clock lambda needs no capture and converts to a plain function pointer.
  static double now = 0.0;
  XK::xk_Movie_SetClock([] { return now; });
  int64_t frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    now = 0.0;
    XK::xk_Movie_Play(file.string().c_str());
    state.ResumeTiming();
    // Every frame is due at once: each draw waits for the decoder, then uploads and draws it.
    for (int i = 0; i < kFrames; ++i) {
      now = double(i) / 30.0;
      for (;;) {
        {
          // The inner scope gives up the render lock before the sleep below.
          XK::RenderLockScope lock;
          XK::xk_Movie_Draw();
        }
        // The shown time is negative before the first frame, so frame 0 is waited for too; the
        // tolerance absorbs rounding.
        if (XK::xk_Movie_ShownSeconds() >= now - 1e-6) {
          break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200)); // the decoder is behind
      }
      ++frames;
    }
    state.PauseTiming();
    XK::xk_Movie_Close();
    state.ResumeTiming();
  }
  state.counters["frames"] = double(frames);
  // The player and the hooks were given raw device pointers, so both are cleared before the device
  // is destroyed on return.
  XK::xk_Movie_SetDevice(nullptr, false);
  XK::xk_Movie_SetClock(nullptr);
  XK::xk_RenderLock_SetHooks(nullptr);
  std::filesystem::remove(file);
}
// Time is per 60 frames: divide by 60 for a frame.
BENCHMARK(BM_MovieDecodeAndUpload)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
