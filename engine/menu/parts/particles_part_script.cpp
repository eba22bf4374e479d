// The script face of the 2D particle part: the methods of "XK_LubeMIPParticles".
#include "engine/menu/parts/particles_part.h"

#include "engine/menu/parts/part_image.h"
#include "engine/menu/parts/part_rows.h"
#include "engine/menu/parts/part_script_args.h"
#include "engine/script/stack.h"

#include <algorithm>
#include <limits>

namespace XK {

using Part = CLubeMIPParticles;

const char* const Part::kLuaTypeName = "XK_LubeMIPParticles";

namespace {

// Colour and alpha are among the shared groups masked out here; the part's own set_colour and
// set_alpha below act on stages instead.
constexpr std::uint32_t kGroups =
    kPartRowsAll & ~(kPartRowsScale | kPartRowsColour | kPartRowsChannelGetters | kPartRowsAlpha |
        kPartRowsRotVelocity);
// The array size must keep pace with the rows: too small does not compile, too large leaves empty
// rows at the end.
constexpr auto kRows = xk_Lube_PartRows<Part, kGroups>(std::array<LuaMethodRow<Part>, 27>{{
    {"set_colour", &Part::ScriptSetStageColour},
    {"set_alpha", &Part::ScriptSetStageAlpha},
    {"set_blend_mode", &Part::ScriptSetBlendMode},
    {"get_blend_mode", &Part::ScriptGetBlendMode},
    {"set_image", &Part::ScriptSetImage},
    {"set_emission_rate", &Part::ScriptSetEmissionRate},
    {"set_emission_speed", &Part::ScriptSetEmissionSpeed},
    {"set_emission_angle", &Part::ScriptSetEmissionAngle},
    {"set_emission_spread", &Part::ScriptSetEmissionSpread},
    {"set_particle_size_factor", &Part::ScriptSetSizeFactor},
    {"set_particle_size_variation", &Part::ScriptSetSizeVariation},
    {"set_particle_rotation_speed_factor", &Part::ScriptSetRotationSpeedFactor},
    {"set_particle_rotation_speed_spread", &Part::ScriptSetRotationSpeedSpread},
    {"set_duration", &Part::ScriptSetDuration},
    {"set_stage_size", &Part::ScriptSetStageSize},
    {"set_acceleration_x", &Part::ScriptSetAccelerationX},
    {"set_acceleration_y", &Part::ScriptSetAccelerationY},
    {"set_rotation_speed", &Part::ScriptSetRotationSpeed},
    {"set_number_of_stages", &Part::ScriptSetNumberOfStages},
    {"set_max_particles", &Part::ScriptSetMaxParticles},
    {"set_global_space", &Part::ScriptSetGlobalSpace},
    {"set_number_of_frames", &Part::ScriptSetNumberOfFrames},
    {"start_emitting", &Part::ScriptStartEmitting},
    {"stop_emitting", &Part::ScriptStopEmitting},
    {"freeze", &Part::ScriptFreeze},
    {"unfreeze", &Part::ScriptUnfreeze},
    {"flush", &Part::ScriptFlush},
}});

}  // namespace

const LuaMethodRow<Part>* const Part::kLuaMethods = kRows.data();

namespace {

// Whether the next argument is a value; a nil or missing value ends the call, and whatever
// follows it is dropped unread.
bool HasValue(IStack& stream)
{
    // A true result leaves the value on the stream for the caller to pop.
    if (stream.Size() > 0 && !stream.IsNil(1))
        return true;
    stream.DropBottom(stream.Size());
    return false;
}

}  // namespace

// The channel is a float inside m_system, so a transition writes straight into the running system.
// Nil leaves the channel as it was. The 0 returned is the number of results pushed for the script.
int Part::SetEmitter(IStack& stream, float* channel)
{
    if (HasValue(stream))
        xk_LubePart_PopTransitioned(*this, stream, channel);
    return 0;
}

// The stage number comes off first, so HasValue then looks at the first value. For set_colour,
// firstChannel is kRed (1) and count is 3, which covers channels 1 to 3; this relies on red, green
// and blue being adjacent in StageChannel. The count must not exceed 4, the size of the buffer.
int Part::SetStage(IStack& stream, int firstChannel, int count)
{
    std::int32_t stage = 0;
    stream.PopS32(stage);
    if (!HasValue(stream))
        return 0;
    float values[4] = {};
    xk_LubePart_PopFloats(stream, values, count);
    std::int32_t kind = kTransitionNone, duration = 0;
    CTransitionManager::ReadTransitionArgs(stream, kind, duration);
    const std::int32_t records = std::int32_t(m_stageChannels.size());
    // Tested only after the arguments have been read, so a call with an unknown stage still takes
    // its values, time and transition off the stream. Stage 0 is refused because numbering starts
    // at 1.
    if (stage != -1 && (stage < 1 || stage > records))
        return 0;
    // Script numbers become list indices: stage 2 gives first = last = 1, and -1 with 3 records
    // gives 0 to 2. With no records, -1 gives last = -1 and the loop does not run.
    const std::int32_t first = stage == -1 ? 0 : stage - 1;
    const std::int32_t last = stage == -1 ? records - 1 : stage - 1;
    for (std::int32_t s = first; s <= last; ++s) {
        for (int i = 0; i < count; ++i)
            SetOrTransition(duration, m_stageChannels[std::size_t(s)].values[firstChannel + i], values[i], kind);
    }
    return 0;
}

int Part::ScriptSetStageColour(IStack& stream) { return SetStage(stream, kRed, 3); }

int Part::ScriptSetStageAlpha(IStack& stream) { return SetStage(stream, kAlpha, 1); }

// The argument is taken off the stream and not kept; ScriptGetBlendMode pushes 0 whatever was
// passed here.
int Part::ScriptSetBlendMode(IStack& stream)
{
    std::int32_t ignored = 0;
    if (stream.Size() > 0)
        stream.PopS32(ignored);
    return 0;
}

int Part::ScriptGetBlendMode(IStack& stream)
{
    stream.PushS32(0);
    return 1;
}

int Part::ScriptSetImage(IStack& stream)
{
    const char* name = nullptr;
    if (stream.Size() > 0)
        stream.PopCString(name);
    // The new image is loaded before the old one is released, so a failed load keeps the current
    // image and only reports false. On success the part's reference and the system's pointer
    // change together, as the destructor releases m_image alone.
    xkImage* found = xk_LubePart_LoadImage(name, false);
    if (found) {
        xk_LubePart_ReleaseImage(m_image);
        m_image = found;
        m_system.image = found;
    }
    stream.PushBool(found != nullptr);
    return 1;
}

int Part::ScriptSetEmissionRate(IStack& stream) { return SetEmitter(stream, &m_system.rate); }

int Part::ScriptSetEmissionSpeed(IStack& stream) { return SetEmitter(stream, &m_system.speed); }

int Part::ScriptSetEmissionAngle(IStack& stream) { return SetEmitter(stream, &m_system.angle); }

int Part::ScriptSetEmissionSpread(IStack& stream) { return SetEmitter(stream, &m_system.spread); }

int Part::ScriptSetSizeFactor(IStack& stream) { return SetEmitter(stream, &m_system.sizeFactor); }

int Part::ScriptSetSizeVariation(IStack& stream) { return SetEmitter(stream, &m_system.sizeVariation); }

int Part::ScriptSetRotationSpeedFactor(IStack& stream) { return SetEmitter(stream, &m_system.rotationFactor); }

int Part::ScriptSetRotationSpeedSpread(IStack& stream) { return SetEmitter(stream, &m_system.rotationSpread); }

int Part::ScriptSetDuration(IStack& stream) { return SetStage(stream, kDuration, 1); }

int Part::ScriptSetStageSize(IStack& stream) { return SetStage(stream, kSize, 1); }

int Part::ScriptSetAccelerationX(IStack& stream) { return SetStage(stream, kAccelX, 1); }

int Part::ScriptSetAccelerationY(IStack& stream) { return SetStage(stream, kAccelY, 1); }

int Part::ScriptSetRotationSpeed(IStack& stream) { return SetStage(stream, kRotationSpeed, 1); }

// Resizes the stage records and keeps the channel list in step with them. The order matters: stop
// transitions, resize, then rebuild, because the stop loop needs the old channel pointers.
int Part::ScriptSetNumberOfStages(IStack& stream)
{
    std::int32_t stages = 0;
    stream.PopS32(stages);
    // One record more than the stages, for the end key: 3 stages need 4 records. A negative number
    // wraps in the unsigned sum, but the test below refuses it before the result is used.
    const std::size_t records = std::size_t(stages) + 1;
    if (stages < 0 || records == m_system.stages.size())
        return 0;
    // Going from 3 stages to 1 makes records 2, so the transitions on indices 2 and 3 are stopped;
    // otherwise they could go on writing to records that are gone. Transitions on the remaining
    // records are not stopped, and when the number grows the loop does not run.
    for (std::size_t s = records; s < m_stageChannels.size(); ++s) {
        for (float* channel : m_stageChannels[s].values)
            StopTransition(channel);
    }
    m_system.ResizeStages(records);
    RebuildStageChannels();
    return 0;
}

int Part::ScriptSetMaxParticles(IStack& stream)
{
    if (!HasValue(stream))
        return 0;
    std::int32_t limit = 0;
    stream.PopS32(limit);
    m_system.SetCapacity(limit);
    // Collects the channel pointers again from the records as they stand after SetCapacity.
    RebuildStageChannels();
    return 0;
}

int Part::ScriptSetGlobalSpace(IStack& stream)
{
    if (!HasValue(stream))
        return 0;
    bool global = false;
    stream.PopBool(global);
    // In the order Render passes its matrix (m00, m01, m10, m11, tx, ty), this is no scale,
    // rotation or offset. It is written whichever way the flag goes, so a transform held from
    // before does not survive a switch.
    const float identity[6] = {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
    std::copy(identity, identity + 6, m_system.transform);
    m_system.useCallerTransform = global ? 1 : 0;
    RebuildStageChannels();
    return 0;
}

int Part::ScriptSetNumberOfFrames(IStack& stream)
{
    if (!HasValue(stream))
        return 0;
    std::int32_t frames = 0;
    stream.PopS32(frames);
    // Clamped before narrowing to 16 bits: 40000 becomes 32767 instead of wrapping to a negative
    // count, and -5 becomes 0.
    m_system.frameCount = std::int16_t(std::clamp<std::int32_t>(frames, 0, std::numeric_limits<std::int16_t>::max()));
    return 0;
}

// Emitting and frozen are separate flags: starting does not unfreeze the system, and unfreezing
// does not start emission.
int Part::ScriptStartEmitting(IStack&)
{
    m_system.emitting = 1;
    return 0;
}

int Part::ScriptStopEmitting(IStack&)
{
    m_system.emitting = 0;
    return 0;
}

int Part::ScriptFreeze(IStack&)
{
    m_system.frozen = 1;
    return 0;
}

int Part::ScriptUnfreeze(IStack&)
{
    m_system.frozen = 0;
    return 0;
}

int Part::ScriptFlush(IStack&)
{
    m_system.Flush();
    return 0;
}

}  // namespace XK
