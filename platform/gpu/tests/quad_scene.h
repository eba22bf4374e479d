// The scene the OpenGL device tests draw: rectangles in pixel coordinates through an
// engine-style vertex program, coloured or textured, and the 256 x 256 texture with its CPU
// reference.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gpu/gpu.h"

namespace XK::Test {

struct QuadVertex {
  float x, y, z, w;
  float u, v;
  uint32_t argb;
};

inline constexpr uint32_t kQuadTextureSize = 256;

class QuadScene {
 public:
  // Builds the programs, the declaration and a dynamic vertex buffer. Fails the test on error.
  void Create(IGpuDevice* device);
  // Loads the pixel-to-clip projection of a width x height target (constants are lost on reset).
  void SetTargetSize(uint32_t width, uint32_t height);
  // Draws triangles given in pixel coordinates (the engine's: pixel centres on integers), through
  // the scene's vertex program unless another is given.
  int Draw(const std::vector<QuadVertex>& vertices, GpuProgram pixel, GpuProgram vertexProgram = {});
  // Builds and translates a program; fails the test on error.
  GpuProgram Program(const char* source, const char* profile);

  // A rectangle covering pixels x0..x1-1, y0..y1-1, as two clockwise triangles on the screen
  // (y down), with texture coordinates 0 to 1 across it.
  static std::vector<QuadVertex> Rect(float x0, float y0, float x1, float y1, float z, uint32_t argb);

  GpuProgram vertex, colour, textured;

 private:
  IGpuDevice* m_device = nullptr;
  GpuDeclaration m_declaration;
  GpuBuffer m_vertices;
};

// The 256 x 256 A8R8G8B8 gradient, uploaded through a lock of level 0. Fails the test on error.
GpuTexture CreateQuadTexture(IGpuDevice* device);

// What the texture drawn over a size x size target with bilinear filtering looks like.
std::vector<uint32_t> QuadReference(uint32_t size);

// The largest difference of one channel between two A8R8G8B8 images of count pixels.
int WorstChannelDifference(const uint8_t* argb, const uint32_t* reference, size_t count);

}  // namespace XK::Test
