// CLubeMIPAudio: the part through which an item's script plays one sound of the menu sound store
// and steers its volume and two-axis pan with the part's transitions ("create_audio", script type
// "XK_LubeMIPAudio").
//
// The part holds at most one loaded sound (a sound id of the store) and one playing sound (a play
// handle). Each update hands the playing sound the part's volume and pan, so a timed set_volume
// fades it; the handle turns to -1 in the first update after the sound ended or was stopped.
// Destroying the part stops its sound and releases the loaded one. It draws nothing and works
// only while a menu system holds the store. Main thread of its menu system.
#pragma once

#include "engine/menu/menu_item_part.h"
#include "engine/script/lua_class.h"

#include <cstdint>

namespace XK {

class CLubeMIPAudio final : public CLuaClass<CLubeMIPAudio>, public CLubeMenuItemPart {
public:
    static const char* const kLuaTypeName;
    static const LuaMethodRow<CLubeMIPAudio>* const kLuaMethods;

    CLubeMIPAudio() = default;
    ~CLubeMIPAudio() override;
    CLubeMIPAudio(const CLubeMIPAudio&) = delete;
    CLubeMIPAudio& operator=(const CLubeMIPAudio&) = delete;

    void Update() override;
    void Render(const xkM23&, std::uint32_t) override {}
    void GetTypeInfo(PartTypeInfo& info) override { info.typeName = "audio"; }
    void PushScriptObject(IStack& stream) override { PushObject(stream, this); }

    // Loads the sound of a path, named after its last "\" component; whether the part now holds
    // a sound. The sound held before is released when the path gives another one.
    bool Load(const char* path);
    // Plays the held sound from the start at the given volume; whether it plays.
    bool Play(bool loop, float volume);

    int ScriptLoad(IStack& stream);
    int ScriptPlay(IStack& stream);
    int ScriptStop(IStack& stream);
    int ScriptPause(IStack& stream);
    int ScriptResume(IStack& stream);
    int ScriptGetPan(IStack& stream);
    int ScriptGetFbPan(IStack& stream);
    int ScriptGetVolume(IStack& stream);

    std::int32_t m_playHandle = -1;
    std::int32_t m_soundId = -1;
    float m_volume = 1.0f;
    float m_pan = 0.0f;      // -1 left .. +1 right
    float m_fbPan = 0.0f;    // -1 rear .. +1 front

private:
    void StopSound();
};

// The part factory of the audio kind.
CLubeMenuItemPart* xk_Lube_CreateAudio(CLubeMenuItem& item);

}  // namespace XK
