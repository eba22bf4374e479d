#pragma once
// CAllocator: the movie's texture and its uploads. It holds the "MovieTexture" sized for the
// video (rounded up to powers of two on devices that need them) and copies each presented
// CPU frame into it. Reference counted; every operation takes its lock, and the uploads are
// made under the render lock on the thread that renders.

#include "platform/gpu/gpu_types.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace XK {

class IGpuDevice;
struct MovieFrame;

class CAllocator {
 public:
  CAllocator(IGpuDevice* device, bool powerOfTwo);
  CAllocator(const CAllocator&) = delete;
  CAllocator& operator=(const CAllocator&) = delete;

  uint32_t AddRef();
  uint32_t Release(); // deletes the allocator at 0

  // Sizes the texture for a video of width x height; 0 or a device error.
  int InitializeDevice(uint32_t width, uint32_t height);
  bool StartPresenting() const { return m_device != nullptr; }
  void StopPresenting() {}
  // Copies one frame into the movie texture.
  int PresentImage(const MovieFrame& frame);

  GpuTexture MovieTexture() const { return m_texture; }
  bool HasTexture() const { return m_texture.id != 0; }
  float VideoWidth() const { return m_videoWidth; }
  float VideoHeight() const { return m_videoHeight; }
  float TextureWidth() const { return m_textureWidth; }
  float TextureHeight() const { return m_textureHeight; }

 private:
  ~CAllocator();
  void DeleteSurfaces();

  GpuTexture m_texture{};
  std::mutex m_lock;
  std::atomic<uint32_t> m_refCount{1};
  IGpuDevice* m_device;
  bool m_powerOfTwo;
  float m_videoWidth = 0.0f;
  float m_videoHeight = 0.0f;
  float m_textureWidth = 0.0f;
  float m_textureHeight = 0.0f;
};

} // namespace XK
