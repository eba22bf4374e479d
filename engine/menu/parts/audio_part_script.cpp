// The script face of the audio part: the methods of "XK_LubeMIPAudio".
#include "engine/menu/parts/audio_part.h"

#include "engine/menu/parts/part_field_rows.h"
#include "engine/menu/parts/part_rows.h"
#include "engine/menu/sound/sound_store.h"
#include "engine/script/stack.h"

namespace XK {

using Part = CLubeMIPAudio;

const char* const Part::kLuaTypeName = "XK_LubeMIPAudio";

namespace {

// The part draws nothing, so of the shared method groups only the id and debug ones are added to
// its own rows.
constexpr std::uint32_t kGroups = kPartRowsId | kPartRowsDebug;
// The three setters are one template bound to a field each. A set changes only the member, and a
// playing sound follows when Update next hands the members over.
constexpr auto kRows = xk_Lube_PartRows<Part, kGroups>(std::array<LuaMethodRow<Part>, 11>{{
    {"load", &Part::ScriptLoad},
    {"play", &Part::ScriptPlay},
    {"stop", &Part::ScriptStop},
    {"pause", &Part::ScriptPause},
    {"resume", &Part::ScriptResume},
    {"set_pan", xk_Lube_TransitionedSetter<Part, &Part::m_pan>},
    {"set_fb_pan", xk_Lube_TransitionedSetter<Part, &Part::m_fbPan>},
    {"set_volume", xk_Lube_TransitionedSetter<Part, &Part::m_volume>},
    {"get_pan", &Part::ScriptGetPan},
    {"get_fb_pan", &Part::ScriptGetFbPan},
    {"get_volume", &Part::ScriptGetVolume},
}});

}  // namespace

const LuaMethodRow<Part>* const Part::kLuaMethods = kRows.data();

int Part::ScriptLoad(IStack& stream)
{
    // A null path makes Load come out at -1: the script gets false, and the sound held until then
    // is stopped and released.
    const char* path = nullptr;
    stream.PopCString(path);
    stream.PushBool(Load(path));
    return 1;
}

int Part::ScriptPlay(IStack& stream)
{
    bool loop = false;
    float volume = 1.0f;
    // Both arguments are optional and taken in order, so a volume can only follow a loop flag.
    // With no arguments the sound plays once at volume 1.
    if (stream.Size() > 0)
        stream.PopBool(loop);
    if (stream.Size() > 0)
        stream.PopScalar(volume);
    stream.PushBool(Play(loop, volume));
    return 1;
}

int Part::ScriptStop(IStack&)
{
    // The loaded sound id stays, so the script can play again without another load.
    StopSound();
    return 0;
}

int Part::ScriptPause(IStack&)
{
    // The play handle is kept, which is how resume later reaches the same sound. Without a store
    // or a handle the call does nothing.
    if (CLubeSoundStore* store = CLubeSoundStore::Current(); store && m_playHandle != -1)
        store->Pause(m_playHandle);
    return 0;
}

int Part::ScriptResume(IStack&)
{
    if (CLubeSoundStore* store = CLubeSoundStore::Current(); store && m_playHandle != -1)
        store->Resume(m_playHandle);
    return 0;
}

int Part::ScriptGetPan(IStack& stream)
{
    stream.PushScalar(m_pan);
    return 1;
}

int Part::ScriptGetFbPan(IStack& stream)
{
    stream.PushScalar(m_fbPan);
    return 1;
}

int Part::ScriptGetVolume(IStack& stream)
{
    // Reads the live member, so during a timed set_volume this is the value reached so far, not
    // the target.
    stream.PushScalar(m_volume);
    return 1;
}

}  // namespace XK
