/*
 * Runs the recording side of action replay over one shared ARState. Its state number goes from 0
 * (not started) to 1 (initialised), 2 (session open) and 3 (recording), and BeginSession,
 * SetRecording and RecordEvent refuse to run in the wrong one. RecordEvent builds an item of a
 * registered type in a free staging slot, and AR_Commit copies it into the ring as a chunk.
 * EndSession goes back to 1; Shutdown goes to 0 and drops the types as well.
 */
#include "engine/physics/action_replay_local.h"

#include "engine/foundation/core/memory.h"
#include "engine/foundation/log/log.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace XK {

ARState& AR()
{
    static ARState state;
    return state;
}

namespace {

void FreeSlots()
{
    ARState& s = AR();
    for (int i = 0; i < s.slotCount; ++i)
        xk_Mem_FreeIfSet(s.slots[i].start);
    xk_Mem_FreeIfSet(s.slots);
    // Cleared so that a second call finds no slots and frees nothing twice.
    s.slots = nullptr;
    s.slotCount = 0;
}

// The log ends every line itself.
void PrintDiagnostics()
{
    const ARState& s = AR();
    const std::string rule(63, '=');
    xk_Log_PrintfIf(AR_LOG_DIAGNOSTICS, "ACTION REPLAY MEMORY DIAGNOSTICS");
    xk_Log_PrintfIf(AR_LOG_DIAGNOSTICS, "%s", rule.c_str());
    xk_Log_PrintfIf(AR_LOG_DIAGNOSTICS, "session_type                     chunk_size  nchunks gross_data\n");
    int total = 0;
    for (const xkARType* t = s.types; t; t = t->next) {
        xk_Log_PrintfIf(AR_LOG_DIAGNOSTICS, "%-32s %10i %8i %10i", t->name, int(t->dataSize), t->itemsRecorded,
                        t->grossBytes);
        total += t->grossBytes;
    }
    xk_Log_PrintfIf(AR_LOG_DIAGNOSTICS, "\n                                                     %10i", total);
    xk_Log_PrintfIf(AR_LOG_DIAGNOSTICS, "%s", rule.c_str());
}

} // namespace
} // namespace XK

using XK::AR;
using XK::ARState;

void xk_ActionReplay_SetHooks(const xkARHooks& hooks) { AR().hooks = hooks; }
int xk_ActionReplay_GetState() { return AR().state; }

void xk_ActionReplay_Reset()
{
    ARState& s = AR();
    XK::xk_Time_SetReplayClock(nullptr);
    // Pointers are dropped here without being freed, so memory still held has to go through
    // Shutdown first.
    s = ARState{};
}

int xk_ActionReplay_Initialise()
{
    ARState& s = AR();
    if (s.state != 0)
        return XK::AR_NOT_ACTIVE;
    s.state = 1;
    return 0;
}

int xk_ActionReplay_BeginSession(size_t ringBytes, void* buffer, int slotCount, size_t slotBytes)
{
    ARState& s = AR();
    if (s.state != 1 || slotCount <= 0 || ringBytes < 64 || slotBytes == 0)
        return XK::AR_NOT_ACTIVE;
    // Rounded down to whole 4-byte words, the unit in which chunk lengths are kept: 1003 becomes
    // 1000.
    ringBytes &= ~size_t{3};
    auto* ring = static_cast<uint8_t*>(buffer ? buffer : xk_Mem_Alloc(ringBytes, XK::MEM_ZERO));
    s.slots = static_cast<XK::ARSlot*>(xk_Mem_Alloc(sizeof(XK::ARSlot) * size_t(slotCount), XK::MEM_ZERO));
    if (!ring || !s.slots) {
        // Only a ring allocated here is given back; a caller's buffer stays the caller's. The
        // state is still 1, so the call can be repeated.
        if (!buffer)
            xk_Mem_FreeIfSet(ring);
        xk_Mem_FreeIfSet(s.slots);
        s.slots = nullptr;
        return 1;
    }
    s.slotCount = slotCount;
    for (int i = 0; i < slotCount; ++i) {
        // A failed slot allocation leaves a null start, which RecordEvent passes over.
        auto* bytes = static_cast<uint8_t*>(xk_Mem_Alloc(slotBytes, XK::MEM_ZERO));
        s.slots[i] = {bytes, bytes, bytes ? bytes + slotBytes : nullptr, 0, nullptr, false};
    }
    s.ownRing = buffer == nullptr;
    s.start = ring;
    s.end = ring + ringBytes;
    XK::AR_EmptyRing();
    s.state = 2;
    // Types outlive a session, so a later session before Shutdown finds this one already
    // registered.
    if (!s.frameTiming)
        s.frameTiming = xk_ActionReplay_RegisterEventType("FRAME_TIMING", sizeof(XK::ARFrameTiming), nullptr, nullptr,
                                                          XK::AR_OPTION_NO_LUMP, 0, nullptr);
    XK::xk_Time_SetReplayClock(&s.clock);
    return 0;
}

int xk_ActionReplay_SetRecording(bool on)
{
    ARState& s = AR();
    if (s.state < 2)
        return XK::AR_NOT_ACTIVE;
    s.recording = on;
    s.state = on ? 3 : 2;
    return 0;
}

int xk_ActionReplay_EndSession()
{
    ARState& s = AR();
    if (s.state < 2)
        return XK::AR_NOT_ACTIVE;
    // Playback stops while the ring pointers are still valid; they are cleared just below.
    xk_ActionReplay_StopPlayback();
    if (s.ownRing)
        xk_Mem_FreeIfSet(s.start);
    s.start = s.end = s.head = s.tail = s.wrapPoint = s.cursor = nullptr;
    s.recording = false;
    s.state = 1;
    XK::xk_Time_SetReplayClock(nullptr);
    return 0;
}

int xk_ActionReplay_Shutdown()
{
    ARState& s = AR();
    // Printed before the loop below, since it reads the type records that the loop frees.
    XK::PrintDiagnostics();
    for (xkARType* t = s.types; t;) {
        xkARType* next = t->next;
        xk_Mem_Free(t);
        t = next;
    }
    s.types = nullptr;
    std::memset(s.table, 0, sizeof s.table);
    s.typeCount = 0;
    // It pointed at one of the freed types; null makes the next BeginSession register it again.
    s.frameTiming = nullptr;
    if (s.state == 0)
        return XK::AR_NEVER_STARTED;
    if (s.state >= 2)
        xk_ActionReplay_EndSession();
    XK::FreeSlots();
    s.state = 0;
    return 0;
}

xkARType* xk_ActionReplay_RegisterEventType(const char* name, uint32_t size, xkARSizeCallback sizeCallback,
                                            xkARPlaybackCallback playback, uint32_t options, int kind,
                                            xkARSecondCallback second)
{
    ARState& s = AR();
    if (s.state == 0 || s.typeCount >= XK::AR_MAX_TYPES || (size == 0 && !sizeCallback))
        return nullptr;
    auto* type = static_cast<xkARType*>(xk_Mem_Alloc(sizeof(xkARType), XK::MEM_ZERO));
    if (!type)
        return nullptr;
    // Fixed sizes are rounded up to 4 bytes so that chunks stay whole words: 13 gives 16. Zero
    // marks a type whose size callback measures each item.
    type->dataSize = size ? (size + 3u) & ~3u : 0;
    type->requestedSize = size;
    type->sizeCallback = size ? nullptr : sizeCallback;
    type->playback = playback;
    type->options = options;
    type->kind = kind;
    type->second = second;
    std::snprintf(type->name, sizeof type->name, "%s", name ? name : "[anonymous]");
    // The index goes into each chunk header as one byte and leads back to the type through the
    // table, so it must not change while the ring holds chunks.
    type->index = s.typeCount;
    s.table[s.typeCount++] = type;
    type->next = s.types;
    s.types = type;
    return type;
}

xkARType* xk_ActionReplay_TypeAt(int index)
{
    return index >= 0 && index < XK::AR_MAX_TYPES ? AR().table[index] : nullptr;
}

int xk_ActionReplay_RecordEvent(xkARType* type, XK::Lump* lump, const void* data)
{
    ARState& s = AR();
    if (s.state < 3 || !s.recording || s.playing || !type)
        return XK::AR_NOT_ACTIVE;
    // The first free slot is taken and stays marked while the size callback runs, so a nested call
    // would take another one.
    XK::ARSlot* slot = nullptr;
    for (int i = 0; i < s.slotCount && !slot; ++i) {
        if (!s.slots[i].inUse && s.slots[i].start)
            slot = &s.slots[i];
    }
    if (!slot)
        return XK::AR_NO_SLOT;
    *slot = {slot->start, slot->start, slot->end, 0, type, true};
    const size_t lumpBytes = (type->options & XK::AR_OPTION_NO_LUMP) ? 0 : sizeof(XK::Lump*);
    const size_t dataBytes = type->dataSize ? type->dataSize : ((type->sizeCallback(lump, data) + 3u) & ~3u);
    if (lumpBytes + dataBytes <= size_t(slot->end - slot->cursor)) {
        std::memcpy(slot->cursor, &lump, lumpBytes);
        // Cleared first so that padding holds zeros and not an earlier item's bytes: with 13
        // requested bytes stored in 16, the last three are 0.
        std::memset(slot->cursor + lumpBytes, 0, dataBytes);
        // The unpadded length, so that the copy does not read past the caller's data.
        const size_t given = type->dataSize ? type->requestedSize : type->sizeCallback(lump, data);
        std::memcpy(slot->cursor + lumpBytes, data, given < dataBytes ? given : dataBytes);
        slot->cursor += lumpBytes + dataBytes;
        slot->count = 1;
        XK::AR_Commit(type, slot->count, slot->start, size_t(slot->cursor - slot->start));
    }
    // An item that does not fit its slot (238) is dropped; the call still succeeds.
    slot->inUse = false;
    return 0;
}

// Walks from the newest chunk back to the tail and nulls each stored pointer to this lump. The
// items stay in the ring, now without a lump.
void xk_ActionReplay_ForgetLump(XK::Lump* lump)
{
    ARState& s = AR();
    if (s.state < 2 || !s.tail || !lump)
        return;
    XK::Lump* const none = nullptr;
    for (uint8_t* p = XK::AR_PreviousChunk(s.head); p; p = XK::AR_PreviousChunk(p)) {
        const xkARType* type = XK::AR_ChunkType(p);
        if (!type || (type->options & XK::AR_OPTION_NO_LUMP))
            continue;
        // Items follow the 4-byte header, where a pointer may be unaligned; hence memcmp and
        // memcpy.
        uint8_t* item = p + 4;
        // AR_ItemSize rereads the pointer, which may just have been nulled, so a size callback
        // must give the same length for a null lump.
        for (int i = 0; i < XK::AR_ChunkCount(p); ++i, item += XK::AR_ItemSize(type, item)) {
            if (std::memcmp(item, &lump, sizeof lump) == 0)
                std::memcpy(item, &none, sizeof none);
        }
    }
}
