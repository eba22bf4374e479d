#include "engine/materials/shaders/shader_compile.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/foundation/core/hash.h"
#include "engine/foundation/data/data_path.h"
#include "engine/foundation/files/file_io.h"
#include "engine/foundation/files/file_search.h"
#include "engine/foundation/files/path.h"
#include "engine/foundation/files/user_dir.h"
#include "engine/foundation/log/log.h"
#include "engine/materials/shaders/shader_device.h"
#include "engine/materials/shaders/shader_profile.h"
#include "platform/gpu/gpu.h"
#include "platform/gpu/shader/shader_cache.h"
#include "platform/os/user_file_write.h"

namespace XK {
namespace {

// One per stage: the programs of this run by hash. A stored none means the text failed before.
// precompiledLoaded: the shipped programs were read for this device.
struct ProgramCache {
  std::map<uint64_t, GpuProgram> programs;
  bool precompiledLoaded = false;
};

ProgramCache g_vertex, g_pixel;
ShaderCompileCounters g_counters;
bool g_allowPixelCompilation = true;
std::string g_diskFolder;
bool g_diskFolderChosen = false;
std::unique_ptr<GpuShaderCache> g_disk;  // null: no disk cache
std::string g_subject;                    // what is being compiled, for the log
std::set<std::pair<GpuStage, uint64_t>> g_failuresLogged;  // failures in the log already

const GpuShaderCache* DiskCache() {
  if (!g_diskFolderChosen) xk_Shader_SetDiskCacheFolder(xk_UserDir_File("shader_cache"));
  return g_disk.get();
}

uint64_t TextHash(std::string_view text) { return xk_Hash_String64(std::string(text).c_str()); }

// Counts a failed text and logs the compiler's message, once per text: vertex failures are not
// cached, so the same text may fail on every draw that asks for it.
void LogFailure(GpuStage stage, uint64_t hash, const std::string& errors) {
  ++g_counters.failures;
  if (!g_failuresLogged.insert({stage, hash}).second) return;
  xk_Log_Printf("SHADERS: the %s program of [%s] does not compile: %s", stage == GpuStage::Vertex ? "vertex" : "pixel",
                g_subject.empty() ? "engine" : g_subject.c_str(), errors.empty() ? "(no message)" : errors.c_str());
}

// Translates (or reads from the disk cache, keyed by the text's own hash so that a changed text
// never meets an old translation) and makes the device program.
GpuProgram Compile(GpuStage stage, std::string_view text) {
  IGpuDevice* device = xk_Shaders_Device();
  if (!device) return {};
  const bool vertex = stage == GpuStage::Vertex;
  const uint64_t hash = TextHash(text);
  const GpuShaderCache* disk = DiskCache();
  std::string glsl, errors;
  if (disk && disk->Load(stage, hash, &glsl)) {
    ++g_counters.diskLoads;
  } else {
    ++g_counters.translations;
    const char* profile = vertex ? xk_Shader_GetVertexProfileName() : xk_Shader_GetPixelProfileName();
    if (xk_Shader_TranslateHlsl(text, vertex ? "vsmain" : "ps_main", profile, &glsl, &errors) != kGpuOk) {
      LogFailure(stage, hash, errors);
      return {};
    }
    if (disk) disk->Store(stage, hash, glsl);
  }
  GpuProgram program;
  const int result = vertex ? device->CreateVertexProgram(glsl, &program, &errors)
                            : device->CreatePixelProgram(glsl, &program, &errors);
  if (result != kGpuOk) {
    LogFailure(stage, hash, errors);
    return {};
  }
  ++g_counters.programsCreated;
  return program;
}

bool Find(const ProgramCache& cache, uint64_t hash, GpuProgram* program) {
  const auto it = cache.programs.find(hash);
  if (it == cache.programs.end()) return false;
  *program = it->second;
  return true;
}

void Release(ProgramCache* cache) {
  if (IGpuDevice* device = xk_Shaders_Device())
    for (const auto& [hash, program] : cache->programs)
      if (program.id) device->ReleaseProgram(program);
  cache->programs.clear();
  cache->precompiledLoaded = false;
}

// Stores a program under a hash, releasing the one it replaces.
void Store(ProgramCache* cache, uint64_t hash, GpuProgram program) {
  GpuProgram& slot = cache->programs[hash];
  if (slot.id && slot.id != program.id)
    if (IGpuDevice* device = xk_Shaders_Device()) device->ReleaseProgram(slot);
  slot = program;
}

// One shipped program file (GLSL as the translator writes it); a file that does not read or
// build is logged and skipped, so one damaged file costs only its own program.
void LoadPrecompiledFile(ProgramCache* cache, GpuStage stage, const std::string& folder, const char* name) {
  const std::string path = folder + name;
  int length = 0;
  uint8_t* data = xk_File_LoadWhole(path.c_str(), &length);
  if (!data) {
    xk_Log_Printf("SHADERS: [%s] cannot be read", path.c_str());
    return;
  }
  const std::string code(reinterpret_cast<const char*>(data), size_t(length));
  xk_File_FreeWhole(data);
  IGpuDevice* device = xk_Shaders_Device();
  GpuProgram program;
  std::string errors;
  const int result = stage == GpuStage::Vertex ? device->CreateVertexProgram(code, &program, &errors)
                                               : device->CreatePixelProgram(code, &program, &errors);
  if (result != kGpuOk) {
    xk_Log_Printf("SHADERS: [%s] does not build: %s", path.c_str(), errors.c_str());
    return;
  }
  Store(cache, xk_ShaderCache_HashFromFileName(name), program);
}

// The shipped programs of a stage, "<data path>\VertexShaders\PC\<profile>\vs*.sha" (pixel:
// "PixelShaders" and "ps*.sha") in every data path, once per device.
void LoadPrecompiled(ProgramCache* cache, GpuStage stage) {
  ApplicationInfo* info = xk_DataPath_GetInstance();
  if (cache->precompiledLoaded || !info || !xk_Shaders_Device()) return;
  cache->precompiledLoaded = true;
  const bool vertex = stage == GpuStage::Vertex;
  const std::string profile = vertex ? xk_Shader_GetVertexProfileName() : xk_Shader_GetPixelProfileName();
  std::string path;
  for (bool more = xk_DataPath_FirstDataPath(info, path); more; more = xk_DataPath_NextDataPath(info, path)) {
    xk_Path_AddSeparator(path);
    const std::string folder = path + (vertex ? "VertexShaders\\PC\\" : "PixelShaders\\PC\\") + profile + "\\";
    if (xk_File_FindFirst(folder.c_str(), vertex ? "vs*.sha" : "ps*.sha") != 0) continue;
    // The names are copied first: loading a file may itself search.
    std::vector<std::string> names;
    while (const char* name = xk_File_FindNextFile()) names.emplace_back(name);
    xk_File_FindClose(folder.c_str());
    for (const std::string& name : names) LoadPrecompiledFile(cache, stage, folder, name.c_str());
  }
}

}  // namespace

ShaderCompileCounters& xk_Shader_CompileCounters() { return g_counters; }

ShaderCompileSubject::ShaderCompileSubject(std::string subject) : m_previous(std::move(g_subject)) {
  g_subject = std::move(subject);
}

ShaderCompileSubject::~ShaderCompileSubject() { g_subject = std::move(m_previous); }

void xk_Shader_SetDiskCacheFolder(std::string folder) {
  g_diskFolder = std::move(folder);
  g_diskFolderChosen = true;
  if (!g_diskFolder.empty()) xk_Os_RemoveStaleTemporaries(g_diskFolder, GpuShaderCache::IsCacheFileName);  // left by killed runs
  g_disk = g_diskFolder.empty() ? nullptr : std::make_unique<GpuShaderCache>(g_diskFolder);
}

const std::string& xk_Shader_DiskCacheFolder() {
  DiskCache();
  return g_diskFolder;
}

GpuProgram xk_CompileVertexShader(std::string_view text) { return Compile(GpuStage::Vertex, text); }

GpuProgram xk_VertexShader_CompileCached(std::string_view text) {
  const uint64_t hash = TextHash(text);
  GpuProgram program;
  if (xk_VertexShaderCache_Find(hash, &program)) return program;
  program = xk_CompileVertexShader(text);
  if (program.id) xk_VertexShaderCache_Insert(hash, program);
  return program;
}

GpuProgram xk_PixelShader_FindOrCompile(std::string_view text, uint32_t hashLow, uint32_t hashHigh) {
  uint64_t hash = uint64_t(hashHigh) << 32 | hashLow;
  if (hash == 0) hash = TextHash(text);
  GpuProgram program;
  if (xk_PixelShaderCache_Find(hash, &program)) return program;
  if (!g_allowPixelCompilation) return {};
  program = Compile(GpuStage::Pixel, text);
  g_pixel.programs[hash] = program;
  return program;
}

void xk_PixelShader_AllowCompilation(bool allow) { g_allowPixelCompilation = allow; }

bool xk_VertexShaderCache_Find(uint64_t hash, GpuProgram* program) { return Find(g_vertex, hash, program); }
bool xk_PixelShaderCache_Find(uint64_t hash, GpuProgram* program) { return Find(g_pixel, hash, program); }
void xk_VertexShaderCache_Insert(uint64_t hash, GpuProgram program) { g_vertex.programs[hash] = program; }
void xk_VertexShaderCache_Load() { LoadPrecompiled(&g_vertex, GpuStage::Vertex); }
void xk_PixelShaderCache_Load() { LoadPrecompiled(&g_pixel, GpuStage::Pixel); }

uint64_t xk_ShaderCache_HashFromFileName(std::string_view name) {
  uint64_t hash = 0;
  for (size_t i = 2; i < name.size(); ++i) {
    const char c = name[i];
    const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (digit < 0) break;
    hash = hash << 4 | uint64_t(digit);
  }
  return hash;
}

void xk_ShaderCaches_Release() {
  Release(&g_vertex);
  Release(&g_pixel);
}

}  // namespace XK
