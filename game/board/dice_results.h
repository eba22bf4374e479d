#pragma once
// The pure rules of the battle dice presentation: which dice of a battle's record are compared
// and who loses, which die shows the extra die, which side a die slot belongs to, the names of
// the positions scene, and the choice of a conquest or explosion sound that never repeats the
// previous one. No scene, no device: main thread or tests.

#include <cstdint>
#include <vector>

struct CDiceRecord;

inline constexpr int kDiceSlots = 24;      // slots 0-11 the attacker's, 12-23 the defender's
inline constexpr int kDiceSideSlots = 12;

// The pairs compared by a battle (0-2) and their losers, one slot a pair in pair order: the
// defender's slot 12 + k when the attacker's die k is higher, else (ties to the defender) the
// attacker's slot k. winners[k] is the other slot of pair k. An extra die counts as one of the
// side's dice, so the dice compared are the sorted lists' first ones.
int xk_Dice_CompareRecord(const CDiceRecord& record, std::vector<int>* losers, int winners[2]);

// The first of the `count` sorted dice whose value is the extra die's, or -1 when there is no
// extra die (a value of 0 or less) or no die shows it.
int xk_Dice_ExtraDieIndex(const int32_t* values, int count, int32_t extraValue);

// 0 for the attacker's slots (0-11), 1 for the defender's.
inline int xk_Dice_SideOfSlot(int slot) { return slot < kDiceSideSlots ? 0 : 1; }

// Reads a positions lump name: 'A' or 'D', the dice on the table (1-4), any character, the
// die's place (1-4). False for any other name, a short one included (the length is checked
// before a character is read).
bool xk_Dice_ReadPositionName(const char* name, int* side, int* count, int* place);

// A draw of an integer from low to high inclusive.
using DiceRandomFn = int32_t (*)(int32_t low, int32_t high);

// The presentation's own draws (dice order, trail marks, sounds), from low to high inclusive.
// They never touch the engine's random state, which the rules draw battles and cards from: a
// throw shown on one machine and skipped on another (or in a replay) must not change the game.
int32_t xk_Board_PresentationRandom(int32_t low, int32_t high);

// The conquest sound choice 1-4 after `*previous` (one value for the program): draws until it
// differs, after more than 10 draws the previous plus one (4 wraps to 1). Returns the effect
// number (null `random`: the presentation's draws): choice 1 plays 38, 2 plays 39, 3 plays 40, 4 plays 41.
int xk_Board_NextConquestSound(int* previous, DiceRandomFn random = nullptr);
// The conquest explosion sound 1-6 after `*previous`: at most 12 draws, then the previous plus
// one (6 wraps to 1). Returns the effect number 48 + choice (49 to 54).
int xk_Board_NextExplosionSound(int* previous, DiceRandomFn random = nullptr);
