/*
 * Follows two fixed press sequences side by side, each with its own progress count, and reports
 * the achievement number of the one a press completes.
 */
#include "game/session/cheat_controls.h"

#include <cstring>

CCheatControls::CCheatControls()
    : CCheatControls({{
          {0,
           {"L1", "R1", "BUT_C", "BUT_A", "DPAD_LEFT", "DPAD_DOWN", "BUT_D", "R2", "L2", "BUT_B", "DPAD_RIGHT",
            "DPAD_UP", "BUT_A", "L1", "BUT_D", "START"},
           16},
          {0,
           {"PC_T", "PC_O", "PC_L", "PC_M", "PC_A", "PC_R", "PC_A", "PC_N", "PC_V", "PC_I", "PC_C", "PC_T", "PC_O",
            "PC_R", nullptr, nullptr},
           14},
      }})
{
}

int CCheatControls::MatchCheatControl(const char* name)
{
    for (CCheatControl& sequence : m_sequences) {
        if (!name || std::strcmp(name, sequence.controls[sequence.progress]) != 0) {
            sequence.progress = 0;
            continue;
        }
        // Progress goes back to 0 on reaching length, so the 14-control sequence is indexed 0 to
        // 13 and strcmp does not meet its two null slots.
        if (++sequence.progress == sequence.length) {
            sequence.progress = 0;
            return sequence.achievement;
        }
    }
    return kNoMatch;
}
