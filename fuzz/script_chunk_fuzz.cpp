// Script chunks: the input compiled as source and dumped to the engine's precompiled form and
// back, and the input offered as an unchecked precompiled chunk, which must be refused.

#include <cstddef>
#include <cstdint>
#include "engine/script/lua_host.h"
#include "engine/script/script_chunk.h"

#include <lua5.1/lua.hpp>

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static XK::CLua host;
  lua_State* L = host.GetState().GetLuaState();
  const std::string text(reinterpret_cast<const char*>(data), size);

  XK::ScriptChunk source("fuzz", text.c_str(), nullptr);
  if (host.LoadBuffer(source) == 0 && source.Load(L) == 0) {
    // Compiled here, so trusted: the dump loads back as a function.
    XK::ScriptChunk again("fuzz", source.GetData(), source.GetSize(), nullptr, XK::ChunkOrigin::Verified);
    again.Load(L);
    again.Release();
  }
  source.Release();

  XK::ScriptChunk foreign("fuzz", data, size, nullptr, XK::ChunkOrigin::Untrusted);
  if (size >= XK::kChunkHeaderSize && foreign.Load(L) == 0 && xk_Lua_HasEngineHeader(data, size)) __builtin_trap();
  foreign.Release();
  lua_settop(L, 0);
  return 0;
}
