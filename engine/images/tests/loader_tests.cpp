// The background loader thread (these tests also run under the thread sanitizer). A helper
// thread holds the render lock to keep the loader inside a decode while a test arranges the
// queues.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include <zlib.h>

#include "engine/foundation/core/memory.h"
#include "engine/foundation/system/render_lock.h"
#include "engine/images/image.h"
#include "engine/images/image_loader.h"
#include "engine/images/tests/image_fixture.h"
#include "engine/images/texture_file.h"
#include "platform/gpu/gpu_types.h"
#include "testsupport/temp_dir.h"

namespace XK {
namespace {

std::vector<uint8_t> SmallTexture(uint8_t fill) {
  std::vector<uint8_t> b = {0x00, 0x02, 4, 0, 4, 0, 1, 0, 0, 0, 0, 0};
  const uint32_t format = uint32_t(GpuFormat::A8R8G8B8);
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(format >> (8 * i)));
  b.resize(b.size() + 64, fill);
  return b;
}

// A queued image as xk_Texture_Load leaves it: an empty record holding the file's bytes.
xkImage* Queued(const std::vector<uint8_t>& bytes) {
  xkImage* image = xk_Image_NewRecord("queued");
  image->dataBlock = static_cast<uint8_t*>(xk_Mem_Alloc(bytes.size(), MEM_COPY, bytes.data()));
  image->dataBlockSize = int32_t(bytes.size());
  xk_ImageLoader_QueueImage(image);
  return image;
}

// Holds the render lock on a thread of its own until released.
class RenderLockHolder {
 public:
  RenderLockHolder() {
    m_thread = std::thread([this] {
      RenderLockScope lock;
      m_held = true;
      std::unique_lock wait(m_mutex);
      m_release.wait(wait, [this] { return m_go; });
    });
    while (!m_held) std::this_thread::yield();
  }
  void Release() {
    {
      std::lock_guard lock(m_mutex);
      m_go = true;
    }
    m_release.notify_all();
    if (m_thread.joinable()) m_thread.join();
  }
  ~RenderLockHolder() { Release(); }

 private:
  std::thread m_thread;
  std::atomic<bool> m_held{false};
  std::mutex m_mutex;
  std::condition_variable m_release;
  bool m_go = false;
};

std::vector<xkImage*> Queue() {
  xkImage* images[16];
  const int n = xk_ImageLoader_QueuedImages(images, 16);
  return std::vector<xkImage*>(images, images + std::min(n, 16));
}

template <class Condition>
void WaitUntil(Condition condition) {
  while (!condition()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

class ImageLoader : public Test::ImageDeviceTest {
 protected:
  void TearDown() override {
    xk_ImageLoader_Shutdown();
    xk_ImageLoader_SetMaterialRebuild(nullptr);
    XK::Test::ImageDeviceTest::TearDown();
  }
};

TEST_F(ImageLoader, WaitingMovesTheImageToTheFrontAndEndsWhenItHasASize) {
  RenderLockHolder holder;
  xk_ImageLoader_Start();
  xk_ImageLoader_Start();  // a second start does nothing
  xkImage* a = Queued(SmallTexture(1));
  xkImage* b = Queued(SmallTexture(2));
  xkImage* c = Queued(SmallTexture(3));
  WaitUntil([&] { return Queue() == std::vector<xkImage*>{b, c}; });  // A is being decoded
  std::thread waiter([&] { xk_ImageLoader_WaitForImage(c); });
  WaitUntil([&] { return Queue() == std::vector<xkImage*>{c, b}; });
  holder.Release();
  waiter.join();
  EXPECT_EQ(c->width, 4);
  EXPECT_TRUE(xk_Image_IsLoaded(c));
  xk_ImageLoader_Stop();
  EXPECT_TRUE(xk_Image_IsLoaded(a) && xk_Image_IsLoaded(b));
}

// The data thread and the game-start worker both start and stop the loader.
TEST_F(ImageLoader, StartsAndStopsFromSeveralThreadsAtOnce) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([] {
      for (int i = 0; i < 50; ++i) {
        xk_ImageLoader_Start();
        xk_ImageLoader_Stop();
      }
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_FALSE(xk_ImageLoader_IsRunning());
}

// exit() (a script's panic, a library's fatal error) while the loader runs ends the process with
// its status instead of aborting on a running thread.
TEST(ImageLoaderDeath, AnExitWhileTheLoaderRunsEndsWithItsStatus) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        xk_ImageLoader_Start();
        std::exit(3);
      },
      ::testing::ExitedWithCode(3), "");
}

TEST_F(ImageLoader, StopDrainsTheQueue) {
  std::vector<xkImage*> images;
  {
    RenderLockHolder holder;
    xk_ImageLoader_Start();
    for (int i = 0; i < 5; ++i) images.push_back(Queued(SmallTexture(uint8_t(i))));
  }
  xk_ImageLoader_Stop();
  EXPECT_FALSE(xk_ImageLoader_IsRunning());
  for (xkImage* image : images) {
    EXPECT_TRUE(xk_Image_IsLoaded(image));
    EXPECT_EQ(image->height, 4);
  }
}

// The last reference to a queued texture going away takes it off the queue, so the loader never
// decodes a freed record.
TEST_F(ImageLoader, ReleasingAQueuedImageTakesItOffTheQueue) {
  // Queued before the loader starts, so both wait until it runs.
  xkImage* dropped = Queued(SmallTexture(2));
  xkImage* kept = Queued(SmallTexture(3));
  EXPECT_EQ(xk_Image_Release(dropped), 0);
  EXPECT_EQ(Queue(), std::vector<xkImage*>{kept});
  xk_ImageLoader_Start();
  xk_ImageLoader_Stop();
  EXPECT_TRUE(xk_Image_IsLoaded(kept));
}

std::atomic<xkImage*> g_awaited{nullptr};
std::atomic<int> g_rebuilt{0};
std::atomic<bool> g_imageWasReady{false};

TEST_F(ImageLoader, ImagesGoBeforeMaterials) {
  g_rebuilt = 0;
  xk_ImageLoader_SetMaterialRebuild([](Material*) {
    g_imageWasReady = xk_Image_IsLoaded(g_awaited.load());
    ++g_rebuilt;
  });
  RenderLockHolder holder;
  xk_ImageLoader_Start();
  xkImage* first = Queued(SmallTexture(1));
  WaitUntil([&] { return Queue().empty(); });  // the loader is inside the first decode
  Material* material = reinterpret_cast<Material*>(first);  // only passed through
  xk_ImageLoader_QueueMaterial(material);
  g_awaited = Queued(SmallTexture(2));  // queued after the material
  holder.Release();
  xk_ImageLoader_Stop();
  EXPECT_EQ(g_rebuilt, 1);
  EXPECT_TRUE(g_imageWasReady);
}

TEST_F(ImageLoader, SynchronousSectionsDecodeAtOnce) {
  XK::Test::TempDir dir;
  const std::vector<uint8_t> bytes = SmallTexture(5);
  const std::string base = (dir.Path() / "sync").string();
  dir.Write("sync.tdx", {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
  xk_ImageLoader_Start();
  EXPECT_TRUE(xk_ImageLoader_IsDeferring());
  xk_ImageLoader_BeginSynchronous();
  EXPECT_FALSE(xk_ImageLoader_IsDeferring());
  xkImage* now = xk_Texture_Load(base.c_str());
  ASSERT_TRUE(now);
  EXPECT_EQ(now->width, 4);
  EXPECT_TRUE(xk_Image_IsLoaded(now));
  xk_ImageLoader_EndSynchronous();
  xkImage* later = xk_Texture_Load(base.c_str());
  ASSERT_TRUE(later);
  xk_ImageLoader_WaitForImage(later);
  EXPECT_EQ(later->width, 4);
  EXPECT_TRUE(xk_ImageLoader_IsImageReady(later));
}

TEST_F(ImageLoader, FailedDecodesEndTheWaitAndCompressedBlocksInflate) {
  xk_ImageLoader_Start();
  std::vector<uint8_t> broken = SmallTexture(1);
  broken.resize(20);
  xkImage* bad = Queued(broken);
  xk_ImageLoader_WaitForImage(bad);
  EXPECT_TRUE(bad->stateFlags & XK_IMAGE_STATE_FAILED);
  EXPECT_EQ(bad->width, 0);

  // A compressed archive entry: raw deflate bytes with a negative size.
  const std::vector<uint8_t> plain = SmallTexture(9);
  std::vector<uint8_t> packed(compressBound(uLong(plain.size())) + 64);
  z_stream z{};
  deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  z.next_in = const_cast<uint8_t*>(plain.data());
  z.avail_in = uInt(plain.size());
  z.next_out = packed.data();
  z.avail_out = uInt(packed.size());
  ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  packed.resize(z.total_out);
  deflateEnd(&z);
  xkImage* image = xk_Image_NewRecord("packed");
  image->dataBlock = static_cast<uint8_t*>(xk_Mem_Alloc(packed.size(), MEM_COPY, packed.data()));
  image->dataBlockSize = -int32_t(packed.size());
  image->pendingSize = uint32_t(plain.size());
  xk_ImageLoader_QueueImage(image);
  xk_ImageLoader_WaitForImage(image);
  EXPECT_FALSE(image->stateFlags & XK_IMAGE_STATE_FAILED);
  ASSERT_EQ(xk_Image_Lock(image, -1), 0);
  EXPECT_EQ(image->pixels[0], 9);
  xk_Image_Unlock(image, -1);
}

}  // namespace
}  // namespace XK
