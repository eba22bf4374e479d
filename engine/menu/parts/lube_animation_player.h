// CLubeMIPLubeAnimationPlayer: the part that plays menu animation data
// ("create_lube_animation_player", script type "XK_LubeMIPLubeAnimationPlayer").
//
// It owns a data player (not one of its children) and runs a layer's records over time: records
// create its sub-parts (children addressed by the record index as part id), drive them through
// their opcodes, wait, load and play sounds, and launch parts along a flight path. The item's
// "on_event" handler hears "trigger" when a trigger point is reached or a launched part lands
// and "stop" when a play runs out of counts.
//
// load runs layer 0 at once as the set's initialisation (it usually creates the sub-parts);
// play(layer, fallback, count) hides the children and plays the layer count times. A wait of
// w seconds holds the records after it until the gathered frame time first exceeds w x 1000 ms;
// the rest of the frame is carried into the next wait. A layer without waits repeats within one
// update, at most kMaxPassesPerUpdate times; remaining counts go on in the next updates.
//
// Part lookups by id are remembered until the next load, including misses: a record addressing
// an id before its part exists stays unanswered until then. A remembered part that a script
// removed from the tree is looked up afresh. Main thread of its menu system.
#pragma once

#include "engine/menu/menu_item_part.h"
#include "engine/menu/part_kinds.h"
#include "engine/menu/parts/data_player.h"
#include "engine/menu/parts/screen_point.h"
#include "engine/script/lua_class.h"

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>

namespace XK {

class CLubeMIPLubeAnimationPlayer final : public CLuaClass<CLubeMIPLubeAnimationPlayer>, public CLubeMenuItemPart {
public:
    static const char* const kLuaTypeName;
    static const LuaMethodRow<CLubeMIPLubeAnimationPlayer>* const kLuaMethods;
    static constexpr std::uint32_t kMaxPassesPerUpdate = 1024;

    // The item's part factories make the sub-parts; without an item no sub-part is made.
    explicit CLubeMIPLubeAnimationPlayer(CLubeMenuItem* item);
    ~CLubeMIPLubeAnimationPlayer() override;
    CLubeMIPLubeAnimationPlayer(const CLubeMIPLubeAnimationPlayer&) = delete;
    CLubeMIPLubeAnimationPlayer& operator=(const CLubeMIPLubeAnimationPlayer&) = delete;

    // Runs the timeline with the last frame's raw duration, then lands the parts in flight.
    void Update() override;
    // Remembers where the part's origin is drawn; draws nothing itself.
    void Render(const xkM23& world, std::uint32_t alpha) override;
    // Sends "trigger", "stop", then "trigger" for a landing, as they are pending.
    void PostUpdate(CLubeMenuItem* item) override;
    void GetTypeInfo(PartTypeInfo& info) override { info.typeName = "lube animation"; }
    void PushScriptObject(IStack& stream) override { PushObject(stream, this); }

    // Resets the player, loads the named set and runs its layer 0 up to the first stopping
    // record. A set that cannot be loaded leaves the player without data.
    void Load(const char* name);
    // Plays the layer, else the fallback layer, count times; false (nothing changed) when
    // neither exists.
    bool Play(std::int32_t layer, std::int32_t fallback, std::uint32_t count);
    // Runs the timeline by frameMs milliseconds and lands the parts in flight (one update).
    void Advance(float frameMs);
    void Stop() { m_playsLeft = 0; }
    bool IsPlaying() const { return m_playsLeft != 0; }
    // The sub-part of an id, through the remembered lookups.
    CLubeMenuItemPart* FindPartById(std::uint32_t id);
    CLubeMIPDataPlayer& GetDataPlayer() { return *m_data; }
    const LubeScreenPoint& GetScreenPosition() const { return m_screen; }

    int ScriptLoad(IStack& stream);
    int ScriptPlay(IStack& stream);
    int ScriptStop(IStack& stream);
    int ScriptGetStatus(IStack& stream);
    int ScriptSetProjectileParms(IStack& stream);
    int ScriptGetScreenPosition(IStack& stream) { return m_screen.Push(stream); }

private:
    // Runs the current record; whether stepping goes on.
    bool RunRecord(int opcode, std::uint32_t index);
    // Runs and advances past records up to the first that stops; the opcode of the last one run.
    int Step();
    void RunTimeline(float frameMs);
    void CreateSubPart(LubePartKind kind, std::uint32_t index);
    void PlaySound();
    void Launch(CLubeMenuItemPart* part);
    void LandParts();
    void ResetPlay();
    void Reset();

    CLubeMenuItem* m_item;
    std::unique_ptr<CLubeMIPDataPlayer> m_data;
    float m_elapsed = 0.0f;  // milliseconds gathered towards the running wait
    float m_wait = 0.0f;     // milliseconds
    std::uint32_t m_playsLeft = 0;
    LubeScreenPoint m_screen;
    std::uint8_t m_stopPending = 0;
    std::uint8_t m_triggerPending = 0;
    std::uint8_t m_landedPending = 0;
    std::uint8_t m_flightSet = 0;
    float m_flightX = 0.0f;
    float m_flightY = 0.0f;
    float m_flightTime = 0.0f;  // seconds
    std::uint8_t m_lob = 0;
    std::map<std::uint32_t, CLubeMenuItemPart*> m_inFlight;
    std::int64_t m_lastId = -1;
    CLubeMenuItemPart* m_lastPart = nullptr;
    std::unordered_map<std::uint32_t, CLubeMenuItemPart*> m_idMap;
};

// The part factory of the animation player kind.
CLubeMenuItemPart* xk_Lube_CreateLubeAnimationPlayer(CLubeMenuItem& item);

}  // namespace XK
