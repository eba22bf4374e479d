/*
 * Tests the matcher that follows button sequences and answers an achievement number when one is
 * completed. The helpers read a sequence out of the matcher and press it back, so the tests need
 * not spell out the built-in controls. The last test supplies its own two short sequences to show
 * how they affect each other.
 */
#include "game/session/cheat_controls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Sequence(const CCheatControl& record)
{
    // Copies just the first length entries, leaving out the unused rest of the array.
    return {record.controls.begin(), record.controls.begin() + record.length};
}

// Presses every control of a sequence but the last; answers what the presses gave.
std::vector<int> PressAllButLast(CCheatControls& cheats, const std::vector<std::string>& controls)
{
    std::vector<int> results;
    for (std::size_t i = 0; i + 1 < controls.size(); ++i)
        results.push_back(cheats.MatchCheatControl(controls[i].c_str()));
    return results;
}

}  // namespace

TEST(CheatControls, SequencesCompleteWithTheirAchievement)
{
    CCheatControls cheats;
    for (int index : {0, 1}) {
        SCOPED_TRACE(index);
        const std::vector<std::string> controls = Sequence(cheats.GetSequence(index));
        for (int result : PressAllButLast(cheats, controls))
            EXPECT_EQ(result, CCheatControls::kNoMatch);
        EXPECT_EQ(cheats.MatchCheatControl(controls.back().c_str()), cheats.GetSequence(index).achievement);
        EXPECT_EQ(cheats.GetSequence(index).progress, 0);
    }
    EXPECT_EQ(cheats.GetSequence(0).length, 16);
    EXPECT_EQ(cheats.GetSequence(1).length, 14);
}

TEST(CheatControls, AWrongControlRestartsEvenWhenItIsTheFirstOne)
{
    CCheatControls cheats;
    const std::vector<std::string> controls = Sequence(cheats.GetSequence(0));
    // The helper drops the final entry, so the empty string is never pressed: three real presses,
    // progress 3.
    PressAllButLast(cheats, {controls[0], controls[1], controls[2], ""});
    ASSERT_EQ(cheats.GetSequence(0).progress, 3);
    // The sequence's own first control, pressed out of turn, does not count as a new start.
    EXPECT_EQ(cheats.MatchCheatControl(controls[0].c_str()), CCheatControls::kNoMatch);
    EXPECT_EQ(cheats.GetSequence(0).progress, 0);
    EXPECT_EQ(cheats.MatchCheatControl(nullptr), CCheatControls::kNoMatch);
}

TEST(CheatControls, CompletingTheFirstLeavesTheSecondUntouched)
{
    // Two sequences that share their first control: one press steps both.
    CCheatControls cheats({{{3, {"A", "B"}, 2}, {5, {"A", "C"}, 2}}});
    EXPECT_EQ(cheats.MatchCheatControl("A"), CCheatControls::kNoMatch);
    EXPECT_EQ(cheats.GetSequence(1).progress, 1);
    // Completing the first sequence ends the call before the second is looked at, so its progress
    // stays 1 although B is not its next control.
    EXPECT_EQ(cheats.MatchCheatControl("B"), 3);
    EXPECT_EQ(cheats.GetSequence(1).progress, 1);
    EXPECT_EQ(cheats.MatchCheatControl("A"), CCheatControls::kNoMatch);
    // The second sequence was waiting for C, so this A sets it back from 1 to 0.
    EXPECT_EQ(cheats.GetSequence(1).progress, 0);
}
