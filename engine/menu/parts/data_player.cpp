/*
 * Moves a cursor over the records of a loaded data set. Load comes first, then a layer is chosen,
 * and Advance and Rewind move from there. SetCurrent places the cursor and resets the argument
 * position with it, so the two stay in step. The record pointers come from the set, which is why
 * Unload clears them when it gives the set back.
 */
#include "engine/menu/parts/data_player.h"

#include "engine/menu/anim/animation_data.h"
#include "engine/menu/anim/data_manager.h"

namespace XK {

CLubeMIPDataPlayer::CLubeMIPDataPlayer() : m_stream(std::make_unique<CLubeMIPDataStack>(this))
{
    m_persistent = 1;
}

CLubeMenuItemPart* xk_Lube_CreateDataPlayer(CLubeMenuItem&) { return new CLubeMIPDataPlayer; }

CLubeMIPDataPlayer::~CLubeMIPDataPlayer() { Unload(); }

void CLubeMIPDataPlayer::Unload()
{
    if (CLubeMIPDataManager* manager = CLubeMIPDataManager::GetInstance(); manager && m_data)
        manager->Release(m_data);
    m_data = nullptr;
    m_layerNumber = -1;
    m_current = m_layerStart = m_argument = nullptr;
    m_argumentsLeft = 0;
}

bool CLubeMIPDataPlayer::Load(const char* name)
{
    Unload();
    // The old stream object is destroyed here, so a reference taken from GetStream before a load
    // must not be used after it.
    m_stream = std::make_unique<CLubeMIPDataStack>(this);
    if (CLubeMIPDataManager* manager = CLubeMIPDataManager::GetInstance())
        m_data = manager->Acquire(name);
    return m_data != nullptr;
}

void CLubeMIPDataPlayer::SetCurrent(const std::uint32_t* record)
{
    m_current = record;
    // The arguments start in the word after the record's header word, and the header gives their
    // count.
    m_argument = record ? record + 1 : nullptr;
    m_argumentsLeft = record ? int(xk_LubeRecord_Count(*record)) : 0;
}

bool CLubeMIPDataPlayer::SeekLayer(int number)
{
    if (!m_data) {
        SetCurrent(nullptr);
        return false;
    }
    if (number == m_layerNumber && m_layerStart) {
        SetCurrent(m_layerStart);
        return true;
    }
    m_layerStart = m_data->FindLayer(number);
    // A missing layer also leaves the layer start null, so a Rewind after a failed seek returns
    // false.
    m_layerNumber = m_layerStart ? number : -1;
    SetCurrent(m_layerStart);
    return m_current != nullptr;
}

bool CLubeMIPDataPlayer::Rewind()
{
    SetCurrent(m_layerStart);
    return m_layerStart != nullptr;
}

void CLubeMIPDataPlayer::Advance()
{
    // Once the cursor has run off the end, further calls do nothing. The layer start is untouched,
    // so Rewind can still bring it back.
    if (m_data && m_current)
        SetCurrent(m_data->Next(m_current));
}

int CLubeMIPDataPlayer::GetOpcode() const { return HasRecord() ? int(xk_LubeRecord_Opcode(*m_current)) : -1; }

int CLubeMIPDataPlayer::GetIndex() const { return HasRecord() ? int(xk_LubeRecord_Index(*m_current)) : -1; }

int CLubeMIPDataPlayer::GetArgumentCount() const { return HasRecord() ? int(xk_LubeRecord_Count(*m_current)) : 0; }

}  // namespace XK
