// Publishing the game's bound objects in a menu system's root script host,
// through that host's parameter stream (IMenuSystem::GetLuaState): the front
// end registers every type there and moves each object into its global.
// Runs on the thread that runs the menu system's scripts.
#pragma once

#include "engine/script/lua_stack.h"

// Registers type T in the host of the stream.
template <class T>
void RegisterScriptClass(IStack& rootStream)
{
    T::Register(static_cast<XK::CLuaStack&>(rootStream).GetLuaState());
}

// Registers type T and makes the global of that name the object's script
// table (nil for a null object: the network object before it exists).
template <class T>
void SetScriptObject(IStack& rootStream, const char* global, T* object)
{
    RegisterScriptClass<T>(rootStream);
    T::PushOrNil(rootStream, object);
    rootStream.PopToGlobal(global);
}
