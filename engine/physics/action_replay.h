#pragma once
// The action replay: typed events recorded frame by frame into a ring buffer and played back
// forwards or backwards with a replay clock that stands in for the engine's frame clock. Outside
// playback its per-frame service is what advances the engine's frame clock.
//
// State: 0 off, 1 ready (types can be registered), 2 active (the ring exists and frame timing is
// recorded), 3 recording allowed (events are recorded while recording is switched on). Playing,
// paused and the start request are flags on top of an active state. The engine starts with the
// state at 0 and nothing in the game raises it; xk_ActionReplay_Initialise and
// xk_ActionReplay_BeginSession are how a tool or test switches it on.
//
// Items carry the lump pointer in full (pointer size), not a 32-bit word.
// Main thread only.

#include <cstddef>
#include <cstdint>

namespace XK {
class Lump;

// Result codes (no text in the engine's error table).
inline constexpr int AR_NEVER_STARTED = 231;
inline constexpr int AR_NOT_ACTIVE = 234;
inline constexpr int AR_NOT_PLAYING = 236;
inline constexpr int AR_ITEM_TOO_BIG = 238;
inline constexpr int AR_NO_SLOT = 239;
inline constexpr int AR_ALREADY_PLAYING = 243;

inline constexpr int AR_MAX_TYPES = 256; // the chunk header's 8-bit type index
inline constexpr int AR_NAME_SIZE = 32;

// Type options.
inline constexpr uint32_t AR_OPTION_NO_LUMP = 0x2;
inline constexpr uint32_t AR_OPTION_SEARCH_FLAGS_ONLY = 0x4;

// Debug output flag (xk_Log categories) that prints the diagnostics table at shut-down.
inline constexpr uint32_t AR_LOG_DIAGNOSTICS = 0x40;

// Where the timing panel draws: the 2D drawing layer implements it.
class IActionReplayPanelCanvas {
public:
    virtual ~IActionReplayPanelCanvas() = default;
    virtual void FillRect(float x, float y, float width, float height, uint32_t colour) = 0;
    virtual void DrawDebugTexture(float x, float y) = 0;
    virtual float ScreenWidth() const = 0;
};
} // namespace XK

struct xkARType;
using xkARSizeCallback = uint32_t (*)(XK::Lump* lump, const void* data);
using xkARPlaybackCallback = void (*)(xkARType* type, const void* data, const void* earlier, XK::Lump* lump,
                                      int direction);
using xkARSecondCallback = void (*)(xkARType* type, const void* data, const void* earlier, const void* evenEarlier,
                                    XK::Lump* lump, int direction);
using xkARFrameCallback = void (*)(xkARType* type);

struct xkARType {
    uint32_t dataSize;               // rounded up to 4; 0 when sized by callback
    uint32_t requestedSize;          // the size asked for (the bytes copied from the caller)
    xkARSizeCallback sizeCallback;
    xkARFrameCallback perFrame;      // called for each frame stepped in playback
    xkARPlaybackCallback playback;
    uint32_t options;
    int kind;                        // 0..6: what playing backwards does
    xkARSecondCallback second;
    int32_t itemsRecorded;
    int32_t grossBytes;              // 4 per chunk header plus the data
    char name[XK::AR_NAME_SIZE + 1];
    int index;
    xkARType* next;                  // newest first
};

// Hooks of the replay (none is set in the game).
struct xkARHooks {
    void (*pause)(bool paused) = nullptr;
    void (*stopStep)(bool* stop) = nullptr;
    void (*frame)(float frameTime, float replayTime) = nullptr;
    void (*chunk)(int type, float frameTime, float replayTime) = nullptr;
};
void xk_ActionReplay_SetHooks(const xkARHooks& hooks);

// ---- Life cycle

// State 0 -> 1: types can be registered. 0, or AR_NOT_ACTIVE when already above 0.
int xk_ActionReplay_Initialise();
// State 1 -> 2: a ring of ringBytes (own, or the caller's buffer when given) and slotCount record
// slots of slotBytes each; registers the frame timing type. 0, AR_NOT_ACTIVE when not ready, or
// 1 when the memory cannot be had.
int xk_ActionReplay_BeginSession(size_t ringBytes, void* buffer, int slotCount, size_t slotBytes);
// Recording on (state 3) or off (state 2). AR_NOT_ACTIVE when not active.
int xk_ActionReplay_SetRecording(bool on);
// AR_NOT_ACTIVE when not active; stops playback, frees the ring unless the caller supplied it;
// state 1.
int xk_ActionReplay_EndSession();
// Prints the diagnostics, frees every type; AR_NEVER_STARTED when the state is 0; otherwise ends
// the session when active, frees the slots, state 0.
int xk_ActionReplay_Shutdown();
int xk_ActionReplay_GetState();
// Every replay global back to 0 (what engine start-up does).
void xk_ActionReplay_Reset();

// ---- Types and recording

// Null while the state is 0, after 256 types, or without memory. Size 0 with a size callback
// sizes each item by the callback. Name null: "[anonymous]".
xkARType* xk_ActionReplay_RegisterEventType(const char* name, uint32_t size, xkARSizeCallback sizeCallback,
                                            xkARPlaybackCallback playback, uint32_t options, int kind,
                                            xkARSecondCallback second);
// AR_NOT_ACTIVE unless the state is at least 3, recording is on and no playback runs; AR_NO_SLOT
// when no record slot is free; otherwise 0 (an item too big for its slot is dropped).
int xk_ActionReplay_RecordEvent(xkARType* type, XK::Lump* lump, const void* data);
// A lump going away: its recorded items name no lump any more (their playback passes them over).
void xk_ActionReplay_ForgetLump(XK::Lump* lump);
// The registered type of an index, or null.
xkARType* xk_ActionReplay_TypeAt(int index);

// ---- Playback

// The per-frame service (engine frame update).
void xk_ActionReplay_Update();
// A start request: playback starts at the next update.
void xk_ActionReplay_RequestPlayback();
// AR_NOT_ACTIVE when not active, AR_ALREADY_PLAYING when playing; starts paused at the head.
int xk_ActionReplay_StartPlayback();
// 0 when already paused; AR_NOT_PLAYING when not playing.
int xk_ActionReplay_PausePlayback();
// AR_NOT_ACTIVE when not active; frees every slot, stops playing and empties the ring.
int xk_ActionReplay_StopPlayback();
// Steps the playback by n recorded frames (negative backwards), at most 10 either way.
void xk_ActionReplay_StepFrames(int n);
// The playback speed while playing and not paused, else 0.
float xk_ActionReplay_GetActivePlaybackTime();
// The playback speed while playing, else 0.
float xk_ActionReplay_GetReplayTime();
bool xk_ActionReplay_IsPlaying();
// The playback lag in milliseconds (time owed to the next recorded frame; 0 when not playing).
int32_t xk_ActionReplay_LagMs();
bool xk_ActionReplay_IsPaused();
// The replay time in seconds at the read cursor (valid while playing).
float xk_ActionReplay_GetReplaySeconds();
float xk_ActionReplay_GetSpeed();
// Number of chunks in the ring, oldest to newest (for diagnostics and tests).
int xk_ActionReplay_CountChunks();

// ---- Diagnostics

// The "xk_ShowAR" console command: opens the diagnostics panel and says so.
int xk_ShowAR(int argc, char** argv);
bool xk_ActionReplay_PanelOpen();
// Per frame while the panel is open: the translucent rectangle and the debug texture at the
// right-hand side; the seven values are formatted (replay clock while playing, else the frame
// clock) into lines, which are returned through lines when given and not drawn.
void xk_ActionReplay_DrawTimingPanel(XK::IActionReplayPanelCanvas* canvas, char (*lines)[64]);
