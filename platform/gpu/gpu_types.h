// Value types of the GPU layer: formats, states, declarations, handles.
//
// The numeric values of formats, render states, sampler states and the other enumerations
// are the ones the engine's state caches index by and its data files carry, so they are
// kept fixed; the engine may store them as plain 32-bit words.
#pragma once

#include <cstdint>
#include <type_traits>

namespace XK {

// Error codes of the GPU layer (0 is success).
enum GpuResult : int {
  kGpuOk = 0,
  kGpuErrorInvalidCall = 1,    // bad argument, unknown handle, wrong state (a lock of a locked level)
  kGpuErrorUnsupported = 2,    // format or feature the device does not offer
  kGpuErrorOutOfMemory = 3,
  kGpuErrorNoDevice = 4,       // no context could be created (no display, no driver)
  kGpuErrorCompile = 5,        // a program failed to compile or link; text in the error string
  kGpuErrorIo = 7,             // a file could not be written or read
  kGpuErrorDeviceLost = 8,     // the device is lost and cannot be reset yet
  kGpuErrorDeviceNotReset = 9, // the device is lost and can be reset now
};

// Pixel formats. Values are the engine's stored format codes; four-character codes are
// built from their letters in memory order.
constexpr uint32_t xk_Gpu_FourCC(char a, char b, char c, char d) {
  return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}

enum class GpuFormat : uint32_t {
  Unknown = 0,
  R8G8B8 = 20,
  A8R8G8B8 = 21,
  X8R8G8B8 = 22,
  R5G6B5 = 23,
  X1R5G5B5 = 24,
  A1R5G5B5 = 25,
  A4R4G4B4 = 26,
  R3G3B2 = 27,
  A8 = 28,
  A8R3G3B2 = 29,
  X4R4G4B4 = 30,
  A2B10G10R10 = 31,
  G16R16 = 34,
  A16B16G16R16 = 36,
  A8P8 = 40,
  P8 = 41,
  L8 = 50,
  A8L8 = 51,
  A4L4 = 52,
  V8U8 = 60,
  L6V5U5 = 61,
  X8L8V8U8 = 62,
  Q8W8V8U8 = 63,
  V16U16 = 64,
  A2W10V10U10 = 67,
  D16Lockable = 70,
  D32 = 71,
  D15S1 = 73,
  D24S8 = 75,
  D24X8 = 77,
  D24X4S4 = 79,
  D16 = 80,
  D32FLockable = 82,
  Index16 = 101,
  Index32 = 102,
  R16F = 111,
  G16R16F = 112,
  A16B16G16R16F = 113,
  R32F = 114,
  G32R32F = 115,
  A32B32G32R32F = 116,
  DXT1 = xk_Gpu_FourCC('D', 'X', 'T', '1'),
  DXT2 = xk_Gpu_FourCC('D', 'X', 'T', '2'),
  DXT3 = xk_Gpu_FourCC('D', 'X', 'T', '3'),
  DXT4 = xk_Gpu_FourCC('D', 'X', 'T', '4'),
  DXT5 = xk_Gpu_FourCC('D', 'X', 'T', '5'),
  YUY2 = xk_Gpu_FourCC('Y', 'U', 'Y', '2'),
  UYVY = xk_Gpu_FourCC('U', 'Y', 'V', 'Y'),
  DF16 = xk_Gpu_FourCC('D', 'F', '1', '6'),
  DF24 = xk_Gpu_FourCC('D', 'F', '2', '4'),
  Null = xk_Gpu_FourCC('N', 'U', 'L', 'L'),  // a colour target that stores nothing
};

// What a resource is created for; several may be combined.
enum GpuUsage : uint32_t {
  kGpuUsageRenderTarget = 0x1,
  kGpuUsageDepthStencil = 0x2,
  kGpuUsageWriteOnly = 0x8,
  kGpuUsageDynamic = 0x200,
};

enum class GpuResourceType : uint32_t { Surface = 1, Texture = 3, CubeTexture = 5 };

enum GpuLockFlags : uint32_t {
  kGpuLockReadOnly = 0x10,
  kGpuLockDiscard = 0x2000,
  kGpuLockNoOverwrite = 0x1000,
};

enum GpuClearFlags : uint32_t { kGpuClearTarget = 0x1, kGpuClearDepth = 0x2, kGpuClearStencil = 0x4 };

enum class GpuPrimitive : uint32_t { PointList = 1, LineList = 2, LineStrip = 3, TriangleList = 4, TriangleStrip = 5, TriangleFan = 6 };

enum class GpuCubeFace : uint32_t { PositiveX = 0, NegativeX, PositiveY, NegativeY, PositiveZ, NegativeZ };

// Render states the device honours, by the engine's state numbers.
enum class GpuRenderState : uint32_t {
  ZEnable = 7,
  FillMode = 8,
  ZWriteEnable = 14,
  AlphaTestEnable = 15,
  SrcBlend = 19,
  DestBlend = 20,
  CullMode = 22,
  ZFunc = 23,
  AlphaRef = 24,
  AlphaFunc = 25,
  AlphaBlendEnable = 27,
  StencilEnable = 52,
  StencilFail = 53,
  StencilZFail = 54,
  StencilPass = 55,
  StencilFunc = 56,
  StencilRef = 57,
  StencilMask = 58,
  StencilWriteMask = 59,
  PointSize = 154,
  PointSpriteEnable = 156,
  MultisampleAntialias = 161,
  ColorWriteEnable = 168,
  BlendOp = 171,
  ScissorTestEnable = 174,
  SlopeScaleDepthBias = 175,
  TwoSidedStencilMode = 185,
  CcwStencilFail = 186,
  CcwStencilZFail = 187,
  CcwStencilPass = 188,
  CcwStencilFunc = 189,
  ColorWriteEnable1 = 190,
  ColorWriteEnable2 = 191,
  ColorWriteEnable3 = 192,
  BlendFactor = 193,
  DepthBias = 195,
  SeparateAlphaBlendEnable = 206,
  SrcBlendAlpha = 207,
  DestBlendAlpha = 208,
  BlendOpAlpha = 209,
};
constexpr uint32_t kGpuRenderStateCount = 220;

enum class GpuCompare : uint32_t { Never = 1, Less, Equal, LessEqual, Greater, NotEqual, GreaterEqual, Always };
enum class GpuBlend : uint32_t {
  Zero = 1, One, SrcColor, InvSrcColor, SrcAlpha, InvSrcAlpha, DestAlpha, InvDestAlpha, DestColor, InvDestColor,
  SrcAlphaSat, BlendFactor = 14, InvBlendFactor = 15,
};
enum class GpuBlendOp : uint32_t { Add = 1, Subtract, RevSubtract, Min, Max };
enum class GpuStencilOp : uint32_t { Keep = 1, Zero, Replace, IncrSat, DecrSat, Invert, Incr, Decr };
// Cull modes name the winding that is removed, as seen on the screen with y pointing down.
enum class GpuCull : uint32_t { None = 1, Clockwise = 2, CounterClockwise = 3 };
enum class GpuFill : uint32_t { Point = 1, Wireframe = 2, Solid = 3 };

enum class GpuSamplerState : uint32_t {
  AddressU = 1, AddressV, AddressW, BorderColor, MagFilter, MinFilter, MipFilter, MipMapLodBias, MaxMipLevel, MaxAnisotropy,
};
constexpr uint32_t kGpuSamplerStateCount = 14;
constexpr uint32_t kGpuSamplerCount = 16;
enum class GpuAddress : uint32_t { Wrap = 1, Mirror, Clamp, Border, MirrorOnce };
enum class GpuFilter : uint32_t { None = 0, Point, Linear, Anisotropic };

// Constant register files: float4 registers per stage.
constexpr uint32_t kGpuVertexConstantCount = 256;
// The largest texture or surface side the layer makes (the devices' caps say so too).
constexpr uint32_t kGpuMaxTextureSide = 8192;
constexpr uint32_t kGpuPixelConstantCount = 224;

// Vertex declarations.
enum class GpuDeclType : uint8_t {
  Float1 = 0, Float2, Float3, Float4, Color /* 4 bytes B, G, R, A, normalised */, UByte4, Short2, Short4, UByte4N,
  Unused = 17,
};
enum class GpuDeclUsage : uint8_t {
  Position = 0, BlendWeight, BlendIndices, Normal, PSize, TexCoord, Tangent, Binormal, TessFactor, PositionT, Color, Fog, Depth, Sample,
};
struct GpuVertexElement {
  uint16_t stream;  // 0xFF ends a list
  uint16_t offset;
  GpuDeclType type;
  uint8_t method;
  GpuDeclUsage usage;
  uint8_t usageIndex;
};
static_assert(std::is_trivially_copyable_v<GpuVertexElement>);
constexpr GpuVertexElement kGpuDeclEnd{0xFF, 0, GpuDeclType::Unused, 0, GpuDeclUsage::Position, 0};

// Handles. 0 is none; a destroyed handle is never reused while the device lives.
struct GpuBuffer { uint32_t id = 0; };
struct GpuTexture { uint32_t id = 0; };
struct GpuSurface { uint32_t id = 0; };
struct GpuDeclaration { uint32_t id = 0; };
struct GpuProgram { uint32_t id = 0; };
template <class H> constexpr bool operator==(H a, H b) requires requires { a.id; } { return a.id == b.id; }

struct GpuRect { int32_t left, top, right, bottom; };
// Multisampling of a surface: type is the sample count (0: none, 1 is not a count), quality the
// level the adapter offers for it (CheckDeviceMultiSampleType).
struct GpuMultisample { uint32_t type = 0, quality = 0; };
struct GpuViewport { uint32_t x, y, width, height; float minZ, maxZ; };

struct GpuDisplayMode { uint32_t width, height, refreshRate; GpuFormat format; };

struct GpuAdapterIdentifier {
  char description[128];
  uint32_t vendorId, deviceId, subSysId, revision;
};

// What the device can do, in the terms the engine asks about.
struct GpuCaps {
  uint32_t vertexShaderVersion;   // major << 8 | minor
  uint32_t pixelShaderVersion;
  uint32_t maxVertexShaderConstants;
  uint32_t maxTextureWidth, maxTextureHeight;
  uint32_t maxSimultaneousTextures;
  bool textureNonPow2;            // false: textures must have power-of-two sizes
  bool textureAlphaPalette;
  bool addressBorder;
  float maxPointSize;
};

// A locked region: rows are pitch bytes apart; for block formats a row is a row of blocks.
struct GpuLockedRect {
  int32_t pitch;
  void* bits;
};

struct GpuPresentParameters {
  uint32_t backBufferWidth, backBufferHeight;
  GpuFormat backBufferFormat;
  uint32_t backBufferCount;
  uint32_t multiSampleType, multiSampleQuality;
  bool windowed;
  bool autoDepthStencil;
  GpuFormat autoDepthStencilFormat;
  bool lockableBackBuffer;
  uint32_t fullScreenRefreshRate;
  bool waitForVerticalRetrace;
  void* deviceWindow;  // the OS layer's window to draw into (SDL_Window*); null: the device opens its own
};

}  // namespace XK
