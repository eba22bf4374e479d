#include "platform/gpu/shader/shader_cache.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "platform/gpu/gpu_types.h"
#include "platform/os/user_file.h"
#include "platform/os/user_file_write.h"
#include "translator_identity.h"

namespace XK {
namespace {

// The largest translated program the cache reads.
constexpr size_t kMaxCachedProgram = size_t{4} << 20;

// Eight bytes a step (the tail's last few as one word, padded with zeros, after the length):
// each word is multiplied in, and the high half folded back down, since a multiply carries a
// bit only upwards. The words are read in the machine's byte order, so another machine's entries
// (as those of the byte-at-a-time sum before it) fail the check and are made again.
uint64_t Checksum(std::string_view text) {
  constexpr uint64_t kMultiplier = 0x9e3779b97f4a7c15ull;
  uint64_t hash = 0xcbf29ce484222325ull ^ text.size();
  const auto mix = [&hash](uint64_t word) {
    hash = (hash ^ word) * kMultiplier;
    hash ^= hash >> 32;
  };
  size_t at = 0;
  for (; at + 8 <= text.size(); at += 8) {
    uint64_t word;
    std::memcpy(&word, text.data() + at, 8);
    mix(word);
  }
  uint64_t tail = 0;
  if (at < text.size()) std::memcpy(&tail, text.data() + at, text.size() - at);
  mix(tail);
  return hash;
}

// An entry's first line: the translator that made the program, the shader's hash, and the
// program's length and checksum, so that a file another translator made, or one cut short or
// damaged after its first line (an entry is not flushed to the disk), is no entry.
std::string Stamp(uint64_t hash, std::string_view code) {
  char line[128];
  std::snprintf(line, sizeof line, "// xk translated program %s %016" PRIx64 " %zu %016" PRIx64 "\n", kTranslatorIdentity,
                hash, code.size(), Checksum(code));
  return line;
}

}  // namespace

std::string GpuShaderCache::PathOf(GpuStage stage, uint64_t hash) const {
  char name[32];
  std::snprintf(name, sizeof name, "%s%016" PRIx64 ".glsl", stage == GpuStage::Vertex ? "vs" : "ps", hash);
  return (std::filesystem::path(m_folder) / name).string();
}

bool GpuShaderCache::IsCacheFileName(std::string_view name) {
  constexpr std::string_view kEnd = ".glsl";
  constexpr size_t kHashDigits = 16;
  if (name.size() != 2 + kHashDigits + kEnd.size() || !(name.starts_with("vs") || name.starts_with("ps")) || !name.ends_with(kEnd))
    return false;
  const std::string_view hash = name.substr(2, kHashDigits);
  // PathOf's digits: lower-case hexadecimal.
  return std::all_of(hash.begin(), hash.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool GpuShaderCache::Load(GpuStage stage, uint64_t hash, std::string* code) const {
  code->clear();
  // Anything but a regular file of a program's size is no cached program: it is translated again.
  const UserFileRead read = xk_Os_ReadUserFile(PathOf(stage, hash), kMaxCachedProgram);
  if (read.status != UserFileStatus::Read) return false;
  const std::string& all = read.bytes;
  const size_t lineEnd = all.find('\n');
  if (lineEnd == std::string::npos || lineEnd + 1 == all.size()) return false;
  const std::string_view program = std::string_view(all).substr(lineEnd + 1);
  if (std::string_view(all).substr(0, lineEnd + 1) != Stamp(hash, program)) return false;
  *code = program;
  return true;
}

int GpuShaderCache::Store(GpuStage stage, uint64_t hash, std::string_view code) const {
  std::error_code ec;
  std::filesystem::create_directories(m_folder, ec);
  const std::string path = PathOf(stage, hash);
  const std::string text = Stamp(hash, code) + std::string(code);
  // A lost entry is translated again: it is not worth a flush to the disk per program.
  return xk_Os_ReplaceUserFile(path, text.data(), text.size(), nullptr, UserFileSync::Unflushed) ? kGpuOk : kGpuErrorIo;
}

int xk_Shader_TranslateCached(const GpuShaderCache* cache, uint64_t hash, std::string_view hlsl,
                              std::string_view entryPoint, std::string_view profile, std::string* glsl,
                              std::string* errors) {
  errors->clear();
  GpuStage stage;
  if (cache && xk_Shader_StageFromProfile(profile, &stage) && cache->Load(stage, hash, glsl)) return kGpuOk;
  const int result = xk_Shader_TranslateHlsl(hlsl, entryPoint, profile, glsl, errors);
  if (result == kGpuOk && cache) cache->Store(stage, hash, *glsl);  // a failed store only costs a later translation
  return result;
}

}  // namespace XK
