/*
 * Works out a battle's compared pairs and losing slots, decodes position names and picks sounds.
 * The two sound pickers share one draw-until-different helper; the caller keeps the previous
 * choice, and each call overwrites it.
 */
#include "game/board/dice_results.h"

#include <algorithm>
#include <cstring>
#include <random>

#include "game/rules/dice_record.h"

namespace {

// A draw from low to high that differs from *previous when it can: `draws` attempts, then the
// previous plus one, wrapping past high to low.
int32_t DrawDifferent(int32_t previous, int32_t low, int32_t high, int draws, DiceRandomFn random)
{
  if (!random)
    random = xk_Board_PresentationRandom;
  int32_t choice = random(low, high);
  for (int i = 1; i < draws && choice == previous; ++i)
    choice = random(low, high);
  // Reached with a repeat only when the draws ran out: in the range 1 to 4, a previous 2 gives 3
  // and a previous 4 gives 1.
  if (choice == previous)
    choice = previous >= high ? low : previous + 1;
  return choice;
}

} // namespace

int32_t xk_Board_PresentationRandom(int32_t low, int32_t high)
{
  // Default-seeded, so the sequence starts the same way in each run. The bounds are ordered below
  // because the distribution requires low not above high.
  static std::minstd_rand generator;
  return std::uniform_int_distribution<int32_t>(std::min(low, high), std::max(low, high))(generator);
}

int xk_Dice_CompareRecord(const CDiceRecord& record, std::vector<int>* losers, int winners[2])
{
  losers->clear();
  winners[0] = winners[1] = -1;
  const int attackerFirst = record.attackerExtraDie > 0 ? 1 : 0;
  const int defenderFirst = record.defenderExtraDie > 0 ? 1 : 0;
  int pairs = 0;
  for (int k = 0; k < 2; ++k) {
    // The shifted indices only decide whether the pair exists; the values compared are those at k.
    // With an attacker's extra die and attacker dice 6, 4, the second pair looks at index 2, finds
    // no die and ends the count at one.
    const int a = k + attackerFirst, d = k + defenderFirst;
    if (a >= CDiceRecord::ATTACKER_MAX_DICE || d >= CDiceRecord::DEFENDER_MAX_DICE || record.attackerDice[a] == -1 ||
        record.defenderDice[d] == -1)
      break;
    ++pairs;
    const bool attackerWins = record.attackerDice[k] > record.defenderDice[k];
    losers->push_back(attackerWins ? kDiceSideSlots + k : k);
    winners[k] = attackerWins ? k : kDiceSideSlots + k;
  }
  return pairs;
}

int xk_Dice_ExtraDieIndex(const int32_t* values, int count, int32_t extraValue)
{
  if (extraValue <= 0)
    return -1;
  for (int j = 0; j < count; ++j)
    if (values[j] == extraValue)
      return j;
  return -1;
}

bool xk_Dice_ReadPositionName(const char* name, int* side, int* count, int* place)
{
  if (!name || std::strlen(name) < 4)
    return false;
  // For example, "D3x2" gives side 1, count 3 and place 2. The outputs are written only after the
  // whole name has passed.
  if ((name[0] != 'A' && name[0] != 'D') || name[1] < '1' || name[1] > '4' || name[3] < '1' || name[3] > '4')
    return false;
  *side = name[0] == 'A' ? 0 : 1;
  *count = name[1] - '0';
  *place = name[3] - '0';
  return true;
}

int xk_Board_NextConquestSound(int* previous, DiceRandomFn random)
{
  // More than ten draws, as for the explosion's twelve: eleven.
  *previous = DrawDifferent(*previous, 1, 4, 11, random);
  // Entry 0 only pads the table, since choices start at 1.
  static constexpr int kEffects[5] = {39, 38, 39, 40, 41};
  return kEffects[*previous];
}

int xk_Board_NextExplosionSound(int* previous, DiceRandomFn random)
{
  *previous = DrawDifferent(*previous, 1, 6, 12, random);
  return 48 + *previous;
}
