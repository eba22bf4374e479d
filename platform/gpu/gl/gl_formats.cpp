/*
 * Turns an engine pixel format into the record the device needs to create, upload and sample a
 * texture. The switch in xk_Gl_Format picks one row per format and builds it with one of three
 * helpers: channels read as stored, channels rerouted by a swizzle, or block-compressed data.
 * Nothing here calls OpenGL or keeps state.
 */
#include "platform/gpu/gl/gl_formats_local.h"

namespace XK {
namespace {

constexpr GLint kRgba[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};

GlFormat Plain(GLenum internalFormat, GLenum format, GLenum type) {
  return {internalFormat, format, type, {kRgba[0], kRgba[1], kRgba[2], kRgba[3]}, false};
}

GlFormat Swizzled(GLenum internalFormat, GLenum format, GLenum type, GLint r, GLint g, GLint b, GLint a) {
  return {internalFormat, format, type, {r, g, b, a}, false};
}

// Format and type stay 0 because compressed uploads name only the internal format and a byte size.
GlFormat Compressed(GLenum internalFormat) { return {internalFormat, 0, 0, {kRgba[0], kRgba[1], kRgba[2], kRgba[3]}, true}; }

constexpr GLenum kDxt1 = 0x83F1;  // RGBA S3TC DXT1
constexpr GLenum kDxt3 = 0x83F2;
constexpr GLenum kDxt5 = 0x83F3;

}  // namespace

GlFormat xk_Gl_Format(GpuFormat f) {
  switch (f) {
    // 32-bit words A R G B in little-endian memory are the bytes B G R A.
    case GpuFormat::A8R8G8B8: return Plain(GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV);
    // The unused top byte is uploaded with the rest, but GL_ONE in the alpha slot keeps it from
    // reaching the shader.
    case GpuFormat::X8R8G8B8: return Swizzled(GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, GL_RED, GL_GREEN, GL_BLUE, GL_ONE);
    case GpuFormat::R5G6B5: return Plain(GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5);
    case GpuFormat::X1R5G5B5: return Swizzled(GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, GL_RED, GL_GREEN, GL_BLUE, GL_ONE);
    case GpuFormat::A1R5G5B5: return Plain(GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV);
    case GpuFormat::A4R4G4B4: return Plain(GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV);
    // The single byte is stored as red and read back as alpha: 0x80 samples as (0, 0, 0, 0.502).
    case GpuFormat::A8: return Swizzled(GL_R8, GL_RED, GL_UNSIGNED_BYTE, GL_ZERO, GL_ZERO, GL_ZERO, GL_RED);
    case GpuFormat::L8: return Swizzled(GL_R8, GL_RED, GL_UNSIGNED_BYTE, GL_RED, GL_RED, GL_RED, GL_ONE);
    // Luminance is the first byte and alpha the second, so bytes FF 40 sample as (1, 1, 1, 0.251).
    case GpuFormat::A8L8: return Swizzled(GL_RG8, GL_RG, GL_UNSIGNED_BYTE, GL_RED, GL_RED, GL_RED, GL_GREEN);
    // Absent channels read as one here, where OpenGL's default would give zero for green and blue.
    case GpuFormat::R32F: return Swizzled(GL_R32F, GL_RED, GL_FLOAT, GL_RED, GL_ONE, GL_ONE, GL_ONE);
    case GpuFormat::G32R32F: return Swizzled(GL_RG32F, GL_RG, GL_FLOAT, GL_RED, GL_GREEN, GL_ONE, GL_ONE);
    case GpuFormat::A32B32G32R32F: return Plain(GL_RGBA32F, GL_RGBA, GL_FLOAT);
    case GpuFormat::DXT1: return Compressed(kDxt1);
    case GpuFormat::DXT3: return Compressed(kDxt3);
    case GpuFormat::DXT5: return Compressed(kDxt5);
    case GpuFormat::D16: return Plain(GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT);
    case GpuFormat::D24X8: return Plain(GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT);
    case GpuFormat::D32: return Plain(GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT);
    case GpuFormat::D24S8: return Plain(GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8);
    // An unlisted format yields internalFormat 0, so callers must test that before creating
    // storage.
    default: return {};
  }
}

}  // namespace XK
