/*
 * Drives the Null GPU backend through the ordinary system and device interfaces, with no window
 * and with results checked on the CPU. The fixture gives each test a new system and a new 8 x 4
 * device, so no state passes between tests. Pixels are checked by locking or reading back
 * surfaces, uploads through the device's call log, and refused calls by their error code and by
 * what they leave unchanged.
 */
#include "platform/gpu/null/null_device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>


namespace XK {
namespace {

// Builds a headless Null system and device before each test. The fatal assertion in SetUp keeps a
// test body from running without a device.
class NullDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    int result = 0;
    m_system = xk_Gpu_CreateSystem(GpuBackend::Null, GpuPresentation::Headless, &result);
    GpuPresentParameters params{};
    // The clear test relies on this size: 8 * 4 pixels of 4 bytes make the 128 bytes it expects to
    // read back.
    params.backBufferWidth = 8;
    params.backBufferHeight = 4;
    params.autoDepthStencil = true;
    m_device = m_system->CreateDevice(params, &result);
    ASSERT_TRUE(m_device);
  }
  // Declared before m_device because members are destroyed in reverse order: the device goes
  // first, while the system that made it still exists.
  std::unique_ptr<IGpuSystem> m_system;
  std::unique_ptr<IGpuDevice> m_device;
};

TEST_F(NullDevice, FormatTableCanBeReplacedForFallbackChains) {
  const GpuFormat display = GpuFormat::X8R8G8B8;
  EXPECT_EQ(m_system->CheckDeviceFormat(display, 0, GpuResourceType::Texture, GpuFormat::A8R8G8B8), kGpuOk);
  EXPECT_EQ(m_system->CheckDeviceFormat(display, 0, GpuResourceType::Texture, GpuFormat::P8), kGpuErrorUnsupported);
  EXPECT_EQ(m_system->CheckDeviceFormat(display, kGpuUsageRenderTarget, GpuResourceType::Texture, GpuFormat::DXT5),
            kGpuErrorUnsupported);
  EXPECT_EQ(m_system->CheckDepthStencilMatch(display, GpuFormat::A8R8G8B8, GpuFormat::D24S8), kGpuOk);
  // The new list replaces the table instead of adding to it: A8R8G8B8, accepted above, is refused
  // afterwards, and only the listed format is accepted.
  m_system->OverrideFormats({{GpuFormat::A4R4G4B4, 0}});
  EXPECT_EQ(m_system->CheckDeviceFormat(display, 0, GpuResourceType::Texture, GpuFormat::A8R8G8B8), kGpuErrorUnsupported);
  EXPECT_EQ(m_system->CheckDeviceFormat(display, 0, GpuResourceType::Texture, GpuFormat::A4R4G4B4), kGpuOk);
  EXPECT_EQ(m_system->CheckDeviceMultiSampleType(display, true, 0), 1u);
  EXPECT_EQ(m_system->CheckDeviceMultiSampleType(display, true, 4), 0u);
}

TEST_F(NullDevice, ClearLockAndCopyThroughTheCpu) {
  ASSERT_EQ(m_device->Clear(kGpuClearTarget, 0xFF102030, 1.0f, 0), kGpuOk);
  std::vector<uint8_t> argb;
  uint32_t w = 0, h = 0;
  ASSERT_EQ(m_device->ReadRenderTarget(&argb, &w, &h), kGpuOk);
  ASSERT_EQ(argb.size(), 8u * 4 * 4);
  uint32_t p;
  // The last pixel, row 3 and column 7, is at byte 4 * 31 = 124, so this shows that the clear
  // reached the far corner.
  std::memcpy(&p, argb.data() + 4 * (3 * 8 + 7), 4);
  EXPECT_EQ(p, 0xFF102030u);

  // Back buffer into a 16-bit staging surface at half size, then read it through a lock.
  GpuSurface staging;
  ASSERT_EQ(m_device->CreateOffscreenPlainSurface(4, 2, GpuFormat::R5G6B5, &staging), kGpuOk);
  ASSERT_EQ(m_device->CopyRect(m_device->GetBackBuffer(), nullptr, staging, nullptr, true), kGpuOk);
  GpuLockedRect locked;
  ASSERT_EQ(m_device->LockRect(staging, nullptr, kGpuLockReadOnly, &locked), kGpuOk);
  uint16_t pixel;
  std::memcpy(&pixel, locked.bits, 2);
  // Each channel loses its low bits: 0x10 gives 2, 0x20 gives 8 and 0x30 gives 6, packed as
  // 0x1106. The source is one flat colour, so filtering to half size cannot alter the result.
  EXPECT_EQ(pixel, uint16_t((0x10 >> 3) << 11 | (0x20 >> 2) << 5 | (0x30 >> 3)));
  EXPECT_EQ(m_device->LockRect(staging, nullptr, 0, &locked), kGpuErrorInvalidCall);  // already locked
  EXPECT_EQ(m_device->UnlockRect(staging), kGpuOk);
  // The refused second lock did not count as a lock, so a single unlock already released the
  // surface.
  EXPECT_EQ(m_device->UnlockRect(staging), kGpuErrorInvalidCall);
}

TEST_F(NullDevice, MipLevelsAreBoxFilteredAndUploaded) {
  GpuTexture texture;
  // A level count of 0 asks for the full chain: 4 x 4, 2 x 2 and 1 x 1.
  ASSERT_EQ(m_device->CreateTexture(4, 4, 0, 0, GpuFormat::L8, &texture), kGpuOk);
  EXPECT_EQ(m_device->GetLevelCount(texture), 3u);
  GpuSurface top, smallest;
  m_device->GetSurfaceLevel(texture, GpuCubeFace::PositiveX, 0, &top);
  m_device->GetSurfaceLevel(texture, GpuCubeFace::PositiveX, 2, &smallest);
  GpuLockedRect locked;
  ASSERT_EQ(m_device->LockRect(top, nullptr, 0, &locked), kGpuOk);
  // Rows are reached through the pitch, which may be larger than the 4 bytes of pixels in a row.
  for (int y = 0; y < 4; ++y) std::memset(static_cast<uint8_t*>(locked.bits) + y * locked.pitch, y < 2 ? 0 : 200, 4);
  ASSERT_EQ(m_device->UnlockRect(top), kGpuOk);
  ASSERT_EQ(m_device->GenerateMipLevels(texture), kGpuOk);
  ASSERT_EQ(m_device->LockRect(smallest, nullptr, kGpuLockReadOnly, &locked), kGpuOk);
  // Level 1 has a row of 0 and a row of 200, so the single texel of level 2 is (0 + 0 + 200 + 200)
  // / 4 = 100.
  EXPECT_EQ(*static_cast<uint8_t*>(locked.bits), 100);
  m_device->UnlockRect(smallest);
  const auto* log = xk_Gpu_NullCallLog(m_device.get());
  ASSERT_TRUE(log);
  // rfind with position 0 is a prefix test. Three matches are one upload for each level.
  EXPECT_EQ(std::count_if(log->begin(), log->end(), [](const std::string& l) { return l.rfind("Upload", 0) == 0; }), 3);
}

TEST_F(NullDevice, StaleHandlesAndBadCallsChangeNothing) {
  GpuTexture texture;
  ASSERT_EQ(m_device->CreateTexture(4, 4, 1, 0, GpuFormat::A8R8G8B8, &texture), kGpuOk);
  ASSERT_EQ(m_device->ReleaseTexture(texture), kGpuOk);
  EXPECT_EQ(m_device->ReleaseTexture(texture), kGpuErrorInvalidCall);
  EXPECT_EQ(m_device->SetTexture(0, texture), kGpuErrorInvalidCall);
  GpuTexture other;
  ASSERT_EQ(m_device->CreateTexture(4, 4, 1, 0, GpuFormat::A8R8G8B8, &other), kGpuOk);
  EXPECT_NE(other.id, texture.id);  // released handles are not handed out again
  GpuBuffer buffer;
  ASSERT_EQ(m_device->CreateVertexBuffer(64, 0, &buffer), kGpuOk);
  void* data = nullptr;
  // Bytes 60 to 67 run past the 64-byte buffer, and the refused lock must leave the caller's
  // pointer as it was.
  EXPECT_EQ(m_device->LockBuffer(buffer, 60, 8, 0, &data), kGpuErrorInvalidCall);
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(m_device->SetVertexConstants(250, nullptr, 8), kGpuErrorInvalidCall);
  // A depth surface cannot be a colour target. The next check shows that the refused call kept the
  // back buffer bound.
  EXPECT_EQ(m_device->SetRenderTarget(0, m_device->GetAutoDepthStencil()), kGpuErrorInvalidCall);
  EXPECT_EQ(m_device->GetRenderTarget(), m_device->GetBackBuffer());
  // A draw without programs or with a short buffer is refused.
  const GpuVertexElement elements[] = {{0, 0, GpuDeclType::Float4, 0, GpuDeclUsage::Position, 0}, kGpuDeclEnd};
  GpuDeclaration declaration;
  ASSERT_EQ(m_device->CreateVertexDeclaration(elements, &declaration), kGpuOk);
  m_device->SetVertexDeclaration(declaration);
  // A stride of 16 makes the 64-byte buffer hold 4 vertices, enough for one triangle but not two.
  m_device->SetStreamSource(0, buffer, 0, 16);
  EXPECT_EQ(m_device->DrawPrimitive(GpuPrimitive::TriangleList, 0, 1), kGpuErrorInvalidCall);
  GpuProgram vs, ps;
  std::string errors;
  ASSERT_EQ(m_device->CreateVertexProgram("v", &vs, &errors), kGpuOk);
  ASSERT_EQ(m_device->CreatePixelProgram("p", &ps, &errors), kGpuOk);
  EXPECT_EQ(m_device->SetVertexProgram(ps), kGpuErrorInvalidCall);
  m_device->SetVertexProgram(vs);
  m_device->SetPixelProgram(ps);
  EXPECT_EQ(m_device->DrawPrimitive(GpuPrimitive::TriangleList, 0, 1), kGpuOk);
  EXPECT_EQ(m_device->DrawPrimitive(GpuPrimitive::TriangleList, 0, 2), kGpuErrorInvalidCall);  // 6 vertices, room for 4
}

}  // namespace
}  // namespace XK
