/*
 * Checks vertex format words, from size and declaration to the registry, and the pool of dynamic
 * vertex buffers with its reuse, ageing and release. The format test runs without a device; the
 * others start the display and look at record counts, returned pointers and the null device's call
 * log. In the ageing tests a buffer is acquired, unlocked at once and then aged by
 * xk_DynamicVB_AgeAll, one call standing for one frame.
 */
#include <gtest/gtest.h>

#include "engine/foundation/core/asserts.h"
#include "engine/render/dynamic_vb.h"
#include "engine/render/state_cache.h"
#include "engine/render/vertex_format.h"
#include "engine/render/tests/render_tests_fixture.h"

namespace XK::Test {
namespace {

class VertexBuffers : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    ASSERT_EQ(Start(), 0);
  }
};

struct FormatCase {
  xkVertexFormat format;
  uint32_t size;
  // Null when just the size and the end element are checked.
  const char* text;
  std::vector<std::pair<GpuDeclUsage, uint16_t>> offsets;  // stream-0 elements: usage and offset
};

TEST(VertexFormat, SizesAndDeclarations) {
  using U = GpuDeclUsage;
  // Sizes add up by element: 0x2801 has a position of 12 bytes, a colour of 4 and a texture
  // coordinate of 8, 24 in all. In 0x181 the text names normal1 and normal2, while the elements
  // carry the usages Tangent and Binormal.
  const FormatCase cases[] = {
      {0x2801, 24, "dcl_position0 v0\ndcl_color0 v1\ndcl_texcoord0 v2\n", {{U::Position, 0}, {U::Color, 12}, {U::TexCoord, 16}}},
      {0x3004, 28, "dcl_position0 v0\ndcl_color0 v1\ndcl_color1 v2\ndcl_texcoord0 v3\n",
       {{U::Position, 0}, {U::Color, 12}, {U::Color, 16}, {U::TexCoord, 20}}},
      {0x80C, 40, "dcl_position0 v0\ndcl_position1 v1\ndcl_position2 v2\ndcl_color0 v3\n",
       {{U::Position, 0}, {U::Position, 12}, {U::Position, 24}, {U::Color, 36}}},
      {0x10001, 76, nullptr, {}},
      {0x22001, 16, "dcl_position0 v0\ndcl_texcoord0 v1\n", {{U::Position, 0}, {U::TexCoord, 12}}},  // SHORT2
      {0xC2001, 26, "dcl_position0 v0\ndcl_texcoord0 v1\n", {{U::Position, 0}, {U::TexCoord, 12}}},  // raw words
      {0x181, 48, "dcl_position0 v0\ndcl_normal0 v1\ndcl_normal1 v2\ndcl_normal2 v3\n",
       {{U::Position, 0}, {U::Normal, 12}, {U::Tangent, 24}, {U::Binormal, 36}}},
      {0x231, 20, "dcl_position0 v0\ndcl_blendindices0 v1\ndcl_blendindices1 v2\n",
       {{U::Position, 0}, {U::BlendIndices, 12}, {U::BlendIndices, 16}}},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(xk_VertexFormat_GetVertexSize(c.format), c.size);
    std::vector<GpuVertexElement> elements;
    std::string text;
    xk_VertexFormat_BuildDeclaration(c.format, &elements, &text);
    ASSERT_FALSE(elements.empty());
    // The list ends with an element on stream 0xFF, hence the + 1 in the count below.
    EXPECT_EQ(elements.back().stream, 0xFF);
    if (!c.text) continue;
    EXPECT_EQ(text, c.text);
    ASSERT_EQ(elements.size(), c.offsets.size() + 1);
    for (size_t i = 0; i < c.offsets.size(); ++i) {
      EXPECT_EQ(elements[i].usage, c.offsets[i].first) << i;
      EXPECT_EQ(elements[i].offset, c.offsets[i].second) << i;
    }
  }
  std::vector<GpuVertexElement> elements;
  std::string text;
  xk_VertexFormat_BuildDeclaration(0x3004, &elements, &text);
  EXPECT_EQ(elements[1].usageIndex, 0);
  EXPECT_EQ(elements[2].usageIndex, 1);
  // The same vector is passed again and must be refilled, not appended to, or element 1 would
  // still be a colour.
  xk_VertexFormat_BuildDeclaration(0x22001, &elements, &text);
  EXPECT_EQ(elements[1].type, GpuDeclType::Short2);
  // Position, diffuse colour and one texture coordinate set in Direct3D's FVF bits, 0x142
  // together.
  EXPECT_EQ(xk_VertexFormat_ToFVF(0x2801), 0x2u | 0x40u | 0x100u);
}

TEST_F(VertexBuffers, TheRegistryHoldsSixtyFourWords) {
  const size_t mark = CallMark();
  const uint32_t first = xk_VertexFormat_Register(0x2801);
  EXPECT_EQ(xk_VertexFormat_Register(0x2801), first);
  EXPECT_EQ(CountSince(mark, "CreateVertexDeclaration"), 1);
  // Steps of 0x2000 give distinct words, from 0x4001 on. The loop ends by the count, so it does
  // not depend on how many formats were registered before.
  for (uint32_t i = 1; xk_VertexFormat_Count() < kVertexFormatRegistrySize; ++i)
    ASSERT_NE(xk_VertexFormat_Register(0x2001 + (i << 13)), 0u);
  // With the table full a new word gets 0, the failure value, and the count stays as it was.
  EXPECT_EQ(xk_VertexFormat_Register(0x804), 0u);
  EXPECT_EQ(xk_VertexFormat_Select(0x804), 0u);
  EXPECT_EQ(xk_VertexFormat_Count(), kVertexFormatRegistrySize);
}

TEST_F(VertexBuffers, PooledBuffersAreReusedFromTheThirdFrameOn) {
  int32_t first = -1;
  auto acquire = [&] {
    xkDynamicVB* r = xk_DynamicVB_Acquire(0x4, 8, &first);  // 96 bytes
    EXPECT_NE(r, nullptr);
    EXPECT_EQ(first, 0);
    // Unlocking does not make the buffer free for the same frame: the second acquire below gets
    // another one.
    xk_DynamicVB_Unlock(r);
    return r;
  };
  xkDynamicVB* a = acquire();
  xkDynamicVB* b = acquire();
  EXPECT_NE(a, b);
  // The 96 bytes asked for are rounded up to 256.
  EXPECT_EQ(a->size, 256u);
  for (int frame = 1; frame <= 3; ++frame) {
    xk_DynamicVB_AgeAll();
    if (frame < 3) continue;
    EXPECT_EQ(acquire(), a);
    EXPECT_EQ(acquire(), b);
  }
  EXPECT_EQ(xk_DynamicVB_RecordCount(), 2u);
}

// A buffer nobody took for 600 frames goes back to the device; one in use stays. Without it
// the pool keeps every buffer a peak ever made.
TEST_F(VertexBuffers, BuffersNobodyTakesAreReleasedAfterSixHundredFrames) {
  int32_t first;
  xkDynamicVB* a = xk_DynamicVB_Acquire(0x4, 8, &first);
  xk_DynamicVB_Unlock(a);
  xk_DynamicVB_Unlock(xk_DynamicVB_Acquire(0x4, 8, &first));
  xk_DynamicVB_Unlock(xk_DynamicVB_Acquire(0x4, 100, &first));
  for (int i = 0; i < 3; ++i) xk_DynamicVB_AgeAll();
  EXPECT_EQ(xk_DynamicVB_Acquire(0x4, 8, &first), a);
  xk_DynamicVB_Unlock(a);
  // a was taken again after three frames, so it will have been idle for 600 and the other two for
  // 603. Just those two pass the limit.
  for (int i = 0; i < 600; ++i) xk_DynamicVB_AgeAll();
  EXPECT_EQ(xk_DynamicVB_RecordCount(), 1u);
  // Taken again before it too passes the limit (a few frames more and it would go as well).
  xkDynamicVB* again = xk_DynamicVB_Acquire(0x4, 8, &first);
  xk_DynamicVB_Unlock(again);
  EXPECT_EQ(again, a) << "the one left is still handed out";
  xk_DynamicVB_AgeAll();
  EXPECT_EQ(xk_DynamicVB_RecordCount(), 1u);
}

TEST_F(VertexBuffers, ALargerRequestNeverTakesASmallerBuffer) {
  int32_t first;
  xkDynamicVB* small = xk_DynamicVB_Acquire(0x4, 8, &first);
  xk_DynamicVB_Unlock(small);
  // Ageing makes the small buffer available, so its 256 bytes, too few for 300, are the one reason
  // to pass it over.
  for (int i = 0; i < 3; ++i) xk_DynamicVB_AgeAll();
  xkDynamicVB* big = xk_DynamicVB_Acquire(0x4, 25, &first);  // 300 bytes
  xk_DynamicVB_Unlock(big);
  EXPECT_NE(big, small);
  EXPECT_EQ(big->size, 512u);
  // A second small request after the reset of the pool creates a buffer again.
  ASSERT_EQ(xk_Display_Reset(), kGpuOk);
  EXPECT_EQ(xk_DynamicVB_RecordCount(), 0u);
  const size_t mark = CallMark();
  xk_DynamicVB_Unlock(xk_DynamicVB_Acquire(0x4, 8, &first));
  EXPECT_EQ(CountSince(mark, "CreateVertexBuffer 256"), 1);
}

TEST_F(VertexBuffers, DrawsNoMoreThanTheRecordHolds) {
  int32_t first;
  xkDynamicVB* r = xk_DynamicVB_Acquire(0x2801, 6, &first);
  xk_DynamicVB_Unlock(r);
  GpuProgram vertex, pixel;
  std::string errors;
  ASSERT_EQ(xk_Render_Device()->CreateVertexProgram("stand-in", &vertex, &errors), kGpuOk);
  ASSERT_EQ(xk_Render_Device()->CreatePixelProgram("stand-in", &pixel, &errors), kGpuOk);
  xk_SetVertexShaderCached(vertex);
  // A handler that does nothing keeps an assert in the overlong draw from stopping the test; the
  // previous one is restored before the check.
  const AssertHandler previous = xk_SetAssertHandler([](const char*, const char*, int) {});
  const size_t mark = CallMark();
  // Five triangles need 15 vertices, but the record was acquired for 6, and that request is the
  // limit.
  xk_DynamicVB_Draw(r, GpuPrimitive::TriangleList, 5, pixel);
  xk_SetAssertHandler(previous);
  EXPECT_EQ(CountSince(mark, "Draw 4 6 "), 1);  // two triangles, not five
}

TEST_F(VertexBuffers, StaticBufferCapacityDefaultsTo16KB) {
  xkVertexBuffer* vb = xk_VertexBuffer_Create(0, 0x2801);
  ASSERT_NE(vb, nullptr);
  // Capacity 0 asks for the default, counted in whole vertices: 16384 / 24 = 682, remainder
  // dropped.
  EXPECT_EQ(vb->capacity, 682);
  EXPECT_EQ(vb->fvf, xk_VertexFormat_ToFVF(0x2801));
  xk_RenderLock_ReleaseResource(vb);
}

}  // namespace
}  // namespace XK::Test
