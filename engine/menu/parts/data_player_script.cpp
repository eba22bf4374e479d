// The script face of a data player: the methods of "XK_LubeMIPData".
#include "engine/menu/parts/data_player.h"

#include "engine/menu/anim/animation_data.h"
#include "engine/menu/parts/part_rows.h"

namespace XK {

const char* const CLubeMIPDataPlayer::kLuaTypeName = "XK_LubeMIPData";

namespace {

// Only the shared id methods are added, as the player has nothing to place or draw.
constexpr std::uint32_t kGroups = kPartRowsId;
constexpr auto kRows = xk_Lube_PartRows<CLubeMIPDataPlayer, kGroups>(std::array<LuaMethodRow<CLubeMIPDataPlayer>, 8>{{
    {"load", &CLubeMIPDataPlayer::LuaLoad},
    {"set_layer", &CLubeMIPDataPlayer::LuaSetLayer},
    {"get_opcode", &CLubeMIPDataPlayer::LuaGetOpcode},
    {"get_index", &CLubeMIPDataPlayer::LuaGetIndex},
    {"get_parms", &CLubeMIPDataPlayer::LuaGetParms},
    {"step", &CLubeMIPDataPlayer::LuaStep},
    {"seek_start", &CLubeMIPDataPlayer::LuaSeekStart},
    {"get_file_name", &CLubeMIPDataPlayer::LuaGetFileName},
}});

}  // namespace

const LuaMethodRow<CLubeMIPDataPlayer>* const CLubeMIPDataPlayer::kLuaMethods = kRows.data();

int CLubeMIPDataPlayer::LuaLoad(IStack& stream)
{
    const char* name = nullptr;
    stream.PopCString(name);
    // Load has already released the previous set by now, so after a failure the player is empty
    // rather than still on the old data.
    if (!Load(name))
        stream.Error("Could not load file %s", name);
    return 0;
}

int CLubeMIPDataPlayer::LuaSetLayer(IStack& stream)
{
    // A layer number selects that layer, and the result tells whether it was found. With nil or no
    // argument the cursor goes to the first record of the whole set instead.
    if (stream.Size() > 0 && !stream.IsNil(1)) {
        std::uint32_t number = 0;
        stream.PopU32(number);
        stream.PushBool(SeekLayer(int(number)));
        return 1;
    }
    // Clears a passed nil so that the result is the one value left on the stream.
    stream.DropBottom(stream.Size());
    if (m_data) {
        m_layerStart = m_data->First();
        SetCurrent(m_layerStart);
    }
    stream.PushBool(m_data != nullptr);
    return 1;
}

int CLubeMIPDataPlayer::LuaGetOpcode(IStack& stream)
{
    // The script sees nil where the C++ getter gives -1, so a loop over records can end on nil.
    if (HasRecord())
        stream.PushS32(GetOpcode());
    else
        stream.PushNil();
    return 1;
}

int CLubeMIPDataPlayer::LuaGetIndex(IStack& stream)
{
    if (HasRecord())
        stream.PushS32(GetIndex());
    else
        stream.PushNil();
    return 1;
}

int CLubeMIPDataPlayer::LuaGetParms(IStack& stream)
{
    if (!HasRecord()) {
        stream.PushNil();
        return 1;
    }
    // Placing the cursor on the same record resets its argument position, so repeated calls return
    // the same values even if the stream was partly read before.
    SetCurrent(m_current);
    int count = 0;
    // Each pass takes one argument from the record's stream and pushes it to the script, as a
    // number or else as text, until the stream reads nil. A record with three arguments returns
    // three values.
    while (!m_stream->IsNil(1)) {
        if (m_stream->IsU32(1)) {
            float value = 0.0f;
            m_stream->PopScalar(value);
            stream.PushScalar(value);
        } else {
            const char* text = nullptr;
            m_stream->PopCString(text);
            stream.PushCString(text);
        }
        ++count;
    }
    // A record without arguments returns no values, while having no record returns one nil.
    return count;
}

int CLubeMIPDataPlayer::LuaStep(IStack&)
{
    // Nothing is returned, so a script learns that it passed the last record from get_opcode
    // giving nil.
    Advance();
    return 0;
}

int CLubeMIPDataPlayer::LuaSeekStart(IStack& stream)
{
    // Gives false after a load until a layer has been set, because loading clears the layer start.
    stream.PushBool(Rewind());
    return 1;
}

int CLubeMIPDataPlayer::LuaGetFileName(IStack& stream)
{
    stream.PushCString(m_data ? m_data->GetName().c_str() : "none");
    return 1;
}

}  // namespace XK
