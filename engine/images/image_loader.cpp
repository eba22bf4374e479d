#include "engine/images/image_loader.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "engine/foundation/log/log.h"
#include "engine/images/image.h"
#include "engine/images/texture_file.h"

namespace {

struct LoaderState {
  std::mutex control;              // serialises starting and stopping the thread
  std::mutex lock;                 // guards both queues
  std::condition_variable work;    // queued work, or stop
  std::condition_variable decoded; // an image finished
  std::deque<xkImage*> images;
  std::deque<XK::Material*> materials;
  std::thread thread;              // under `control`
  std::atomic<std::thread::id> loaderId{};  // the thread's id while it exists, read by any thread
  std::atomic<bool> running{false};
  std::atomic<int> synchronous{0};
  xkImage* current = nullptr;      // being decoded, under the lock
  std::atomic<void (*)(XK::Material*)> rebuild{nullptr};
};

// Never destroyed: a process that ends while the thread runs (exit() from a script's panic or a
// library) would otherwise destroy a running thread, which aborts the exit, or the condition it
// waits on, which hangs it. The process's end stops the thread.
LoaderState& State() {
  static LoaderState* state = new LoaderState;
  return *state;
}

void Body() {
  LoaderState& s = State();
  s.loaderId = std::this_thread::get_id();  // before its first decode, whatever Start has stored yet
  while (true) {
    xkImage* image = nullptr;
    XK::Material* material = nullptr;
    {
      std::unique_lock lock(s.lock);
      s.work.wait(lock, [&] { return !s.images.empty() || !s.materials.empty() || !s.running; });
      // Images always go before materials.
      if (!s.images.empty()) {
        image = s.images.front();
        s.images.pop_front();
        s.current = image;
      } else if (!s.materials.empty()) {
        material = s.materials.front();
        s.materials.pop_front();
      } else {
        return;  // stopped and drained
      }
    }
    if (image) {
      const bool ok = xk_Texture_DecodePending(image);
      if (!ok) xk_Log_Printf("xkImage: queued texture %s could not be decoded\n", image->name ? image->name : "");
      {
        std::lock_guard lock(s.lock);
        image->stateFlags.fetch_or(uint8_t(XK_IMAGE_STATE_LOADED | (ok ? 0 : XK_IMAGE_STATE_FAILED)),
                                   std::memory_order_release);
        s.current = nullptr;
      }
      s.decoded.notify_all();
    } else if (auto rebuild = s.rebuild.load()) {
      rebuild(material);
    }
  }
}

}  // namespace

void xk_ImageLoader_Start() {
  LoaderState& s = State();
  std::lock_guard hold(s.control);
  if (s.thread.joinable()) return;
  s.running = true;
  try {
    s.thread = std::thread(Body);
    s.loaderId = s.thread.get_id();
  } catch (const std::system_error&) {
    // Without a thread, textures are decoded by their callers.
    s.running = false;
    xk_Log_Printf("xkImage: the loader thread could not start; textures load synchronously\n");
  }
}

void xk_ImageLoader_Stop() {
  LoaderState& s = State();
  std::lock_guard hold(s.control);
  if (!s.thread.joinable()) return;
  {
    std::lock_guard lock(s.lock);
    s.running = false;
  }
  s.work.notify_all();
  s.thread.join();
  s.loaderId = std::thread::id();
}

void xk_ImageLoader_QueueImage(xkImage* image) {
  LoaderState& s = State();
  {
    std::lock_guard lock(s.lock);
    s.images.push_back(image);
  }
  s.work.notify_one();
}

void xk_ImageLoader_UnqueueImage(xkImage* image) {
  LoaderState& s = State();
  std::unique_lock lock(s.lock);
  s.images.erase(std::remove(s.images.begin(), s.images.end(), image), s.images.end());
  // The loader thread itself never waits for its own decode.
  if (std::this_thread::get_id() != s.loaderId.load()) s.decoded.wait(lock, [&] { return s.current != image; });
}

void xk_ImageLoader_QueueMaterial(XK::Material* material) {
  LoaderState& s = State();
  {
    std::lock_guard lock(s.lock);
    s.materials.push_back(material);
  }
  s.work.notify_one();
}

void xk_ImageLoader_WaitForImage(xkImage* image) {
  LoaderState& s = State();
  if (!image || s.loaderId.load() == std::thread::id()) return;
  std::unique_lock lock(s.lock);
  auto it = std::find(s.images.begin(), s.images.end(), image);
  if (it != s.images.end() && it != s.images.begin()) {
    s.images.erase(it);
    s.images.push_front(image);
  }
  // An image that is neither queued nor being decoded will not change: waiting ends too.
  s.decoded.wait(lock, [&] {
    return xk_Image_IsLoaded(image) ||
           (s.current != image && std::find(s.images.begin(), s.images.end(), image) == s.images.end());
  });
}

int xk_ImageLoader_QueuedImages(xkImage** out, int capacity) {
  LoaderState& s = State();
  std::lock_guard lock(s.lock);
  for (int i = 0; i < capacity && size_t(i) < s.images.size(); ++i) out[i] = s.images[size_t(i)];
  return int(s.images.size());
}

void xk_ImageLoader_BeginSynchronous() { ++State().synchronous; }
void xk_ImageLoader_EndSynchronous() { --State().synchronous; }

bool xk_ImageLoader_IsRunning() { return State().running; }

bool xk_ImageLoader_IsDeferring() { return State().running && State().synchronous <= 0; }

bool xk_ImageLoader_IsImageReady(const xkImage* image) { return !State().running || xk_Image_IsLoaded(image); }

void xk_ImageLoader_SetMaterialRebuild(void (*rebuild)(XK::Material* material)) { State().rebuild = rebuild; }

void xk_ImageLoader_Init() {
  xk_ImageLoader_Stop();
  LoaderState& s = State();
  std::lock_guard lock(s.lock);
  s.images.clear();
  s.materials.clear();
  s.synchronous = 0;
}

void xk_ImageLoader_Shutdown() {
  xk_ImageLoader_Stop();
  State().synchronous = 0;
}
