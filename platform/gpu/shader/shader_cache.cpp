#include "platform/gpu/shader/shader_cache.h"

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <system_error>

#include "platform/gpu/gpu_types.h"
#include "platform/os/user_file.h"
#include "platform/os/user_file_write.h"

namespace XK {
namespace {

// Bump when the translator's output changes, so that old cache files are translated again.
constexpr int kTranslatorVersion = 2;
// The largest translated program the cache reads.
constexpr size_t kMaxCachedProgram = size_t{4} << 20;

std::string Stamp(uint64_t hash) {
  char line[64];
  std::snprintf(line, sizeof line, "// xk translated program %d %016" PRIx64 "\n", kTranslatorVersion, hash);
  return line;
}

}  // namespace

std::string GpuShaderCache::PathOf(GpuStage stage, uint64_t hash) const {
  char name[32];
  std::snprintf(name, sizeof name, "%s%016" PRIx64 ".glsl", stage == GpuStage::Vertex ? "vs" : "ps", hash);
  return (std::filesystem::path(m_folder) / name).string();
}

bool GpuShaderCache::Load(GpuStage stage, uint64_t hash, std::string* code) const {
  code->clear();
  // Anything but a regular file of a program's size is no cached program: it is translated again.
  const UserFileRead read = xk_Os_ReadUserFile(PathOf(stage, hash), kMaxCachedProgram);
  if (read.status != UserFileStatus::Read) return false;
  const std::string& all = read.bytes;
  const std::string stamp = Stamp(hash);
  if (all.compare(0, stamp.size(), stamp) != 0 || all.size() == stamp.size()) return false;
  *code = all.substr(stamp.size());
  return true;
}

int GpuShaderCache::Store(GpuStage stage, uint64_t hash, std::string_view code) const {
  std::error_code ec;
  std::filesystem::create_directories(m_folder, ec);
  const std::string path = PathOf(stage, hash);
  const std::string text = Stamp(hash) + std::string(code);
  return xk_Os_ReplaceUserFile(path, text.data(), text.size()) ? kGpuOk : kGpuErrorIo;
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
