/*
 * Drives the action replay through its public calls: recording into a ring, wrapping, stepping
 * through playback and drawing the timing panel. The fixture resets the replay and starts the
 * clock before each test, then undoes both. Registered event types share one playback callback,
 * which logs the value and direction it receives in g_seen, so the tests check playback by
 * comparing that list in order. A test that steps more than once clears the list wherever it wants
 * to see one step alone.
 */
#include "engine/physics/action_replay.h"

#include "engine/foundation/log/log.h"
#include "engine/foundation/time/clock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Seen {
    std::vector<std::pair<int, int>> calls; // value, direction
};
// Global because the playback callback is a plain function with no place for a test's own pointer.
// SetUp empties it, so calls from one test do not show up in the next.
Seen g_seen;

// Reads just the first four bytes, so the data of an event type played back here must begin with
// an int, whatever its full size.
void Playback(xkARType*, const void* data, const void*, XK::Lump*, int direction)
{
    int value;
    std::memcpy(&value, data, sizeof value);
    g_seen.calls.push_back({value, direction});
}

class ActionReplay : public ::testing::Test {
protected:
    void SetUp() override
    {
        xk_ActionReplay_Reset();
        XK::xk_Time_Init(XK::kFrameRateFree, 0);
        g_seen = {};
    }
    void TearDown() override
    {
        // Harmless after a test that has already shut down or never initialised: the call then
        // returns a code, which is ignored here.
        xk_ActionReplay_Shutdown();
        xk_ActionReplay_Reset();
        XK::xk_Time_Shutdown();
    }
    // Ready, with a session of the given ring and recording on.
    void Start(size_t ring, size_t slotBytes = 256)
    {
        ASSERT_EQ(xk_ActionReplay_Initialise(), 0);
        ASSERT_EQ(xk_ActionReplay_BeginSession(ring, nullptr, 2, slotBytes), 0);
        ASSERT_EQ(xk_ActionReplay_SetRecording(true), 0);
    }
};

// Nothing has called Initialise here, so registering gives null and recording is refused. The 5 ms
// wait makes sure there is elapsed time for Update to add to the game clock.
TEST_F(ActionReplay, OffStateRefusesAndStillAdvancesTheClock)
{
    EXPECT_EQ(xk_ActionReplay_GetState(), 0);
    EXPECT_EQ(xk_ActionReplay_RegisterEventType("X", 4, nullptr, Playback, 0, 1, nullptr), nullptr);
    int value = 1;
    EXPECT_EQ(xk_ActionReplay_RecordEvent(nullptr, nullptr, &value), XK::AR_NOT_ACTIVE);
    EXPECT_EQ(xk_ActionReplay_StartPlayback(), XK::AR_NOT_ACTIVE);
    EXPECT_EQ(xk_ActionReplay_PausePlayback(), XK::AR_NOT_PLAYING);
    const int32_t before = XK::xk_Time_GameMs();
    XK::xk_Time_WaitMs(5);
    xk_ActionReplay_Update();
    EXPECT_NE(XK::xk_Time_GameMs(), before);
    EXPECT_EQ(xk_ActionReplay_GetActivePlaybackTime(), 0.0f);
    EXPECT_EQ(xk_ActionReplay_Shutdown(), XK::AR_NEVER_STARTED);
}

// An oversized item is dropped without an error, so the chunk count is what shows the loss. The
// second type takes its size from a callback, and its one stored item must then appear in the
// totals and in the log table.
TEST_F(ActionReplay, RecordingNeedsRecordingOnAndDropsItemsTooBigForTheirSlot)
{
    Start(1024, 16);
    xkARType* type = xk_ActionReplay_RegisterEventType("Big", 20, nullptr, Playback, 0, 1, nullptr);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->index, 1); // frame timing registered first
    char data[20] = {};
    EXPECT_EQ(xk_ActionReplay_RecordEvent(type, nullptr, data), 0); // dropped: 8 + 20 > 16
    EXPECT_EQ(xk_ActionReplay_CountChunks(), 0);
    xkARType* sized = xk_ActionReplay_RegisterEventType(
        nullptr, 0, [](XK::Lump*, const void*) { return 3u; }, Playback, XK::AR_OPTION_NO_LUMP, 0, nullptr);
    ASSERT_NE(sized, nullptr);
    EXPECT_STREQ(sized->name, "[anonymous]");
    EXPECT_EQ(sized->dataSize, 0u); // shown as 0 in the diagnostics table
    // The callback's 3 bytes are the two letters and the terminator. Rounded to 4, they leave 4 of
    // the 8 gross bytes for the header of an item without a lump.
    EXPECT_EQ(xk_ActionReplay_RecordEvent(sized, nullptr, "ab"), 0);
    EXPECT_EQ(sized->itemsRecorded, 1);
    EXPECT_EQ(sized->grossBytes, 8); // header and 3 bytes rounded to 4
    ASSERT_EQ(xk_ActionReplay_SetRecording(false), 0);
    EXPECT_EQ(xk_ActionReplay_RecordEvent(sized, nullptr, "ab"), XK::AR_NOT_ACTIVE);

    // The diagnostics table at shut-down, with the debug output flag set.
    xk_Log_SetCategories(XK::AR_LOG_DIAGNOSTICS);
    EXPECT_EQ(xk_ActionReplay_Shutdown(), 0);
    xk_Log_SetCategories(0);
    // Flushed first, so that the table is in the file before it is read back.
    xk_Log_Flush();
    std::ifstream in(xk_Log_Path());
    std::stringstream log;
    log << in.rdbuf();
    // The rule of 63 signs spans the columns of a row: 32 + 10 + 8 + 10 characters and three
    // spaces.
    EXPECT_NE(log.str().find("ACTION REPLAY MEMORY DIAGNOSTICS\n" + std::string(63, '=') +
                             "\nsession_type                     chunk_size  nchunks gross_data\n\n"),
              std::string::npos)
        << log.str();
    char line[128];
    std::snprintf(line, sizeof line, "%-32s %10i %8i %10i\n", "[anonymous]", 0, 1, 8);
    EXPECT_NE(log.str().find(line), std::string::npos) << log.str();
}

// Update is not called, so the ring holds value chunks alone and the counts come out exact.
TEST_F(ActionReplay, ChunksWrapAndInvalidateTheOldest)
{
    Start(256);
    xkARType* type = xk_ActionReplay_RegisterEventType("Value", 20, nullptr, Playback, 0, 1, nullptr);
    ASSERT_NE(type, nullptr);
    int record[5] = {};
    // Each chunk takes 4 + 8 + 20 = 32 bytes: eight fill the ring.
    for (int i = 0; i < 8; ++i) {
        record[0] = i;
        ASSERT_EQ(xk_ActionReplay_RecordEvent(type, nullptr, record), 0);
    }
    EXPECT_EQ(xk_ActionReplay_CountChunks(), 8);
    // Values 8, 9 and 10 take the room of 0, 1 and 2, and 3 goes as well: 11 recorded less 4
    // leaves 7.
    for (int i = 8; i < 11; ++i) {
        record[0] = i;
        ASSERT_EQ(xk_ActionReplay_RecordEvent(type, nullptr, record), 0);
    }
    // The head may not meet the tail (a full ring would read as empty), so one more chunk goes.
    EXPECT_EQ(xk_ActionReplay_CountChunks(), 7);
    // Playing every chunk backwards from the newest reaches exactly the seven kept, 10 down to 4.
    ASSERT_EQ(xk_ActionReplay_SetRecording(false), 0);
    ASSERT_EQ(xk_ActionReplay_StartPlayback(), 0);
    xk_ActionReplay_StepFrames(-1); // no frame timing chunk: one step goes to the tail
    std::vector<int> values;
    for (const auto& call : g_seen.calls) {
        EXPECT_EQ(call.second, -1);
        values.push_back(call.first);
    }
    EXPECT_EQ(values, (std::vector<int>{10, 9, 8, 7, 6, 5, 4}));
}

TEST_F(ActionReplay, PlaybackStepsFramesAndTurnsAtTheEnds)
{
    Start(4096);
    xkARType* type = xk_ActionReplay_RegisterEventType("Value", 4, nullptr, Playback, 0, 1, nullptr);
    for (int frame = 0; frame < 4; ++frame) {
        // Update comes before the value, so each frame is a timing event followed by its number.
        // Stepping uses the timing events as frame borders.
        xk_ActionReplay_Update(); // the frame timing event
        ASSERT_EQ(xk_ActionReplay_RecordEvent(type, nullptr, &frame), 0);
    }
    ASSERT_EQ(xk_ActionReplay_StartPlayback(), 0);
    EXPECT_EQ(xk_ActionReplay_StartPlayback(), XK::AR_ALREADY_PLAYING);
    EXPECT_TRUE(xk_ActionReplay_IsPaused());
    EXPECT_EQ(xk_ActionReplay_GetSpeed(), -1.0f);
    EXPECT_EQ(xk_ActionReplay_GetActivePlaybackTime(), 0.0f); // paused
    EXPECT_EQ(xk_ActionReplay_GetReplayTime(), -1.0f);
    EXPECT_EQ(xk_ActionReplay_RecordEvent(type, nullptr, &type), XK::AR_NOT_ACTIVE); // not while playing

    // Playback starts at the newest end, so two steps back apply 3 and then 2. The step forward
    // that follows applies 2 again, now with direction +1.
    xk_ActionReplay_StepFrames(-2);
    EXPECT_EQ(g_seen.calls, (std::vector<std::pair<int, int>>{{3, -1}, {2, -1}}));
    g_seen = {};
    xk_ActionReplay_StepFrames(1);
    EXPECT_EQ(g_seen.calls, (std::vector<std::pair<int, int>>{{2, 1}}));
    g_seen = {};
    // Backwards past the tail: the direction turns to +1 and playback pauses.
    xk_ActionReplay_StepFrames(-10);
    // After that forward step the position is behind 2, so going back applies 2, 1 and 0 and then
    // meets the tail, well short of ten frames.
    EXPECT_EQ(g_seen.calls.size(), 3u);
    EXPECT_EQ(xk_ActionReplay_GetSpeed(), 1.0f);
    EXPECT_TRUE(xk_ActionReplay_IsPaused());
    xk_ActionReplay_StepFrames(-1); // at the tail already: nothing more is applied
    EXPECT_EQ(g_seen.calls.size(), 3u);
    EXPECT_EQ(xk_ActionReplay_PausePlayback(), 0);

    EXPECT_EQ(xk_ActionReplay_StopPlayback(), 0);
    EXPECT_FALSE(xk_ActionReplay_IsPlaying());
    EXPECT_EQ(xk_ActionReplay_CountChunks(), 0);
    // Ending the session returns to the initialised state 1, not to 0, and a second call finds no
    // session to end.
    EXPECT_EQ(xk_ActionReplay_EndSession(), 0);
    EXPECT_EQ(xk_ActionReplay_GetState(), 1);
    EXPECT_EQ(xk_ActionReplay_EndSession(), XK::AR_NOT_ACTIVE);
}

// The canvas writes each draw call down as text, so one comparison checks positions, colour and
// order together. The box sits against the right edge: 640 - 170 = 470.
TEST_F(ActionReplay, TimingPanelDrawsItsBoxAndFormatsTheValues)
{
    struct Canvas : XK::IActionReplayPanelCanvas {
        std::vector<std::string> calls;
        void FillRect(float x, float y, float w, float h, uint32_t colour) override
        {
            calls.push_back("rect " + std::to_string(int(x)) + " " + std::to_string(int(y)) + " " +
                            std::to_string(int(w)) + " " + std::to_string(int(h)) + " " + std::to_string(colour));
        }
        void DrawDebugTexture(float x, float) override { calls.push_back("texture " + std::to_string(int(x))); }
        float ScreenWidth() const override { return 640; }
    } canvas;
    char lines[7][64] = {};
    xk_ActionReplay_DrawTimingPanel(&canvas, lines);
    EXPECT_TRUE(canvas.calls.empty()); // closed until xk_ShowAR
    xk_ShowAR(0, nullptr);
    xk_ActionReplay_DrawTimingPanel(&canvas, lines);
    EXPECT_EQ(canvas.calls, (std::vector<std::string>{"rect 470 0 170 84 " + std::to_string(0x80000080u), "texture 470"}));
    EXPECT_EQ(std::string(lines[6]), "Mechanics overrun 0.000");
    // Finding the text at position 0 checks the start of the line alone, since the time after it
    // is not fixed.
    EXPECT_EQ(std::string(lines[0]).rfind("Estmtd next Render Time ", 0), 0u);
}

} // namespace
