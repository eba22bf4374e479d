// The process-wide list of script hosts, through which objects and compiled
// chunks are forgotten in every host when they die. Every operation holds the
// script mutex; the forget operations touch only hosts owned by the calling
// thread or by no thread (script_owner.h): an object bound in a state another
// thread owns must die on that thread.
#pragma once

namespace XK {
class CLua;
class ScriptChunk;
}  // namespace XK

void xk_LuaStates_Register(XK::CLua* host);
void xk_LuaStates_Unregister(XK::CLua* host);
void xk_LuaStates_ForgetObject(const void* object);
void xk_LuaStates_ForgetObjectIfAny(const void* object);
void xk_LuaStates_ForgetChunk(const XK::ScriptChunk* chunk);
void xk_LuaStates_ForgetChunkIfAny(const XK::ScriptChunk* chunk);
