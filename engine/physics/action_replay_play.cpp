/*
 * Moves a read cursor through the recorded chunks and applies their items through the type
 * callbacks, one recorded frame per step. Frame timing chunks divide the ring into frames, so a
 * step ends on one of them or at an end of the ring. The update either advances the engine clock
 * and records its timing or, while playing, steps by the speed and then catches up on owed time. A
 * step calls Locate to refresh the replay clock before it updates the engine clock. State is
 * shared through AR().
 */
#include "engine/physics/action_replay_local.h"

#include "engine/console/console.h"
#include "engine/foundation/time/clock.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace XK {
namespace {

constexpr int kMaxStep = 10;
constexpr float kSearchSeconds = 5.0f;
constexpr int32_t kMaxLagMs = 500;

bool IsTiming(const uint8_t* p) { return AR_ChunkType(p) == AR().frameTiming; }

ARFrameTiming TimingOf(const uint8_t* p)
{
    ARFrameTiming timing;
    std::memcpy(&timing, p + 4, sizeof timing);
    return timing;
}

// The pointer is copied out bytewise because an item starts 4 bytes into its chunk and need not be
// aligned for a pointer. Types without a lump yield null, which lets SearchEarlier compare lumps
// for them too.
Lump* LumpOf(const xkARType* type, const uint8_t* item)
{
    Lump* lump = nullptr;
    if (!(type->options & AR_OPTION_NO_LUMP))
        std::memcpy(&lump, item, sizeof lump);
    return lump;
}

const uint8_t* DataOf(const xkARType* type, const uint8_t* item)
{
    return item + ((type->options & AR_OPTION_NO_LUMP) ? 0 : sizeof(Lump*));
}

// The replay time from the newest frame timing chunk at or before the cursor.
void Locate()
{
    ARState& s = AR();
    // The head is where the next chunk will go, not a chunk itself, so the search starts one
    // before it. When no timing chunk is found, the last timing stays in use.
    for (uint8_t* p = s.cursor == s.head ? AR_PreviousChunk(s.head) : s.cursor; p; p = AR_PreviousChunk(p)) {
        if (IsTiming(p)) {
            s.lastTiming = TimingOf(p);
            break;
        }
    }
    const ARFrameTiming& t = s.lastTiming;
    s.replaySeconds = float(t.gameMs) * 0.001f;
    ReplayClock& c = s.clock;
    c.playingBack = s.playing && s.state >= 2;
    c.paused = s.paused;
    c.speed = s.speed;
    c.values[0] = s.replaySeconds;
    // The deltas are previous minus current, so adding one gives the frame before: 1040 ms with a
    // delta of -40 gives 1.0 s.
    c.values[1] = float(t.gameMs + t.gameDelta) * 0.001f;
    c.values[2] = s.replaySeconds;
    c.values[3] = float(t.frameMs) * 0.001f;
    c.values[4] = c.values[3];
    c.values[5] = float(t.frameMs + t.frameDelta) * 0.001f;
}

// Earlier items of the type and lump before chunk p, newest first, within five seconds of
// replay time; found[0] the nearest, found[1] the next whose data differs from found[0].
int SearchEarlier(uint8_t* p, const xkARType* type, Lump* lump, size_t bytes, const uint8_t* found[2])
{
    float time = AR().replaySeconds;
    int n = 0;
    for (uint8_t* q = AR_PreviousChunk(p); q && n < 2; q = AR_PreviousChunk(q)) {
        if (IsTiming(q)) {
            time = float(TimingOf(q).gameMs) * 0.001f;
            if (std::fabs(AR().replaySeconds - time) > kSearchSeconds)
                break;
            continue;
        }
        if (AR_ChunkType(q) != type)
            continue;
        const uint8_t* item = q + 4;
        for (int i = 0; i < AR_ChunkCount(q) && n < 2; ++i, item += AR_ItemSize(type, item)) {
            if (LumpOf(type, item) != lump)
                continue;
            // A second item must differ from the first, so a value recorded again unchanged does
            // not hide the one before it.
            if (n == 1 && std::memcmp(DataOf(type, item), found[0], bytes) == 0)
                continue;
            found[n++] = DataOf(type, item);
        }
    }
    return n;
}

// Forwards, each item's own data is played whatever the kind. Backwards, the value to restore is
// the one that held before the item, so kinds 2, 3 and 6 look for it: with 5 recorded and later 7,
// stepping back over 7 hands the callback 5.
void ApplyChunk(uint8_t* p, int direction)
{
    ARState& s = AR();
    xkARType* type = AR_ChunkType(p);
    const uint8_t* item = p + 4;
    for (int i = 0; i < AR_ChunkCount(p); ++i) {
        const size_t size = AR_ItemSize(type, item);
        Lump* lump = LumpOf(type, item);
        const uint8_t* data = DataOf(type, item);
        const size_t bytes = size - size_t(data - item);
        const uint8_t* found[2] = {};
        if (direction > 0) {
            if (type->playback)
                type->playback(type, data, nullptr, lump, 1);
        } else {
            switch (type->kind) {
            case 1:
                if (type->playback)
                    type->playback(type, data, nullptr, lump, -1);
                break;
            case 2:
            case 3:
                // Without an earlier item, kind 2 plays nothing, while kind 3 falls back on the
                // item's own data.
                if (SearchEarlier(p, type, lump, bytes, found) > 0 && type->playback)
                    type->playback(type, found[0], nullptr, lump, -1);
                else if (type->kind == 3 && type->playback)
                    type->playback(type, data, nullptr, lump, -1);
                break;
            case 4:
                SearchEarlier(p, type, lump, bytes, found);
                if (type->second)
                    type->second(type, data, found[0], nullptr, lump, 1);
                break;
            case 5:
                if (type->second)
                    type->second(type, data, nullptr, nullptr, lump, 1);
                break;
            case 6:
                SearchEarlier(p, type, lump, bytes, found);
                if (type->second && found[0])
                    type->second(type, found[0], found[1], nullptr, lump, 1);
                break;
            default:
                break;
            }
        }
        item += size;
    }
    if (s.hooks.chunk)
        s.hooks.chunk(type->index, s.clock.values[3], s.replaySeconds);
}

bool AtHead() { return AR().cursor == AR().head; }
bool AtTail() { return !AR().tail || AR().cursor == AR().tail; }

void SetPaused(bool paused)
{
    ARState& s = AR();
    s.paused = paused;
    s.clock.paused = paused;
    if (s.hooks.pause)
        s.hooks.pause(paused);
}

// Turns the direction and pauses at an end.
bool ApplyEndRule()
{
    ARState& s = AR();
    if ((AtHead() && s.speed > 0) || (AtTail() && s.speed < 0)) {
        // At the head of a filled ring the only way is back, so the speed becomes -1; at the tail,
        // or in an empty ring, it becomes 1. Locate then copies the new speed into the clock.
        s.speed = AtHead() && s.tail ? -1.0f : 1.0f;
        SetPaused(true);
        Locate();
        return true;
    }
    return false;
}

// With T1 A B T2 in the ring, T being timing chunks, a step forwards from T1 applies A and B and
// stops on T2; a step back from T2 applies B, then A, and stops on T1. The result is false when
// the cursor was already at the end or the stopStep hook asks to stop.
bool StepOneFrame(bool forwards)
{
    ARState& s = AR();
    if (forwards) {
        if (AtHead())
            return false;
        if (IsTiming(s.cursor))
            s.cursor = AR_NextChunk(s.cursor);
        while (!AtHead() && !IsTiming(s.cursor)) {
            ApplyChunk(s.cursor, 1);
            s.cursor = AR_NextChunk(s.cursor);
        }
    } else {
        if (AtTail())
            return false;
        while (uint8_t* p = AR_PreviousChunk(s.cursor)) {
            s.cursor = p;
            if (IsTiming(p))
                break;
            ApplyChunk(p, -1);
        }
    }
    Locate();
    xk_Time_Update();
    for (xkARType* t = s.types; t; t = t->next) {
        if (t->perFrame)
            t->perFrame(t);
    }
    if (s.hooks.frame)
        s.hooks.frame(s.clock.values[3], s.replaySeconds);
    bool stop = false;
    if (s.hooks.stopStep)
        s.hooks.stopStep(&stop);
    return !stop;
}

void PlayUpdate()
{
    ARState& s = AR();
    if (s.paused) {
        s.lagMs = 0;
        Locate();
        xk_Time_Update();
        return;
    }
    const float speed = s.speed;
    xk_ActionReplay_StepFrames(int(speed));
    // Owed time is caught up only at normal speed, in either direction; other speeds just step and
    // owe nothing.
    if (std::fabs(speed) != 1.0f || !s.playing || s.paused) {
        s.lagMs = 0;
        return;
    }
    s.lagMs += s.clock.position;
    s.clock.position = 0;
    if (s.lagMs > kMaxLagMs)
        s.lagMs = 0;
    const bool forwards = speed > 0;
    for (;;) {
        uint8_t* next = forwards ? s.cursor : AR_PreviousChunk(s.cursor);
        while (next && next != s.head && !IsTiming(next))
            next = forwards ? AR_NextChunk(next) : AR_PreviousChunk(next);
        if (!next || next == s.head)
            break;
        const int32_t replayMs = int32_t(s.replaySeconds * 1000.0f);
        const int32_t frameMs = TimingOf(next).gameMs;
        // Played backwards, a step needs a negative lag: at 2000 ms, with the next timing chunk at
        // 1960 and a lag of -50, 50 > 40 takes the step and leaves -10, too little for another 40
        // ms frame.
        if (!(speed * float(s.lagMs) > float(frameMs - replayMs) * speed))
            return; // keep the lag for the next update
        s.lagMs += replayMs - frameMs;
        if (!StepOneFrame(forwards))
            break;
    }
    s.lagMs = 0;
}

// The previous values are refreshed even when RecordEvent turns the item away, so the first frame
// recorded later has deltas against the frame just before it.
void RecordFrameTiming()
{
    ARState& s = AR();
    ARFrameTiming t{xk_Time_GameMs(), uint16_t(xk_Time_FrameMs()), int8_t(s.previousGameMs - xk_Time_GameMs()),
                    int8_t(s.previousFrameMs - xk_Time_FrameMs())};
    s.previousGameMs = t.gameMs;
    s.previousFrameMs = t.frameMs;
    xk_ActionReplay_RecordEvent(s.frameTiming, nullptr, &t);
}

} // namespace
} // namespace XK

using XK::AR;
using XK::ARState;

void xk_ActionReplay_Update()
{
    ARState& s = AR();
    if (s.startRequested) {
        s.startRequested = false;
        xk_ActionReplay_StartPlayback();
    }
    if (!s.playing || s.state < 2) {
        // The clock moves first so that the timing chunk carries the new frame's time and stands
        // before the events recorded after this update.
        XK::xk_Time_Update();
        if (s.state >= 2)
            XK::RecordFrameTiming();
        return;
    }
    XK::PlayUpdate();
}

void xk_ActionReplay_RequestPlayback() { AR().startRequested = true; }

int xk_ActionReplay_StartPlayback()
{
    ARState& s = AR();
    if (s.state < 2)
        return XK::AR_NOT_ACTIVE;
    if (s.playing)
        return XK::AR_ALREADY_PLAYING;
    // Playback starts backwards since nothing lies after the head; for an empty ring ApplyEndRule
    // makes the speed 1.
    s.speed = -1.0f;
    s.cursor = s.head;
    s.playing = true;
    XK::SetPaused(true);
    XK::ApplyEndRule();
    XK::Locate();
    s.startSeconds = s.replaySeconds;
    return 0;
}

int xk_ActionReplay_PausePlayback()
{
    ARState& s = AR();
    if (s.playing && s.paused)
        return 0;
    if (!s.playing)
        return XK::AR_NOT_PLAYING;
    XK::SetPaused(true);
    return 0;
}

// Discards the recording and the record slots in use, so playback cannot be resumed; the state and
// the recording switch stay as they were.
int xk_ActionReplay_StopPlayback()
{
    ARState& s = AR();
    if (s.state < 2)
        return XK::AR_NOT_ACTIVE;
    for (int i = 0; i < s.slotCount; ++i)
        s.slots[i].inUse = false;
    s.cursor = nullptr;
    s.startRequested = s.playing = s.paused = false;
    s.clock = XK::ReplayClock{};
    s.lagMs = 0;
    XK::AR_EmptyRing();
    return 0;
}

// Works while paused too. The speed is n only during the step, so that Locate and ApplyEndRule see
// its direction; a former speed of at least 1 either way then returns. If an end is reached, the
// speed ApplyEndRule chose stays.
void xk_ActionReplay_StepFrames(int n)
{
    ARState& s = AR();
    if (!s.playing || n == 0)
        return;
    const float previous = s.speed;
    s.speed = float(n);
    if ((n > 0 && XK::AtHead()) || (n < 0 && XK::AtTail())) {
        XK::ApplyEndRule();
        return;
    }
    // Clamping before negating means -25 gives 10 and the lowest int is not negated.
    const int frames = n > 0 ? (n > XK::kMaxStep ? XK::kMaxStep : n) : (n < -XK::kMaxStep ? XK::kMaxStep : -n);
    for (int i = 0; i < frames; ++i) {
        if (!XK::StepOneFrame(n > 0))
            break;
    }
    if (XK::ApplyEndRule())
        return;
    if (std::fabs(previous) >= 1.0f)
        s.speed = previous;
}

float xk_ActionReplay_GetActivePlaybackTime() { return AR().playing && !AR().paused ? AR().speed : 0.0f; }
float xk_ActionReplay_GetReplayTime() { return AR().playing ? AR().speed : 0.0f; }
bool xk_ActionReplay_IsPlaying() { return AR().playing; }
bool xk_ActionReplay_IsPaused() { return AR().paused; }
int32_t xk_ActionReplay_LagMs() { return AR().playing ? AR().lagMs : 0; }
float xk_ActionReplay_GetReplaySeconds() { return AR().replaySeconds; }
float xk_ActionReplay_GetSpeed() { return AR().speed; }

int xk_ActionReplay_CountChunks()
{
    int n = 0;
    for (uint8_t* p = AR().tail; p && p != AR().head; p = XK::AR_NextChunk(p))
        ++n;
    return n;
}

int xk_ShowAR(int, char**)
{
    AR().panelOpen = true;
    xk_Console_Print("Action replay & timing diagnostics activated\n");
    return 0;
}

bool xk_ActionReplay_PanelOpen() { return AR().panelOpen; }

void xk_ActionReplay_DrawTimingPanel(XK::IActionReplayPanelCanvas* canvas, char (*lines)[64])
{
    ARState& s = AR();
    if (!s.panelOpen || !canvas)
        return;
    constexpr float kWidth = 170.0f, kHeight = 84.0f;
    const float x = canvas->ScreenWidth() - kWidth;
    canvas->FillRect(x, 0.0f, kWidth, kHeight, 0x80000080u);
    canvas->DrawDebugTexture(x, 0.0f);
    static const char* const kLabels[] = {"Estmtd next Render Time",  "Estmtd Last Render Time",
                                          "Actual Last Render Time",  "Estmtd next Frame Period",
                                          "Estmtd Last Frame Period", "Actual Last Frame Period",
                                          "Mechanics overrun"};
    const bool playing = s.playing;
    const float frame = playing ? s.clock.values[3] : XK::xk_Time_FrameSeconds();
    const float game = playing ? s.replaySeconds : XK::xk_Time_GameSeconds();
    // The order must follow kLabels. At 2.0 s with a 0.04 s frame the first line ends in 2.040.
    // When given, lines needs room for seven rows.
    const float values[] = {game + frame, game, playing ? s.clock.values[2] : XK::xk_Time_RealSeconds(),
                            frame,        playing ? s.clock.values[5] : XK::xk_Time_PrevFrameSeconds(),
                            playing ? s.clock.values[4] : XK::xk_Time_RawFrameSeconds(), 0.0f};
    for (int i = 0; i < 7 && lines; ++i)
        std::snprintf(lines[i], 64, "%s %.3f", kLabels[i], double(values[i]));
}
