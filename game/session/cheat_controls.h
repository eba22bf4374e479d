// The two cheat-control sequences the front end's process_cheat_codes row
// matches: sixteen controller buttons, and fourteen keyboard letters. Names are
// spelt as the control wrapper's key-name table spells them, so the name of the
// key or button being pressed compares with them directly. Main thread only.
#pragma once

#include <array>

struct CCheatControl {
    static constexpr int kMaxControls = 16;

    int achievement;
    std::array<const char*, kMaxControls> controls;
    int length;
    // How many controls of the sequence were pressed in a row so far.
    int progress = 0;
};

class CCheatControls {
public:
    // Answered when a press completes no sequence; callers award nothing for it.
    static constexpr int kNoMatch = 12;

    // The game's two sequences.
    CCheatControls();
    explicit CCheatControls(const std::array<CCheatControl, 2>& sequences) : m_sequences(sequences) {}

    // Steps each sequence in order with the pressed control's name: a match
    // advances its progress, a mismatch sets it back to 0. The first sequence
    // the name completes restarts and gives its achievement index; later
    // sequences are then left untouched. kNoMatch when none completes.
    int MatchCheatControl(const char* name);

    const CCheatControl& GetSequence(int index) const { return m_sequences[index]; }

private:
    std::array<CCheatControl, 2> m_sequences;
};
