// The key event ring and the characters of presses, text and repeats.

#include "engine/input/key_events.h"
#include "engine/input/tests/input_fixture.h"

namespace XK::Test {
namespace {

void Drain() {
  while (!xk_KeyQueue_IsEmpty()) {
    xk_KeyQueue_Pop();
  }
}

TEST(KeyQueue, FullRingReadsEmptyAndKeepsOnlyLaterPushes) {
  Drain();
  for (int i = 0; i < kKeyQueueSize; ++i) {
    xk_KeyQueue_Push(0, 1 + i % 200, 'x');
  }
  EXPECT_TRUE(xk_KeyQueue_IsEmpty());
  EXPECT_EQ(xk_KeyQueue_Pop(), 0);
  xk_KeyQueue_Push(0, 57, ' ');
  EXPECT_EQ(xk_KeyQueue_PeekChar(), ' ');
  EXPECT_EQ(xk_KeyQueue_Pop(), 57);
  EXPECT_TRUE(xk_KeyQueue_IsEmpty());
}

TEST(KeyQueue, StaleEventsAreDroppedUpToTheFirstYoungerOne) {
  Drain();
  xk_KeyQueue_Push(0, 30, 'a');
  xk_KeyQueue_Push(500, 48, 'b');
  xk_KeyQueue_DropStale(1001);
  EXPECT_EQ(xk_KeyQueue_PeekChar(), 'b');
  xk_KeyQueue_DropStale(1400);
  EXPECT_EQ(xk_KeyQueue_Pop(), 48);
}

TEST_F(InputTest, PressesTakeTheirTextAndRepeatsUseTheTables) {
  xk_Keyboard_InitCharTable();
  Start();
  Drain();
  Press(18);       // E
  Text(0xE9);      // é, as the layout typed it
  Text(0x263A);    // outside 8 bits: not queued
  Press(kKeyLeft);
  Frame();
  EXPECT_EQ(xk_KeyQueue_PeekChar(), 0xE9);
  EXPECT_EQ(xk_KeyQueue_Pop(), 18);
  EXPECT_EQ(xk_KeyQueue_PeekChar(), 29);
  EXPECT_EQ(xk_KeyQueue_Pop(), kKeyLeft);
  EXPECT_TRUE(xk_KeyQueue_IsEmpty());
  Release(18);
  for (int i = 0; i < 12 && xk_KeyQueue_IsEmpty(); ++i) {
    Frame(0.02f);
  }
  EXPECT_EQ(xk_KeyQueue_PeekChar(), 29);
  EXPECT_EQ(xk_KeyQueue_Pop(), kKeyLeft);
}

TEST_F(InputTest, MessageModeKeysSetStatesAndAltReadsAsBoth) {
  devices.SetStartable(false);
  xk_Keyboard_InitCharTable();
  Start();
  ASSERT_TRUE(Keyboard()->flags & kInputCursorMode);
  Drain();
  xk_Keyboard_OnKeyMessage(228, true, false);  // right Ctrl
  xk_Keyboard_OnKeyMessage(226, true, true);   // left Alt
  xk_Keyboard_OnKeyMessage(4, true, false);    // A
  Frame();
  EXPECT_TRUE(xk_Keyboard_IsKeyDown(157));
  EXPECT_FALSE(xk_Keyboard_IsKeyDown(29));
  EXPECT_TRUE(xk_Keyboard_IsKeyDown(56));
  EXPECT_TRUE(xk_Keyboard_IsKeyDown(184));
  xk_KeyQueue_Pop();
  xk_KeyQueue_Pop();
  EXPECT_EQ(xk_KeyQueue_PeekChar(), 'a');
  xk_Keyboard_OnKeyMessage(226, false, false);
  Frame();
  EXPECT_FALSE(xk_Keyboard_IsKeyDown(184));
}

// Shift pressed in the same frame as the letter it capitalises still types a capital.
TEST_F(InputTest, ShiftPressedInTheLettersFrameTypesACapital) {
  devices.SetStartable(false);
  xk_Keyboard_InitCharTable();
  Start();
  Drain();
  xk_Keyboard_OnKeyMessage(225, true, false);  // left Shift
  xk_Keyboard_OnKeyMessage(4, true, false);    // A
  xk_KeyQueue_Pop();
  EXPECT_EQ(xk_KeyQueue_PeekChar(), 'A');
}

} // namespace
} // namespace XK::Test
