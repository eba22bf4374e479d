// The script face of the menu animation player: the methods of "XK_LubeMIPLubeAnimationPlayer".
#include "engine/menu/parts/lube_animation_player.h"

#include "engine/menu/parts/part_rows.h"
#include "engine/script/stack.h"

namespace XK {

using Part = CLubeMIPLubeAnimationPlayer;

const char* const Part::kLuaTypeName = "XK_LubeMIPLubeAnimationPlayer";

namespace {

// The groups of common part methods offered to scripts; the player's own six rows are added to
// them below.
constexpr std::uint32_t kGroups =
    kPartRowsId | kPartRowsPosition | kPartRowsMove | kPartRowsVelocity | kPartRowsScale | kPartRowsSizeState |
    kPartRowsAlpha | kPartRowsAlphaState | kPartRowsRotation | kPartRowsRotate | kPartRowsRotVelocity |
    kPartRowsVisibility | kPartRowsDebug;
constexpr auto kRows = xk_Lube_PartRows<Part, kGroups>(std::array<LuaMethodRow<Part>, 6>{{
    {"load", &Part::ScriptLoad},
    {"play", &Part::ScriptPlay},
    {"stop", &Part::ScriptStop},
    {"get_status", &Part::ScriptGetStatus},
    {"set_projectile_parms", &Part::ScriptSetProjectileParms},
    {"get_screen_position", &Part::ScriptGetScreenPosition},
}});

}  // namespace

const LuaMethodRow<Part>* const Part::kLuaMethods = kRows.data();

// Returns nothing to the script, not even when the set cannot be loaded.
int Part::ScriptLoad(IStack& stream)
{
    const char* name = nullptr;
    stream.PopCString(name);
    Load(name);
    return 0;
}

int Part::ScriptPlay(IStack& stream)
{
    std::int32_t layer = 0, fallback = 0, count = 0;
    stream.PopS32(layer).PopS32(fallback).PopS32(count);
    // A negative count wraps to a huge one: -1 becomes 4294967295 runs, in practice a play that
    // lasts until it is stopped or replaced. The result of Play is dropped, so a script learns
    // through get_status whether anything is playing.
    Play(layer, fallback, std::uint32_t(count));
    return 0;
}

int Part::ScriptStop(IStack&)
{
    Stop();
    return 0;
}

int Part::ScriptGetStatus(IStack& stream)
{
    stream.PushBool(IsPlaying());
    return 1;
}

int Part::ScriptSetProjectileParms(IStack& stream)
{
    stream.PopScalar(m_flightX).PopScalar(m_flightY).PopScalar(m_flightTime);
    // The fourth argument is optional. Left out, it selects the straight flight; nil is discarded
    // and keeps the earlier choice; a boolean sets it.
    if (stream.Size() == 0) {
        m_lob = 0;
    } else if (stream.IsNil(1)) {
        stream.DropBottom(1);
    } else {
        bool lob = false;
        stream.PopBool(lob);
        m_lob = lob ? 1 : 0;
    }
    // Never cleared again, not even by load, so all later launches use these parameters instead of
    // the default flight.
    m_flightSet = 1;
    return 0;
}

}  // namespace XK
