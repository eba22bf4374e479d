/*
 * Steps through the records of an animation layer as frame time passes, creating, driving and
 * launching child parts. An update goes from Advance to RunTimeline, which lets Step run records
 * until one stops it, and then to LandParts, which hides launched parts whose flight has ended.
 * Events are only flagged on the way; PostUpdate sends them afterwards, when no record is being
 * run. Child parts are held as bare pointers in the lookup caches and the flight map, so these
 * pointers are checked against the tree before use and dropped when the children are deleted.
 */
#include "engine/menu/parts/lube_animation_player.h"
#include "engine/menu/script_numbers.h"

#include "engine/foundation/log/log.h"
#include "engine/foundation/time/clock.h"
#include "engine/menu/anim/animation_data.h"
#include "engine/menu/anim/opcodes.h"
#include "engine/menu/lube_settings.h"
#include "engine/menu/menu_item.h"
#include "engine/menu/sound/sound_interface.h"
#include "engine/menu/sound/sound_store.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace XK {

namespace {

// A launch without flight parameters sweeps the part off to the left along an arc.
constexpr std::int32_t kDefaultFlightMs = 500;
constexpr float kDefaultFlightX = -1280.0f;
constexpr float kDefaultFlightArc = -25.0f;

// Whole milliseconds of a flight time in seconds, either sign, bounded to the 32-bit range.
std::int32_t FlightMilliseconds(float seconds)
{
    return xk_Lube_ScriptMilliseconds(std::fabs(double(seconds)));
}

// Half the virtual canvas width: the pan of a sound played by a timeline is the part's distance
// from it.
float CanvasCentreX()
{
    if (const CLubeSettings* settings = xk_LubeSettings_Get())
        return settings->centreX;
    float width = 0.0f, height = 0.0f;
    // If no size is written, the width stays 0 and so does the centre, which PlaySound turns into
    // a pan of 0.
    xk_LubeSettings_GetSize(&width, &height);
    return width * 0.5f;
}

// Whether the part is still in the tree below root (a script may have removed it).
bool TreeHolds(const CLubeMenuItemPart& root, const CLubeMenuItemPart* part)
{
    // The searched part is only compared by address, never dereferenced, so the pointer may belong
    // to a part that no longer exists. The root itself does not count as found.
    for (const CLubeMenuItemPart* child : root.Children())
        if (child == part || TreeHolds(*child, part))
            return true;
    return false;
}

}  // namespace

CLubeMenuItemPart* xk_Lube_CreateLubeAnimationPlayer(CLubeMenuItem& item)
{
    return new CLubeMIPLubeAnimationPlayer(&item);
}

CLubeMIPLubeAnimationPlayer::CLubeMIPLubeAnimationPlayer(CLubeMenuItem* item)
    : m_item(item), m_data(std::make_unique<CLubeMIPDataPlayer>())
{
}

CLubeMIPLubeAnimationPlayer::~CLubeMIPLubeAnimationPlayer() { Reset(); }

// Forgets the running play and its flights without flagging a landing or a stop. Messages already
// pending, the flight parameters and the children stay.
void CLubeMIPLubeAnimationPlayer::ResetPlay()
{
    m_elapsed = m_wait = 0.0f;
    m_playsLeft = 0;
    m_inFlight.clear();
}

// The children are deleted here, so every remembered pointer to them has to go as well. The last
// id is 64 bits wide, which lets -1 stand for none without matching any 32-bit part id.
void CLubeMIPLubeAnimationPlayer::Reset()
{
    ResetPlay();
    DeleteChildren();
    m_idMap.clear();
    m_lastId = -1;
    m_lastPart = nullptr;
}

void CLubeMIPLubeAnimationPlayer::Load(const char* name)
{
    Reset();
    // Step is called directly, with no plays left, so later updates do not go on past the record
    // that stopped it; a play has to seek a layer first.
    if (m_data->Load(name) && m_data->SeekLayer(0))
        Step();
}

bool CLubeMIPLubeAnimationPlayer::Play(std::int32_t layer, std::int32_t fallback, std::uint32_t count)
{
    // Look before seeking: a failed seek would lose the record of a play that goes on.
    const CLubeAnimationData* data = m_data->GetData();
    if (!data)
        return false;
    const int chosen = data->FindLayer(layer) ? layer : fallback;
    if (!data->FindLayer(chosen))
        return false;
    // Clears the play count too, so it must come before the new count is stored.
    ResetPlay();
    m_playsLeft = count;
    SetChildrenVisible(false);
    m_data->SeekLayer(chosen);
    // Starts the play in the current frame. With a frame time of 0 nothing is stepped yet, because
    // the wait of 0 is not exceeded.
    Update();
    return true;
}

void CLubeMIPLubeAnimationPlayer::Update() { Advance(float(std::max(xk_Time_RawFrameMs(), 0))); }

void CLubeMIPLubeAnimationPlayer::Advance(float frameMs)
{
    RunTimeline(frameMs);
    LandParts();
}

void CLubeMIPLubeAnimationPlayer::RunTimeline(float frameMs)
{
    for (std::uint32_t pass = 0; m_playsLeft != 0 && pass < kMaxPassesPerUpdate; ++pass) {
        m_elapsed += frameMs;
        // With 16 ms frames and a 40 ms wait read when 16 ms were left over, the next frame
        // gathers 32 and holds; the one after gathers 48, leaves 8 and steps. Exactly 40 would
        // still hold. As a new wait ends the update, two short waits take at least two updates,
        // however long the frame.
        if (m_wait >= m_elapsed)
            return;
        m_elapsed -= m_wait;
        // A wait or a content end stops stepping for this frame.
        if (Step() != kOpTimelineEnd)
            return;
        // Flagged only when the last run reaches its end; Stop just zeroes the count and sends no
        // event.
        if (--m_playsLeft == 0)
            m_stopPending = 1;
        // Time left from the finished run is dropped. The next pass adds the frame time afresh, so
        // a repeat starts at once when that time is above 0.
        m_elapsed = m_wait = 0.0f;
        if (m_playsLeft == 0)
            return;
        m_data->Rewind();
    }
}

int CLubeMIPLubeAnimationPlayer::Step()
{
    for (;;) {
        // Running off the end of the data ends the timeline.
        if (!m_data->HasRecord())
            return kOpTimelineEnd;
        const int opcode = m_data->GetOpcode();
        const bool goOn = RunRecord(opcode, std::uint32_t(m_data->GetIndex()));
        // Moves on even after a stopping record, so the next Step starts behind it instead of
        // running the same wait again.
        m_data->Advance();
        if (!goOn)
            return opcode;
    }
}

// Returns false for a wait, a content end and a timeline end, which hand control back to Step's
// caller. Opcodes without a case of their own go to the part whose id is the record index; if
// there is none, the record is skipped and stepping goes on.
bool CLubeMIPLubeAnimationPlayer::RunRecord(int opcode, std::uint32_t index)
{
    CLubeMIPDataStack& stream = m_data->GetStream();
    switch (opcode) {
    case kOpCreateParticles:
        return true;
    case kOpWait: {
        float seconds = 0.0f;
        stream.PopScalar(seconds);
        m_wait = seconds * 1000.0f;
        return false;
    }
    case kOpAudioLoad:
        if (CLubeSoundStore* store = CLubeSoundStore::Current())
            store->GetScriptObject()->LuaLoadSound(stream);
        return true;
    case kOpAudioPlay:
        PlaySound();
        return true;
    case kOpCreateAnimation:
        CreateSubPart(LubePartKind::Animation, index);
        return true;
    case kOpCreateGraphic:
        CreateSubPart(LubePartKind::Graphic, index);
        return true;
    case kOpBringToFront:
        MoveToFront(FindPartById(index));
        return true;
    case kOpTriggerPoint:
        if (CLubeMenuItemPart* part = FindPartById(index))
            Launch(part);
        return true;
    case kOpTriggerPointSimple:
        // A flag, not a counter: several trigger points within one update send one event.
        m_triggerPending = 1;
        return true;
    case kOpContentEnd:
    case kOpTimelineEnd:
        return false;
    default:
        break;
    }
    if (CLubeMenuItemPart* part = FindPartById(index)) {
        // A method that refuses the record's arguments raises; the record then changes nothing.
        try {
            part->ExecuteOpcode(opcode, stream);
        } catch (const LubeDataStackError& error) {
            xk_Log_Printf("MENU: [%s] record %d for part %u refused: %s", m_data->GetData()->GetName().c_str(),
                          opcode, index, error.what());
        }
    }
    return true;
}

void CLubeMIPLubeAnimationPlayer::CreateSubPart(LubePartKind kind, std::uint32_t index)
{
    CLubeMenuItemPart* part = m_item ? xk_Lube_CreatePart(kind, *m_item) : nullptr;
    if (!part)
        return;
    part->m_partId = index;
    AddChild(part);
}

void CLubeMIPLubeAnimationPlayer::PlaySound()
{
    const char* name = nullptr;
    m_data->GetStream().PopCString(name);
    CLubeSoundStore* store = CLubeSoundStore::Current();
    if (!store || !name || !*name)
        return;
    const float centre = CanvasCentreX();
    // Distance from the centre in half widths: with a centre of 640, a part drawn at 960 pans 0.5
    // and one at 0 pans -1. The position is the one stored by the last Render.
    const float panX = centre > 0.0f ? (m_screen.x - centre) / centre : 0.0f;
    store->PlayPannedByName(name, panX, 1.0f);
}

CLubeMenuItemPart* CLubeMIPLubeAnimationPlayer::FindPartById(std::uint32_t id)
{
    // A remembered null is an answer too and needs no tree check; a remembered part counts only
    // while the tree still holds it. The same rule applies to the map below, whose stale entry is
    // overwritten by a new search.
    if (m_lastId == std::int64_t(id) && (!m_lastPart || TreeHolds(*this, m_lastPart)))
        return m_lastPart;
    auto found = m_idMap.find(id);
    if (found == m_idMap.end() || (found->second && !TreeHolds(*this, found->second)))
        found = m_idMap.insert_or_assign(id, FindPart(id)).first;
    m_lastId = id;
    m_lastPart = found->second;
    return m_lastPart;
}

void CLubeMIPLubeAnimationPlayer::Launch(CLubeMenuItemPart* part)
{
    part->m_visible = 1;
    std::uint32_t key = 0;
    m_data->GetStream().PopU32(key);
    // One part per key: a launch under a key still in use replaces the earlier entry, and
    // LandParts no longer handles that part.
    m_inFlight[key] = part;
    float* x = &part->m_position.x;
    float* y = &part->m_position.y;
    if (!m_flightSet) {
        part->StartTransition(x, kDefaultFlightMs, kDefaultFlightX, kTransitionLinear);
        part->StartTransition(y, kDefaultFlightMs, kDefaultFlightArc, kTransitionEaseArc);
        return;
    }
    const std::int32_t duration = FlightMilliseconds(m_flightTime);
    // The x parameter is subtracted from the part's width, so 300 for a part 100 wide gives -200,
    // while y is passed on as it is.
    part->StartTransition(x, duration, part->m_size.x - m_flightX, kTransitionLinear);
    part->StartTransition(y, duration, m_flightY, m_lob ? kTransitionEaseLob : kTransitionLinear);
}

void CLubeMIPLubeAnimationPlayer::LandParts()
{
    for (auto it = m_inFlight.begin(); it != m_inFlight.end();) {
        CLubeMenuItemPart* part = it->second;
        // A part a script took out of the tree is no longer flying.
        if (!TreeHolds(*this, part)) {
            it = m_inFlight.erase(it);
            continue;
        }
        // Only x is watched, which is enough because Launch gives both axes the same duration.
        if (part->IsTransitionRunning(&part->m_position.x)) {
            ++it;
            continue;
        }
        part->m_visible = 0;
        m_landedPending = 1;
        it = m_inFlight.erase(it);
    }
}

void CLubeMIPLubeAnimationPlayer::Render(const xkM23& world, std::uint32_t) { m_screen.Store(world); }

void CLubeMIPLubeAnimationPlayer::PostUpdate(CLubeMenuItem* item)
{
    if (!item)
        return;
    // The handler may play, load or drop this part: take the pending messages first.
    const bool trigger = m_triggerPending, stop = m_stopPending, landed = m_landedPending;
    m_triggerPending = m_stopPending = m_landedPending = 0;
    // Copied because a handler may destroy this part before the later events are sent.
    const std::uint32_t partId = m_partId;
    if (trigger)
        item->SendPartEvent(partId, "trigger");
    if (stop)
        item->SendPartEvent(partId, "stop");
    if (landed)
        item->SendPartEvent(partId, "trigger");
}

}  // namespace XK
