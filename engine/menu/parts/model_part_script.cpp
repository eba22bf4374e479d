// The script face of the model part: the methods of "XK_LubeMIPModel".
#include "engine/menu/parts/model_part.h"

#include "engine/maths/vector.h"
#include "engine/menu/parts/part_rows.h"
#include "engine/menu/parts/part_script_args.h"
#include "engine/physics/rba.h"
#include "engine/scene/lump.h"
#include "engine/scene/scene_file.h"
#include "engine/scene/world.h"
#include "engine/script/stack.h"

#include <string>

namespace XK {

using Part = CLubeMIPModel;

const char* const Part::kLuaTypeName = "XK_LubeMIPModel";

namespace {

// The scale, rotation and rotate groups stay out because the rows below bring their own set_scale,
// set_rotation, get_rotation and is_rotating. Adding one of those groups would put a name in the
// table twice and stop the build.
constexpr std::uint32_t kGroups =
    kPartRowsId | kPartRowsOrigin | kPartRowsNormalisedOrigin | kPartRowsPosition | kPartRowsSize |
    kPartRowsSizeState | kPartRowsColour | kPartRowsChannels | kPartRowsColourChanging | kPartRowsAlpha |
    kPartRowsAlphaState | kPartRowsVisibility | kPartRowsDebug;
constexpr auto kRows = xk_Lube_PartRows<Part, kGroups>(std::array<LuaMethodRow<Part>, 24>{{
    {"rotateZ", &Part::ScriptRotate},
    {"set_model", &Part::ScriptSetModel},
    {"load_rba", &Part::ScriptLoadRba},
    {"play_rba", &Part::ScriptPlayRba},
    {"play_rba_looped", &Part::ScriptPlayRbaLooped},
    {"advance_rba", &Part::ScriptAdvanceRba},
    {"advance_rba_looped", &Part::ScriptAdvanceRbaLooped},
    {"pause_rba", &Part::ScriptPauseRba},
    {"reset_rba", &Part::ScriptResetRba},
    {"set_rotation", &Part::ScriptSetModelRotation},
    {"get_rotation", &Part::ScriptGetModelRotation},
    {"set_rotating", &Part::ScriptSetRotating},
    {"rotateX", &Part::ScriptRotateX},
    {"rotateY", &Part::ScriptRotateY},
    {"is_rotating", &Part::ScriptIsModelRotating},
    {"show_part", &Part::ScriptShowPart},
    {"hide_part", &Part::ScriptHidePart},
    {"set_near_clip_offset", &Part::ScriptSetNearClipOffset},
    {"set_ortho_proj", &Part::ScriptSetOrthoProj},
    {"set_world_space_pos", &Part::ScriptSetWorldSpacePos},
    {"set_scale", &Part::ScriptSetModelScale},
    {"set_camera_pos", &Part::ScriptSetCameraPos},
    {"set_camera_lookat", &Part::ScriptSetCameraLookat},
    {"set_lit", &Part::ScriptSetLit},
}});

}  // namespace

const LuaMethodRow<Part>* const Part::kLuaMethods = kRows.data();

namespace {

// The next number, or fallback when the argument is missing.
float PopOptional(IStack& stream, float fallback)
{
    float value = fallback;
    if (stream.Size() > 0)
        stream.PopScalar(value);
    return value;
}

bool PopBool(IStack& stream)
{
    bool value = false;
    stream.PopBool(value);
    return value;
}

std::uint8_t PopFlag(IStack& stream) { return PopBool(stream) ? 1 : 0; }

xkV3 PopV3(IStack& stream)
{
    float values[3] = {};
    xk_LubePart_PopFloats(stream, values, 3);
    return {values[0], values[1], values[2]};
}

}  // namespace

// The answer tells whether a model was already there, not whether loading worked: true means the
// call changed nothing, false means that the part had no model and a load was tried if the name
// allowed it. Once a load has succeeded, later calls keep that model; after a failed one the
// script may try again.
int Part::ScriptSetModel(IStack& stream)
{
    const char* given = nullptr;
    stream.PopCString(given);
    if (m_model) {
        stream.PushBool(true);
        return 1;
    }
    // The name is cut at its first dot, so "ship.old.lump" becomes "ship". Without a dot find
    // gives npos and substr keeps the whole name; a null name or one that starts with a dot ends
    // up empty and loads nothing.
    const std::string name = given ? std::string(given).substr(0, std::string(given).find('.')) : std::string();
    if (!name.empty())
        m_model = Lump_Load(name.c_str());
    stream.PushBool(false);
    return 1;
}

int Part::ScriptLoadRba(IStack& stream)
{
    const char* name = nullptr;
    stream.PopCString(name);
    // Without a model no entry is added, so the failed call uses up no animation number.
    if (!m_model) {
        stream.PushBool(false);
        return 1;
    }
    LubeModelAnimation entry;
    entry.animation = name ? xk_RBA_Load(name) : nullptr;
    entry.instance = xk_RBA_CreateInstance(entry.animation, m_model);
    // The entry is kept even when the file did not load, so numbers follow the order of the calls
    // made with a model: the third such call is number 3 whatever became of the first two. The
    // true pushed next therefore says that an entry was added, not that its file loaded.
    m_animations.push_back(entry);
    stream.PushBool(true);
    return 1;
}

// Number 1 is index 0. Values below 1 are turned away before the cast to size_t, where a negative
// number would become a huge one. The pointer leads into m_animations, so it must not be kept
// across a load_rba, whose push_back may move the entries.
LubeModelAnimation* Part::Animation(std::int32_t number)
{
    if (number < 1 || std::size_t(number) > m_animations.size())
        return nullptr;
    LubeModelAnimation& entry = m_animations[std::size_t(number) - 1];
    return entry.instance ? &entry : nullptr;
}

int Part::Play(IStack& stream, bool looped)
{
    std::int32_t number = 0;
    stream.PopS32(number);
    const float speed = PopOptional(stream, 1.0f);
    LubeModelAnimation* entry = Animation(number);
    if (!entry)
        return 0;
    entry->looped = looped ? 1 : 0;
    entry->advance = 0;
    // This resets the entry's own record only. Nothing in this method sets the instance's time;
    // reset_rba does that.
    entry->time = 0.0f;
    xk_RBA_SetStopped(entry->instance, false);
    // The flag is written both ways because the same instance may have been started in the other
    // mode before.
    if (looped)
        entry->instance->flags &= ~RBA_PLAY_ONCE;
    else
        entry->instance->flags |= RBA_PLAY_ONCE;
    xk_RBA_SetSpeed(entry->instance, speed);
    return 0;
}

int Part::Advance(IStack& stream, bool looped)
{
    std::int32_t number = 0;
    stream.PopS32(number);
    // The speed still has to be popped so that the next number is the time: arguments (1, 1, 0.5)
    // advance entry 1 by 0.5, whereas (1, 0.5) takes 0.5 as the speed and advances by 0.
    PopOptional(stream, 1.0f);  // the speed is not used by an advance
    const float time = PopOptional(stream, 0.0f);
    LubeModelAnimation* entry = Animation(number);
    if (!entry)
        return 0;
    entry->time = time;
    entry->looped = looped ? 1 : 0;
    entry->advance = 1;
    // An advance also lifts an earlier pause_rba.
    xk_RBA_SetStopped(entry->instance, false);
    if (looped)
        entry->instance->flags &= ~RBA_PLAY_ONCE;
    else
        entry->instance->flags |= RBA_PLAY_ONCE;
    xk_RBA_AddTime(entry->instance, time);
    return 0;
}

int Part::ScriptPlayRba(IStack& stream) { return Play(stream, false); }

int Part::ScriptPlayRbaLooped(IStack& stream) { return Play(stream, true); }

int Part::ScriptAdvanceRba(IStack& stream) { return Advance(stream, false); }

int Part::ScriptAdvanceRbaLooped(IStack& stream) { return Advance(stream, true); }

int Part::ScriptPauseRba(IStack& stream)
{
    std::int32_t number = 0;
    stream.PopS32(number);
    if (LubeModelAnimation* entry = Animation(number))
        xk_RBA_SetStopped(entry->instance, true);
    return 0;
}

int Part::ScriptResetRba(IStack& stream)
{
    std::int32_t number = 0;
    stream.PopS32(number);
    if (LubeModelAnimation* entry = Animation(number))
        xk_RBA_SetTime(entry->instance, 0.0f);
    return 0;
}

int Part::ScriptSetModelRotation(IStack& stream)
{
    xk_LubePart_PopTransitioned(*this, stream, m_rotationXYZ, 3);
    return 0;
}

int Part::ScriptGetModelRotation(IStack& stream)
{
    stream.PushScalar(m_rotationXYZ[0]).PushScalar(m_rotationXYZ[1]).PushScalar(m_rotationXYZ[2]);
    return 3;
}

int Part::ScriptSetRotating(IStack& stream)
{
    // Eight numbers are read in a fixed order: three for the axis, three for the pivot, then speed
    // and time. The two PopV3 calls are separate statements because the order of the pops decides
    // which vector is which.
    xkV3 axis = PopV3(stream);
    const xkV3 pivot = PopV3(stream);
    float speed = 0.0f;
    stream.PopScalar(speed);
    std::int32_t time = 0;
    stream.PopS32(time);
    xk_V3_Normalise(&axis);
    m_spinAxis = axis;
    m_spinPivot = pivot;
    m_spinSpeed = speed;
    // A negative time spins until the next set_rotating, and its countdown is held at 0. A time of
    // 2000 spins for about two seconds, and 0 clears both fields, so that Draw returns to the
    // fixed angles.
    m_spinForever = time < 0 ? 1 : 0;
    m_spinTimeLeft = time < 0 ? 0 : time;
    // Transitions still running on the fixed angles are stopped, since Draw does not read those
    // angles while the model spins.
    for (float& angle : m_rotationXYZ)
        StopTransition(&angle);
    return 0;
}

int Part::ScriptRotateX(IStack& stream)
{
    xk_LubePart_PopTransitioned(*this, stream, &m_rotationXYZ[0]);
    return 0;
}

int Part::ScriptRotateY(IStack& stream)
{
    xk_LubePart_PopTransitioned(*this, stream, &m_rotationXYZ[1]);
    return 0;
}

int Part::ScriptIsModelRotating(IStack& stream)
{
    // Only transitions of the three fixed angles count here; a spin started by set_rotating is
    // kept in other fields and does not make this true.
    stream.PushBool(IsTransitionRunning(&m_rotationXYZ[0]) || IsTransitionRunning(&m_rotationXYZ[1]) ||
                    IsTransitionRunning(&m_rotationXYZ[2]));
    return 1;
}

int Part::ScriptShowPart(IStack&) { return 0; }

int Part::ScriptHidePart(IStack&) { return 0; }

int Part::ScriptSetNearClipOffset(IStack& stream)
{
    m_nearClipOffset = PopFlag(stream);
    return 0;
}

int Part::ScriptSetOrthoProj(IStack& stream)
{
    m_orthographic = PopFlag(stream);
    return 0;
}

int Part::ScriptSetWorldSpacePos(IStack& stream)
{
    // Draw reads this position in perspective mode only; in orthographic mode the part's rectangle
    // places the model. The same goes for the camera position.
    m_worldPosition = PopV3(stream);
    return 0;
}

int Part::ScriptSetModelScale(IStack& stream)
{
    m_modelScale = PopV3(stream);
    return 0;
}

int Part::ScriptSetCameraPos(IStack& stream)
{
    m_cameraPosition = PopV3(stream);
    return 0;
}

int Part::ScriptSetCameraLookat(IStack& stream)
{
    m_cameraTarget = PopV3(stream);
    return 0;
}

int Part::ScriptSetLit(IStack& stream)
{
    // The argument is popped before the world is looked up, so it is consumed either way. When the
    // world is not found the request is not remembered, and the script has to call again once the
    // world exists.
    const bool lit = PopBool(stream);
    if (World* world = xk_World_Find(kLightWorld)) {
        if (lit)
            xk_World_AddLights(world, m_light);
        else
            xk_World_RemoveLights(world, m_light);
    }
    return 0;
}

}  // namespace XK
