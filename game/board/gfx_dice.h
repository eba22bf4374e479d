#pragma once
// CGFX_Dice: a battle shown as a throw of dice on the table in front of the camera. The rules
// decide the dice first (the attack's dice record); this only stages them: one dice set per
// faction (models, dead models, death effect, trails, sounds), 24 die slots (0-11 the attacker's,
// 12-23 the defender's) bound to the 12 recorded rolls and the recorded slide, the win effects,
// the plus-one and extra-die markers, and the table positions. The board's dice sequence
// (dice_sequence.h) calls the steps. Load runs on the game-start thread with the board's load;
// everything else on the main thread.

#include <map>
#include <memory>
#include <vector>

#include "engine/maths/types.h"
#include "game/board/dice_asset_names.h"
#include "game/board/dice_results.h"

class CFactionList;
class CGame_DecisionAttack;
class CInGamePlayer;
struct CDiceRecord;
struct xkRB2Anim;
struct xkRB2Instance;

namespace XK {
class Lump;
class LumpObject;
struct SoundData;
}

// The turn of a die's face lump that brings `value` (1-6) to the top: 1 none, 2 about Z by -90,
// 3 about X by +90, 4 about X by -90, 5 about Z by +90, 6 about X by 180; no translation.
void xk_Dice_FaceRotation(int value, XK::xkM34* out);

// The first model object of a scene (the die of a dice scene), null for none or a null scene.
XK::LumpObject* xk_Dice_ModelOf(const XK::Lump* scene);

// One faction's dice: its models, the dead ones, the death effect, trail models and sounds. Owns
// every scene and sound reference it holds.
class CGFX_DiceSet {
public:
  CGFX_DiceSet() = default;
  ~CGFX_DiceSet();
  CGFX_DiceSet(const CGFX_DiceSet&) = delete;
  CGFX_DiceSet& operator=(const CGFX_DiceSet&) = delete;

  XK::Lump* diceModel = nullptr;
  XK::Lump* deadDiceModel = nullptr;
  XK::Lump* deathEffect = nullptr;
  std::vector<XK::Lump*> trailModels;
  XK::SoundData* throwSounds[kDiceRecordings] = {};
  XK::SoundData* dieSound = nullptr;
};

// One die slot: a copy of its roll scene and of the slide scene, each played by its recording,
// with the die's model on a face lump under the recorded pivot.
class CGFX_Die {
public:
  CGFX_Die(int recordingIndex, xkRB2Anim* rollAnim, const XK::Lump* rollModel, xkRB2Anim* slideAnim,
           const XK::Lump* slideModel);
  ~CGFX_Die();
  CGFX_Die(const CGFX_Die&) = delete;
  CGFX_Die& operator=(const CGFX_Die&) = delete;

  // Places the roll under the dice root at the placement and starts it, showing `value` with the
  // dice model; plays the recording's throw sound of the set, when it has one.
  void Throw(XK::Lump* diceRoot, const XK::Lump* model, const XK::xkM34& placement, const XK::xkV3& offset, int value,
             const std::vector<XK::Lump*>* trailList, XK::SoundData* const* sounds);
  // The sound's place and the trail marks of one frame; the marks are laid under `trailRoot`,
  // which stands where the dice root does (the dice root itself without one).
  void Update(XK::Lump* diceRoot, XK::Lump* trailRoot);
  // Moves the die from its roll onto the slide, which detaches itself at its end.
  void StartSlide();
  // Takes both copies off the table and forgets the death effect.
  void Hide();
  bool IsOnTable() const;

  int recording;
  XK::Lump* rollCopy = nullptr;
  XK::Lump* slideCopy = nullptr;
  XK::Lump* rollPivot = nullptr;
  XK::Lump* slidePivot = nullptr;
  XK::Lump* rollFace = nullptr;
  XK::Lump* slideFace = nullptr;
  XK::Lump* deathCopy = nullptr;
  const std::vector<XK::Lump*>* trails = nullptr;
  XK::xkV3 pivotStart{0, 0, 0};
  XK::xkV3 throwPosition{0, 0, 0};
  xkRB2Instance* rollPlayback = nullptr;
  xkRB2Instance* slidePlayback = nullptr;
  float trailDistance = 0.0f;
  XK::xkV3 lastPivot{0, 0, 0};
  XK::xkV3 soundPosition{0, 0, 0};
  XK::xkV3 soundStart{0, 0, 0};
  XK::xkV3 soundEnd{0, 0, 0.5f};
  bool special = false;

private:
  float rollLength = 0.0f;
};

class CGFX_Dice {
public:
  static constexpr int kSlots = kDiceSlots;

  // Stores the application's sound access for the dice (no work).
  CGFX_Dice();
  // Deletes the trail marks, the dice, the sets and every shared scene and recording.
  ~CGFX_Dice();
  CGFX_Dice(const CGFX_Dice&) = delete;
  CGFX_Dice& operator=(const CGFX_Dice&) = delete;

  // Loads a set for every faction (Classic folders with `classic`), the shared scenes, the
  // recordings, the 24 dice, the win effects, the positions and the markers. Missing optional
  // scenes stay null; a faction whose dice do not load takes a copy of the first set's.
  void Load(const CFactionList& factions, bool classic);

  void ThrowAttacker(XK::Lump* diceRoot, const CGame_DecisionAttack* attack);
  void ThrowDefender(XK::Lump* diceRoot, const CGame_DecisionAttack* attack);
  void ShowResults(const CGame_DecisionAttack* attack, XK::Lump* diceRoot);
  void SlideOffUncompared();
  void SlideOffCompared();
  void KillLoser(int n);
  void UpdateDice(XK::Lump* diceRoot, XK::Lump* trailRoot);
  void HideAll();
  int GetComparedPairs() const { return comparedPairs; }

  // The set of a faction; an unknown faction falls back to the first set (null without sets).
  CGFX_DiceSet* GetSet(int faction) const;
  // Reads the table positions from a positions scene (names "A<n>?<k>" and "D<n>?<k>").
  void ReadPositions(XK::Lump* scene);

  std::map<int, std::unique_ptr<CGFX_DiceSet>> diceSets;
  xkRB2Anim* rollAnims[kDiceRecordings] = {};
  XK::Lump* rollModels[kDiceRecordings] = {};
  xkRB2Anim* slideAnim = nullptr;
  XK::Lump* slideModel = nullptr;
  XK::Lump* specialDie = nullptr;
  XK::Lump* specialDeadDie = nullptr;
  std::unique_ptr<CGFX_Die> dieSlots[kSlots];
  XK::xkM34 positions[2][4][4] = {};
  XK::Lump* winEffects[2] = {};
  int comparedPairs = 0;
  std::vector<int> losers;
  XK::Lump* plusOne = nullptr;
  XK::Lump* plusOneDefender = nullptr;
  XK::Lump* bonusModels[4] = {};
  int attackerFaction = -1;
  int defenderFaction = -1;

private:
  void ThrowSide(int side, XK::Lump* diceRoot, const CGame_DecisionAttack* attack);
  void SlideRange(int first, int last);
  void MoveMarkersToSlide(int slot);
};

// The faction a player's dice and colours come from: its session player's faction, else its
// seat. -1 for no player.
int xk_Dice_PlayerFaction(const CInGamePlayer* player);
