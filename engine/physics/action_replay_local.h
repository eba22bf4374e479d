#pragma once
// The action replay's state, shared by its recording, ring and playback sources.

#include "engine/physics/action_replay.h"

#include "engine/foundation/time/clock.h"

#include <cstdint>

namespace XK {

struct ARSlot {
    uint8_t* start;
    uint8_t* cursor;
    uint8_t* end;
    int count;
    xkARType* type;
    bool inUse;
};

// Frame timing item.
struct ARFrameTiming {
    int32_t gameMs;
    uint16_t frameMs;
    int8_t gameDelta;
    int8_t frameDelta;
};

struct ARState {
    int state = 0;
    bool recording = false;
    bool playing = false;
    bool paused = false;
    bool startRequested = false;
    // Ring.
    uint8_t* start = nullptr;
    uint8_t* end = nullptr;
    uint8_t* head = nullptr;
    uint8_t* tail = nullptr;      // null while empty
    uint8_t* wrapPoint = nullptr; // end of valid data before the head wrapped
    uint8_t* cursor = nullptr;    // read cursor
    bool ownRing = false;
    uint16_t lastWords = 0;       // size of the newest chunk, the next header's first field
    // Slots.
    ARSlot* slots = nullptr;
    int slotCount = 0;
    // Types.
    xkARType* types = nullptr; // newest first
    xkARType* table[AR_MAX_TYPES] = {};
    int typeCount = 0;
    xkARType* frameTiming = nullptr;
    // Replay clock.
    float speed = -1.0f;
    float replaySeconds = 0.0f;
    float startSeconds = 0.0f;
    int32_t lagMs = 0;
    ARFrameTiming lastTiming{};
    ReplayClock clock;
    int32_t previousGameMs = 0;
    int32_t previousFrameMs = 0;
    xkARHooks hooks;
    bool panelOpen = false;
};

ARState& AR();

// ---- Ring (action_replay_ring.cpp)

// Writes a chunk of count items of the type (data bytes) at the head, invalidating the oldest
// chunks it overwrites.
void AR_Commit(xkARType* type, int count, const uint8_t* data, size_t bytes);
// The size in bytes of the chunk at p, header included.
size_t AR_ChunkSize(const uint8_t* p);
// The chunk after p (the head when p is the newest), and the one before p (null at the tail).
uint8_t* AR_NextChunk(uint8_t* p);
uint8_t* AR_PreviousChunk(uint8_t* p);
xkARType* AR_ChunkType(const uint8_t* p);
int AR_ChunkCount(const uint8_t* p);
// Bytes of one item at q of the type (lump word included).
size_t AR_ItemSize(const xkARType* type, const uint8_t* q);
void AR_EmptyRing();

} // namespace XK
