// CLubeSoundInterface: the menu sound store as scripts see it, the global "sound"
// ("__UISoundManager"). Sounds are ids or names, plays answer handles (see sound_store.h).
// Owned by the store; main thread only.
#pragma once

#include "engine/script/lua_class.h"

namespace XK {

class CLubeSoundStore;

class CLubeSoundInterface : public CLuaClass<CLubeSoundInterface> {
public:
    static const char* const kLuaTypeName;
    static const LuaMethodRow<CLubeSoundInterface> kLuaMethods[];

    explicit CLubeSoundInterface(CLubeSoundStore* store) : m_store(store) {}
    ~CLubeSoundInterface() override { m_store = nullptr; }

    int LuaLoadSound(IStack& stream);
    int LuaPlay(IStack& stream);
    int LuaPlayPanned(IStack& stream);
    int LuaLoop(IStack& stream);
    int LuaStream(IStack& stream);
    int LuaPlayCentre(IStack& stream);
    int LuaPlayLeft(IStack& stream);
    int LuaPlayRight(IStack& stream);
    int LuaPlayBack(IStack& stream);
    int LuaStop(IStack& stream);
    int LuaPause(IStack& stream);
    int LuaResume(IStack& stream);
    int LuaIsPlaying(IStack& stream);
    int LuaStopAll(IStack& stream);
    int LuaPauseAll(IStack& stream);
    int LuaResumeAll(IStack& stream);
    int LuaDbgReport(IStack& stream);

private:
    // A sound id read from the stream: a number as the id, a string as a name (-1 when unknown).
    int PopSound(IStack& stream);
    // The play rules shared by play, loop and the placed plays.
    int PlayAs(IStack& stream, bool loop, int frontMode, int kind);
    int PopHandle(IStack& stream);

    CLubeSoundStore* m_store;
};

}  // namespace XK
