// Translated programs cached on disk, keyed by the engine's 64-bit shader hash, so that a run
// translates each distinct program once and later runs not at all.
//
// One file per program in the cache folder: "vs" or "ps", the hash in 16 hexadecimal digits,
// ".glsl". The first line stamps the translator's identity (a hash of its sources and
// libraries, made by the build), the hash, and the program's length and checksum; a file whose
// stamp does not match is ignored and replaced, so a changed translator starts afresh and an
// entry cut short is made again. Files are written whole (temporary file, then rename), so a
// running reader never meets a half-written program; they are not flushed to the disk, as a
// lost entry costs only its translation.
//
// Thread: any; two threads storing the same program write the same text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/gpu/shader/hlsl_translate.h"

namespace XK {

class GpuShaderCache {
 public:
  // folder is created on the first store when missing.
  explicit GpuShaderCache(std::string folder) : m_folder(std::move(folder)) {}

  // True with the program text in *code when a valid entry exists.
  bool Load(GpuStage stage, uint64_t hash, std::string* code) const;
  // 0, or kGpuErrorIo when the file cannot be written (the cache then stays as it was).
  int Store(GpuStage stage, uint64_t hash, std::string_view code) const;
  std::string PathOf(GpuStage stage, uint64_t hash) const;
  // Whether a file name is one of a cached program (PathOf's form).
  static bool IsCacheFileName(std::string_view name);

 private:
  std::string m_folder;
};

// Translates through the cache: a cached program is returned as it is; otherwise the HLSL is
// translated and, on success, stored. A null cache translates every time. Failures are not
// cached. Returns as xk_Shader_TranslateHlsl.
int xk_Shader_TranslateCached(const GpuShaderCache* cache, uint64_t hash, std::string_view hlsl,
                              std::string_view entryPoint, std::string_view profile, std::string* glsl,
                              std::string* errors);

}  // namespace XK
