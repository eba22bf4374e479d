/*
 * Translates script calls into calls on the menu sound store. Each method pops its arguments from
 * the stream in the order the script passed them, forwards them to m_store and pushes the answer;
 * its return value is the number of results pushed. Most plays go through PlayAs, which also
 * settles missing and nil sounds. The object keeps no sound state of its own, only a pointer to
 * the store, which must be valid during each call.
 */
#include "engine/menu/sound/sound_interface.h"

#include "engine/menu/sound/sound_store.h"
#include "engine/sound/sound_types.h"

namespace XK {

const char* const CLubeSoundInterface::kLuaTypeName = "__UISoundManager";

// Maps script names to methods; the row of nulls marks the end.
const LuaMethodRow<CLubeSoundInterface> CLubeSoundInterface::kLuaMethods[] = {
    {"load_sound", &CLubeSoundInterface::LuaLoadSound},
    {"play", &CLubeSoundInterface::LuaPlay},
    {"play_panned", &CLubeSoundInterface::LuaPlayPanned},
    {"loop", &CLubeSoundInterface::LuaLoop},
    {"stream", &CLubeSoundInterface::LuaStream},
    {"play_centre", &CLubeSoundInterface::LuaPlayCentre},
    {"play_left", &CLubeSoundInterface::LuaPlayLeft},
    {"play_right", &CLubeSoundInterface::LuaPlayRight},
    {"play_back", &CLubeSoundInterface::LuaPlayBack},
    {"stop", &CLubeSoundInterface::LuaStop},
    {"pause", &CLubeSoundInterface::LuaPause},
    {"resume", &CLubeSoundInterface::LuaResume},
    {"is_playing", &CLubeSoundInterface::LuaIsPlaying},
    {"stop_all", &CLubeSoundInterface::LuaStopAll},
    {"pause_all", &CLubeSoundInterface::LuaPauseAll},
    {"resume_all", &CLubeSoundInterface::LuaResumeAll},
    {"dbg_report", &CLubeSoundInterface::LuaDbgReport},
    {nullptr, nullptr},
};

// Takes one argument off the stream, so what follows the sound, such as the pan values, is next to
// be read. An integer is passed on as the id without a lookup; anything else is looked up by name.
int CLubeSoundInterface::PopSound(IStack& stream)
{
    if (stream.IsS32(1)) {
        std::int32_t id = -1;
        stream.PopS32(id);
        return id;
    }
    const char* name = nullptr;
    stream.PopCString(name);
    return m_store->FindByName(name);
}

int CLubeSoundInterface::PopHandle(IStack& stream)
{
    // Starts at -1 so that the variable has a defined value before the pop.
    std::int32_t handle = -1;
    stream.PopS32(handle);
    return handle;
}

// Has three outcomes: no argument answers false, nil answers true without playing, and a sound
// answers the store's result from PlayKind as a number. Scripts can therefore get either a boolean
// or a number.
int CLubeSoundInterface::PlayAs(IStack& stream, bool loop, int frontMode, int kind)
{
    // The size is tested first so that position 1 is only examined when an argument exists.
    if (stream.Size() == 0) {
        stream.PushBool(false);
        return 1;
    }
    if (stream.IsNil(1)) {
        // The nil is removed before the answer is pushed, leaving the answer alone on the stream.
        stream.DropBottom(1);
        stream.PushBool(true);
        return 1;
    }
    const int id = PopSound(stream);
    stream.PushS32(m_store->PlayKind(id, loop, frontMode, kind));
    return 1;
}

int CLubeSoundInterface::LuaLoadSound(IStack& stream)
{
    const char* path = nullptr;
    const char* name = nullptr;
    stream.PopCString(path);
    // The name is optional and stays null when only a path is given. Scripts pass the path first,
    // while the store takes the name first.
    if (stream.Size() > 0)
        stream.PopCString(name);
    stream.PushS32(m_store->Load(name, path));
    return 1;
}

int CLubeSoundInterface::LuaPlay(IStack& stream) { return PlayAs(stream, false, 0, CLubeSoundStore::kCentre); }

// Calls Play directly and not PlayAs, so the special answers for a missing or nil sound do not
// apply here.
int CLubeSoundInterface::LuaPlayPanned(IStack& stream)
{
    const int id = PopSound(stream);
    float panX = 0.0f, panY = 0.0f;
    // The chained pops run left to right, so the script passes x before y.
    stream.PopScalar(panX).PopScalar(panY);
    stream.PushS32(m_store->Play(id, kSoundPanned, 1, panX, panY));
    return 1;
}

// Differs from play only in the loop argument.
int CLubeSoundInterface::LuaLoop(IStack& stream) { return PlayAs(stream, true, 0, CLubeSoundStore::kCentre); }

int CLubeSoundInterface::LuaStream(IStack& stream)
{
    const char* name = nullptr;
    stream.PopCString(name);
    stream.PushBool(false);
    return 1;
}

int CLubeSoundInterface::LuaPlayCentre(IStack& stream) { return PlayAs(stream, false, 0, CLubeSoundStore::kCentre); }

// The left, right and back plays pass front mode 1, where play, loop and the centre play pass 0.
int CLubeSoundInterface::LuaPlayLeft(IStack& stream) { return PlayAs(stream, false, 1, CLubeSoundStore::kLeft); }

int CLubeSoundInterface::LuaPlayRight(IStack& stream) { return PlayAs(stream, false, 1, CLubeSoundStore::kRight); }

int CLubeSoundInterface::LuaPlayBack(IStack& stream) { return PlayAs(stream, false, 1, CLubeSoundStore::kBack); }

// Expects the handle answered by a play, not a sound id or name; pause, resume and is_playing do
// the same.
int CLubeSoundInterface::LuaStop(IStack& stream)
{
    m_store->Stop(PopHandle(stream));
    return 0;
}

int CLubeSoundInterface::LuaPause(IStack& stream)
{
    m_store->Pause(PopHandle(stream));
    return 0;
}

int CLubeSoundInterface::LuaResume(IStack& stream)
{
    m_store->Resume(PopHandle(stream));
    return 0;
}

int CLubeSoundInterface::LuaIsPlaying(IStack& stream)
{
    stream.PushBool(m_store->IsPlaying(PopHandle(stream)));
    return 1;
}

// Takes no arguments and acts on the whole store, as do the pause and resume versions below.
int CLubeSoundInterface::LuaStopAll(IStack&)
{
    m_store->StopAll();
    return 0;
}

int CLubeSoundInterface::LuaPauseAll(IStack&)
{
    m_store->PauseAll();
    return 0;
}

int CLubeSoundInterface::LuaResumeAll(IStack&)
{
    m_store->ResumeAll();
    return 0;
}

int CLubeSoundInterface::LuaDbgReport(IStack&) { return 0; }

}  // namespace XK
