/*
 * Checks the letterbox and texture-size arithmetic on its own, then plays a small generated clip
 * on a headless OpenGL device and reads the pixels back. The fixture encodes the clip into a
 * temporary folder, installs the device and replaces the movie clock with a variable, so each test
 * decides which frame is due. Decoding still runs on its own thread, so the helpers draw
 * repeatedly, with a limit on tries, until the expected frame or status appears.
 */
#include "engine/render/movie/movie.h"

#include "engine/foundation/system/render_lock.h"
#include "platform/gpu/gpu.h"
#include "platform/movie/movie.h"
#include "testsupport/temp_dir.h"
#include "testsupport/pixel_channel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

namespace XK {
namespace {

using Test::Channel;

TEST(MovieLayout, LetterboxAndTextureSizes) {
  const MovieRect wide = xk_Movie_Letterbox(640, 360, 1280, 1024);
  EXPECT_EQ(wide.x, 0.0f);
  // The picture is 720 high on a 1024 screen; half of the remaining 304 rows is 152.
  EXPECT_EQ(wide.y, 152.0f);
  EXPECT_EQ(wide.width, 1280.0f);
  EXPECT_EQ(wide.height, 720.0f);
  const MovieRect tall = xk_Movie_Letterbox(640, 360, 1920, 800);
  EXPECT_NEAR(tall.width, 800.0f * 16.0f / 9.0f, 1e-3);
  EXPECT_EQ(tall.y, 0.0f);
  uint32_t w = 0;
  uint32_t h = 0;
  xk_Movie_TextureSize(640, 360, true, &w, &h);
  EXPECT_EQ(w, 1024u);
  EXPECT_EQ(h, 512u);
  // These are the fractions of the texture the picture covers, which the draw uses as its far
  // texture coordinates.
  EXPECT_FLOAT_EQ(640.0f / float(w), 0.625f);
  EXPECT_FLOAT_EQ(360.0f / float(h), 0.703125f);
  xk_Movie_TextureSize(640, 360, false, &w, &h);
  EXPECT_EQ(w, 640u);
}

// The colour of clip frame i: the first second reddish, the second bluish, changing a little each frame.
uint32_t FrameColour(int i) {
  // The index is added to the lowest byte, blue, and never carries into green: frame 9 ends in
  // 0x31 and frame 10 is 0xFF2850D2.
  return i < 10 ? 0xFFC83C28u + uint32_t(i) : 0xFF2850C8u + uint32_t(i);
}

// The movie's clock in seconds. It moves only when a test changes it, so a slow machine does not
// change which frame is due.
double g_now = 0.0;

class MoviePlayback : public ::testing::Test {
 protected:
  void SetUp() override {
    // The clip and the movie paths are relative, so the tests run inside the temporary folder; the
    // old folder is kept for TearDown.
    m_previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    std::string error;
    ASSERT_TRUE(xk_Movie_Encode("ANIMATIC_chapter01.avi", 640, 360, 10, 20,
                                [](int index, uint8_t* bgra) {
                                  const uint32_t c = FrameColour(index);
                                  for (size_t p = 0; p < 640u * 360u; ++p) {
                                    // On a little-endian machine the 0xAARRGGBB value lands in
                                    // memory as B, G, R, A, the order the encoder's buffer is
                                    // named for.
                                    std::memcpy(bgra + 4 * p, &c, 4);
                                  }
                                },
                                &error))
      << error;
    int result = 0;
    m_system = xk_Gpu_CreateSystem(GpuBackend::Gl, GpuPresentation::Headless, &result);
    ASSERT_TRUE(m_system);
    GpuPresentParameters params{};
    params.backBufferWidth = 1280;
    params.backBufferHeight = 1024;
    params.backBufferFormat = GpuFormat::A8R8G8B8;
    params.windowed = true;
    m_device = m_system->CreateDevice(params, &result);
    ASSERT_TRUE(m_device) << "no headless OpenGL device: " << result;
    RenderLockHooks hooks;
    // The device is entered on whichever thread takes the render lock and left when it lets go.
    // The hooks must be set before the scope below, whose device calls rely on them.
    hooks.acquired = [](void* user) { static_cast<IGpuDevice*>(user)->EnterThread(); };
    hooks.releasing = [](void* user) { static_cast<IGpuDevice*>(user)->LeaveThread(); };
    hooks.user = m_device.get();
    xk_RenderLock_SetHooks(&hooks);
    RenderLockScope lock;
    ASSERT_EQ(m_device->CreateRenderTarget(1280, 1024, GpuFormat::A8R8G8B8, &m_target), kGpuOk);
    m_device->SetRenderTarget(0, m_target);
    m_device->SetDepthStencilSurface({});
    xk_Movie_SetDevice(m_device.get(), false);
    g_now = 0.0;
    xk_Movie_SetClock([] { return g_now; });
  }
  void TearDown() override {
    // The order matters: the movie lets go of its resources while the device still exists, the
    // hooks go before the device they point to, and the device before its system. Leaving the
    // temporary folder comes before dir is destroyed.
    xk_Movie_Close();
    xk_Movie_SetDevice(nullptr, false);
    xk_Movie_SetClock(nullptr);
    xk_RenderLock_SetHooks(nullptr);
    m_device.reset();
    m_system.reset();
    std::filesystem::current_path(m_previous);
  }

  // Draws at clock time t until the frame due then is on screen (the decoder runs on its own thread).
  void DrawAt(double t, double due) {
    g_now = t;
    // Gives the decoder up to 500 tries, about five seconds of sleeping. The 1e-6 margin absorbs
    // rounding in the frame times.
    for (int tries = 0; tries < 500 && xk_Movie_ShownSeconds() < due - 1e-6; ++tries) {
      RenderLockScope lock;
      xk_Movie_Draw();
      if (xk_Movie_ShownSeconds() < due - 1e-6) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
    RenderLockScope lock;
    m_device->Clear(kGpuClearTarget, 0xFF808080, 1.0f, 0); // grey shows anything the draw missed
    // This draw has to cover the grey by itself, so the bars and picture are checked from a single
    // draw.
    xk_Movie_Draw();
  }
  // Pumps the movie until its status leaves "playing"; answers that status.
  int WaitForStatus() {
    for (int tries = 0; tries < 1000; ++tries) {
      // One step is one frame of the ten-per-second clip. A movie still playing after 1000 steps
      // gives -1, so a hang fails the test instead of blocking it.
      g_now += 0.1;
      {
        RenderLockScope lock;
        xk_Movie_Draw();
      }
      xk_Movie_ProcessEvents();
      const int status = xk_Movie_GetStatus();
      if (status != kMovieStatusPlaying) {
        return status;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return -1;
  }
  uint32_t Pixel(const std::vector<uint8_t>& argb, uint32_t x, uint32_t y) {
    uint32_t p = 0;
    // The read-back image is taken as tightly packed rows of 1280 pixels, four bytes each.
    std::memcpy(&p, argb.data() + (size_t(y) * 1280 + x) * 4, 4);
    return p;
  }

  XK::Test::TempDir dir;
  std::unique_ptr<IGpuSystem> m_system;
  std::unique_ptr<IGpuDevice> m_device;
  GpuSurface m_target{};
  std::filesystem::path m_previous;
};

TEST_F(MoviePlayback, LetterboxedFrameAtOneSecondThenFinishedOnce) {
  // The name's case differs from the encoded file's on purpose of lookup: the open has to find
  // ANIMATIC_chapter01.avi all the same.
  ASSERT_EQ(xk_Movie_Play("ANIMATIC_CHAPTER01.AVI"), 0);
  EXPECT_EQ(xk_Movie_GetStatus(), kMovieStatusPlaying);
  // At ten frames a second, time 1.0 is frame 10, the first bluish one.
  DrawAt(1.0, 1.0);
  std::vector<uint8_t> argb;
  uint32_t w = 0;
  uint32_t h = 0;
  {
    RenderLockScope lock;
    ASSERT_EQ(m_device->ReadRenderTarget(&argb, &w, &h), kGpuOk);
  }
  ASSERT_EQ(w, 1280u);
  ASSERT_EQ(h, 1024u);
  // The shot goes beside the test's output, where the temporary folder does not take it away.
  EXPECT_EQ(xk_Gpu_WritePng((m_previous / "xk_movie_letterbox.png").string(), argb.data(), w, h), kGpuOk);
  // The picture covers rows 152 to 871, so 150 and 874 lie just outside it, while 154 and 869
  // below lie just inside.
  for (uint32_t y : {0u, 100u, 150u, 874u, 1000u, 1023u}) {
    EXPECT_EQ(Pixel(argb, 640, y) & 0xFFFFFF, 0u) << "black bar at y " << y;
  }
  const uint32_t expected = FrameColour(10);
  for (uint32_t y : {154u, 512u, 869u}) {
    for (uint32_t x : {2u, 640u, 1277u}) {
      const uint32_t p = Pixel(argb, x, y);
      for (int shift : {0, 8, 16}) {
        // A tolerance of 12 allows small colour changes on the way through the codec, yet a
        // reddish frame would miss by about 160 in red.
        EXPECT_NEAR(Channel(p, shift), Channel(expected, shift), 12) << "picture at " << x << "," << y;
      }
    }
  }
  EXPECT_EQ(WaitForStatus(), kMovieStatusFinished);
  EXPECT_EQ(xk_Movie_GetStatus(), kMovieStatusIdle);
}

TEST_F(MoviePlayback, DamagedFilesReportFailureWithoutHanging) {
  std::ofstream("GARBAGE.AVI", std::ios::binary) << std::string(5000, 'x');
  EXPECT_EQ(xk_Movie_Play("GARBAGE.AVI"), kMovieErrorVideo);
  EXPECT_EQ(xk_Movie_Play("MISSING.AVI"), kMovieErrorVideo);
  EXPECT_EQ(xk_Movie_GetStatus(), kMovieStatusIdle);
  {
    RenderLockScope lock;
    xk_Movie_Draw(); // nothing to draw
  }
  // Half the clip, then its middle scrambled: it opens, plays what it can and finishes.
  std::ifstream in("ANIMATIC_chapter01.avi", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  // Half the file is dropped, then every seventh byte in the second half of the rest is
  // overwritten; the start stays intact for the player to open.
  bytes.resize(bytes.size() / 2);
  for (size_t i = bytes.size() / 2; i < bytes.size(); i += 7) {
    bytes[i] = char(i * 31);
  }
  std::ofstream("BROKEN.AVI", std::ios::binary) << bytes;
  // A refusal to open is accepted as well; what counts is that playback ends and the status
  // returns to idle.
  if (xk_Movie_Play("BROKEN.AVI") == 0) {
    EXPECT_EQ(WaitForStatus(), kMovieStatusFinished);
  }
  EXPECT_EQ(xk_Movie_GetStatus(), kMovieStatusIdle);
}

} // namespace
} // namespace XK
