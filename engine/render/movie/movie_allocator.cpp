/*
 * Copies decoded movie frames from CPU memory into one dynamic texture that the movie draw
 * samples. The texture has to be created for the video's size before a frame can be presented;
 * until then presenting fails with kGpuErrorInvalidCall. Creating it again for another size
 * replaces it, and the last Release frees it.
 */
#include "engine/render/movie/movie_allocator.h"

#include "engine/foundation/system/render_lock.h"
#include "engine/render/movie/movie.h"
#include "platform/gpu/gpu.h"
#include "platform/movie/movie.h"

#include <algorithm>
#include <cstring>

namespace XK {

CAllocator::CAllocator(IGpuDevice* device, bool powerOfTwo) : m_device(device), m_powerOfTwo(powerOfTwo) {}

CAllocator::~CAllocator() {
  DeleteSurfaces();
}

uint32_t CAllocator::AddRef() {
  return ++m_refCount;
}

uint32_t CAllocator::Release() {
  // The new count is kept in a local because delete this destroys m_refCount. The count starts at
  // 1, so the creator already owns a reference.
  const uint32_t left = --m_refCount;
  if (left == 0) {
    delete this;
  }
  return left;
}

int CAllocator::InitializeDevice(uint32_t width, uint32_t height) {
  std::lock_guard lock(m_lock);
  if (!m_device) {
    return kGpuErrorInvalidCall;
  }
  RenderLockScope render;
  uint32_t textureWidth = 0;
  uint32_t textureHeight = 0;
  xk_Movie_TextureSize(width, height, m_powerOfTwo, &textureWidth, &textureHeight);
  m_videoWidth = float(width);
  m_videoHeight = float(height);
  m_textureWidth = float(textureWidth);
  m_textureHeight = float(textureHeight);
  // The handle is cleared once released, so a failing CreateTexture does not leave the old texture
  // to be used or released again.
  if (m_texture.id) {
    m_device->ReleaseTexture(m_texture);
    m_texture = {};
  }
  return m_device->CreateTexture(textureWidth, textureHeight, 1, kGpuUsageDynamic, GpuFormat::A8R8G8B8, &m_texture);
}

void CAllocator::DeleteSurfaces() {
  std::lock_guard lock(m_lock);
  if (m_texture.id && m_device) {
    RenderLockScope render;
    m_device->ReleaseTexture(m_texture);
  }
  m_texture = {};
}

int CAllocator::PresentImage(const MovieFrame& frame) {
  std::lock_guard lock(m_lock);
  // A 640x360 frame needs 921600 bytes; with a shorter buffer the row copy would read past its
  // end.
  if (!m_texture.id || frame.bgra.size() < size_t(frame.width) * frame.height * 4) {
    return kGpuErrorInvalidCall;
  }
  RenderLockScope render;
  GpuSurface level{};
  if (int r = m_device->GetSurfaceLevel(m_texture, GpuCubeFace::PositiveX, 0, &level)) {
    return r;
  }
  GpuLockedRect locked{};
  if (int r = m_device->LockRect(level, nullptr, 0, &locked); r != kGpuOk || !locked.bits) {
    return r ? r : kGpuErrorInvalidCall;
  }
  // A frame larger than the texture is cropped to it. Rows are copied one by one because the
  // texture's pitch may differ from the frame's width * 4.
  const uint32_t rows = std::min(frame.height, uint32_t(m_textureHeight));
  const size_t rowBytes = size_t(std::min(frame.width, uint32_t(m_textureWidth))) * 4;
  for (uint32_t y = 0; y < rows; ++y) {
    std::memcpy(static_cast<uint8_t*>(locked.bits) + size_t(y) * size_t(locked.pitch),
                frame.bgra.data() + size_t(y) * frame.width * 4, rowBytes);
  }
  return m_device->UnlockRect(level);
}

} // namespace XK
