#pragma once
// Compiling engine shaders and the two source-hash caches that make each distinct text compile
// once per run. Every program goes through the HLSL translator; its on-disk cache of translated
// programs, keyed by the same 64-bit hash, is the precompiled cache: a later run reads each
// program from there and translates nothing.
//
// Hashes: vertex programs and the built-in pixel programs are keyed by xk_Hash_String64 of their
// text; generated pixel programs by a hash of their pixel state that the caller gives.
//
// Render lock held.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/gpu/gpu_types.h"

namespace XK {

// What the compilation path did since the last reset (tests, statistics, benchmarks).
struct ShaderCompileCounters {
  uint64_t translations = 0;     // texts run through the translator
  uint64_t diskLoads = 0;        // programs read from the disk cache instead
  uint64_t failures = 0;         // texts that did not translate or build
  uint64_t programsCreated = 0;  // device programs made
};
ShaderCompileCounters& xk_Shader_CompileCounters();

// Names what the programs compiled during its life belong to ("Board_Lit pass 0"); a text that
// fails is logged once with this name and the compiler's message. Scopes nest.
class ShaderCompileSubject {
 public:
  explicit ShaderCompileSubject(std::string subject);
  ~ShaderCompileSubject();
  ShaderCompileSubject(const ShaderCompileSubject&) = delete;
  ShaderCompileSubject& operator=(const ShaderCompileSubject&) = delete;

 private:
  std::string m_previous;
};

// The folder of the disk cache; by default "shader_cache" in the user's directory. An empty
// folder turns the disk cache off.
void xk_Shader_SetDiskCacheFolder(std::string folder);
const std::string& xk_Shader_DiskCacheFolder();

// A vertex program from a text with entry point "vsmain"; none on failure. No source-hash cache.
GpuProgram xk_CompileVertexShader(std::string_view text);
// The vertex program of a text through the source-hash cache. Failures are not recorded, so the
// next request for the same text tries again.
GpuProgram xk_VertexShader_CompileCached(std::string_view text);
// A pixel program (entry point "ps_main") under a hash (0: the hash of the text). A hash seen
// before returns what it gave then, none included, without compiling again.
GpuProgram xk_PixelShader_FindOrCompile(std::string_view text, uint32_t hashLow, uint32_t hashHigh);
// Run-time compilation of pixel programs missing from the caches (on by default).
void xk_PixelShader_AllowCompilation(bool allow);

// Cache look-ups: true with the stored program (possibly none) when the hash is known.
bool xk_VertexShaderCache_Find(uint64_t hash, GpuProgram* program);
bool xk_PixelShaderCache_Find(uint64_t hash, GpuProgram* program);
void xk_VertexShaderCache_Insert(uint64_t hash, GpuProgram program);
// The programs shipped for the current profile, "VertexShaders\PC\<profile>\vs<hash>.sha" (pixel:
// "PixelShaders\PC\<profile>\ps<hash>.sha") under every data path, each a GLSL program stored
// under the hash its name gives; once per device (the caches' release forgets it). A file that
// cannot be read or built is logged and skipped.
void xk_VertexShaderCache_Load();
void xk_PixelShaderCache_Load();

// The hash in a cache file's name: the digits after the two-letter prefix, read as hexadecimal
// up to the first other character ("vs00000000000000ff.glsl" gives 255); 0 without digits.
uint64_t xk_ShaderCache_HashFromFileName(std::string_view name);

// Releases every program of both caches and empties them (the device is going away).
void xk_ShaderCaches_Release();

}  // namespace XK
