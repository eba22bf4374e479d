/*
 * Stages a battle whose dice values already stand in the attack's record. Load builds the sets,
 * the shared scenes and the die slots; the two throws then start each side's rolls from the
 * record. ShowResults fills comparedPairs and losers, which the slides and KillLoser read, so it
 * must run before them. Losers and winners are slot numbers, and a throw shuffles the slots of its
 * side, so results hold only until the next throw. Win effects and markers are single shared lumps
 * that are hung under a die or the dice root and unlinked again.
 */
#include "game/board/gfx_dice.h"

#include <cstdio>
#include <string>

#include "engine/foundation/log/log.h"
#include "engine/maths/matrix.h"
#include "engine/physics/rb2.h"
#include "engine/scene/lump.h"
#include "engine/scene/model/lump_materials.h"
#include "engine/scene/scene_file.h"
#include "engine/scene/particles/doitall_emitter.h"
#include "engine/sound/sound.h"
#include "game/sound/game_sound.h"
#include "game/board/dice_asset_names.h"
#include "game/board/dice_trail.h"
#include "game/board/gfx_board_local.h"
#include "game/rules/decision.h"
#include "game/rules/dice_record.h"
#include "game/rules/faction_list.h"
#include "game/rules/game_session.h"
#include "game/rules/in_game_player.h"

namespace {

// The markers sort as this much nearer than the die they stand on.
constexpr float kMarkerSortBias = 2.0f;
// At most the four dice a side may show.
constexpr int kMaxDiceShown = 4;

// A scene the dice use, ignored by ray queries; null (with a log line) when it does not load.
XK::Lump* LoadDiceScene(const std::string& name, bool prepare)
{
  XK::Lump* scene = BoardLoadScene(name.c_str(), "a dice scene");
  if (scene && prepare)
    XK::Lump_PrepareMaterials(scene);
  return scene;
}

XK::SoundData* LoadDiceSound(const std::string& name)
{
  if (name.empty() || !XK::xk_Sound_IsInitialised())
    return nullptr;
  return XK::xk_Sound_Load(name.c_str(), nullptr, false);
}

// A recording beside its scene: the scene name resolved through the scene search paths, with the
// recording's extension.
xkRB2Anim* LoadRecording(const char* sceneName)
{
  std::string path;
  XK::Lump_ResolveFileName(&path, sceneName);
  // Swaps the last four characters, so the resolved name must end in a dot and three letters:
  // "roll.abc" becomes "roll.RB2".
  path.replace(path.size() - 4, 4, ".RB2");
  xkRB2Anim* anim = xk_RB2_Load(path.c_str());
  if (!anim)
    xk_Log_Printf("DICE: [%s] the recording could not be loaded\n", path.c_str());
  return anim;
}

void ReleaseLump(XK::Lump*& lump)
{
  BoardReleaseLump(&lump);
}

// Every general particle emitter of the effect aims at the point and starts again (the classic
// emitters' lumps hold another class and are left alone).
void RestartEmittersAt(XK::Lump* effect, const XK::xkV3* target)
{
  for (XK::Lump* lump = effect; lump; lump = XK::Lump_NextInTree(lump, effect)) {
    if (lump->type != XK::XK_LUMP_TYPE_PARTICLE_EMITTER2 || !lump->object)
      continue;
    auto* emitter = static_cast<XK::DoItAllParticleEmitter*>(lump->object);
    if (target)
      XK::xk_Emitter_SetTarget(emitter, *target);
    XK::xk_Emitter_Reset(emitter);
  }
}

// A marker under the pivot of a die, or nowhere.
void HangUnder(XK::Lump* marker, XK::Lump* pivot)
{
  if (!marker)
    return;
  if (pivot)
    XK::Lump_AttachToParent(marker, pivot);
  else
    XK::Lump_Unlink(marker);
}

} // namespace

int xk_Dice_PlayerFaction(const CInGamePlayer* player)
{
  if (!player)
    return -1;
  return player->GetSessionPlayer() ? player->GetSessionPlayer()->faction : int(player->GetIndex());
}

CGFX_DiceSet::~CGFX_DiceSet()
{
  ReleaseLump(diceModel);
  ReleaseLump(deadDiceModel);
  ReleaseLump(deathEffect);
  for (XK::Lump*& trail : trailModels)
    ReleaseLump(trail);
  for (XK::SoundData*& sound : throwSounds)
    if (sound)
      XK::xk_SoundData_Release(sound);
  if (dieSound)
    XK::xk_SoundData_Release(dieSound);
}

CGFX_Dice::CGFX_Dice() = default;

CGFX_Dice::~CGFX_Dice()
{
  // The dice go before the sets and the recordings: each die may point at a set's trail list and
  // holds playbacks made from the recordings.
  CGFX_DiceTrail::DeleteAll();
  HideAll();
  for (auto& die : dieSlots)
    die.reset();
  diceSets.clear();
  for (XK::Lump** lump : {&slideModel, &specialDie, &specialDeadDie, &winEffects[0], &winEffects[1], &plusOne,
                          &plusOneDefender, &bonusModels[1], &bonusModels[2], &bonusModels[3]})
    ReleaseLump(*lump);
  for (XK::Lump*& model : rollModels)
    ReleaseLump(model);
  for (xkRB2Anim*& anim : rollAnims) {
    xk_RB2_Free(anim);
    anim = nullptr;
  }
  xk_RB2_Free(slideAnim);
}

CGFX_DiceSet* CGFX_Dice::GetSet(int faction) const
{
  const auto it = diceSets.find(faction);
  if (it != diceSets.end())
    return it->second.get();
  return diceSets.empty() ? nullptr : diceSets.begin()->second.get();
}

void CGFX_Dice::ReadPositions(XK::Lump* scene)
{
  for (XK::Lump* lump = scene; lump; lump = XK::Lump_NextInTree(lump, scene)) {
    // Names count from 1 and the array from 0: count 3, place 2 goes to positions[side][2][1].
    // Lumps with other names are passed over.
    int side = 0, count = 0, place = 0;
    if (xk_Dice_ReadPositionName(lump->name, &side, &count, &place))
      positions[side][count - 1][place - 1] = lump->local;
  }
}

void CGFX_Dice::Load(const CFactionList& factions, bool classic)
{
  for (int i = 0; i < factions.GetNumFactions(); ++i) {
    const CFaction* faction = factions.GetAt(i);
    if (!faction || diceSets.count(faction->GetId()))
      continue;
    auto set = std::make_unique<CGFX_DiceSet>();
    const std::string& folder = classic ? faction->GetClassicDiceFolder() : faction->GetDiceFolder();
    set->diceModel = LoadDiceScene(xk_Dice_SetSceneName(folder, kDiceSetScene), true);
    // The first set's dice stand in for a faction whose own dice are missing; the first set
    // itself may be without any, and its dice then show no model.
    if (!set->diceModel && !diceSets.empty() && diceSets.begin()->second->diceModel)
      set->diceModel = BoardCopyLump(diceSets.begin()->second->diceModel);
    // A set without dead dice takes a copy of its own live ones. It is a copy because the set's
    // destructor releases both pointers.
    set->deadDiceModel = LoadDiceScene(xk_Dice_SetSceneName(folder, kDiceSetDeadScene), true);
    if (!set->deadDiceModel && set->diceModel)
      set->deadDiceModel = BoardCopyLump(set->diceModel);
    set->deathEffect = LoadDiceScene(xk_Dice_SetSceneName(folder, kDiceSetDeathScene), false);
    for (int r = 0; r < kDiceRecordings; ++r) {
      // Sound r belongs to recording r, with file numbers starting at 1. The generic sound is
      // picked by the same number, so it still goes with the roll that is played.
      set->throwSounds[r] = LoadDiceSound(xk_Dice_NumberedName(faction->GetDiceSounds(), r + 1));
      if (!set->throwSounds[r])
        set->throwSounds[r] = LoadDiceSound(xk_Dice_NumberedName(kDiceGenericThrowSound, r + 1));
    }
    set->dieSound = LoadDiceSound(faction->GetDieSound());
    // Classic sets keep an empty trail list, for which ThrowSide hands the dice no trails.
    if (!classic)
      for (int t = 0; t < faction->GetNumDiceTrails(); ++t)
        set->trailModels.push_back(LoadDiceScene(xk_Dice_TrailSceneName(faction->GetDiceTrail(t)), false));
    diceSets[faction->GetId()] = std::move(set);
  }
  specialDie = LoadDiceScene(kDiceSpecialScene, true);
  specialDeadDie = LoadDiceScene(kDiceSpecialDeadScene, true);
  for (int i = 0; i < kDiceRecordings; ++i) {
    const std::string name = xk_Dice_RollSceneName(i);
    rollAnims[i] = LoadRecording(name.c_str());
    rollModels[i] = LoadDiceScene(name, false);
  }
  slideModel = LoadDiceScene(kDiceSlideScene, false);
  slideAnim = LoadRecording(kDiceSlideScene);
  for (int s = 0; s < kSlots; ++s) {
    // Slots 3 and 15 both take recording 3, so each side holds every recording once and can be
    // shuffled within itself.
    const int r = s % kDiceRecordings;
    dieSlots[s] = std::make_unique<CGFX_Die>(r, rollAnims[r], rollModels[r], slideAnim, slideModel);
    // The start depends on the side alone, x -1 for the attacker and 1 for the defender, so it
    // stays right when slots are swapped within a side.
    dieSlots[s]->soundStart = {s < kDiceSideSlots ? -1.0f : 1.0f, 0.0f, 0.2f};
    dieSlots[s]->soundEnd = {0.0f, 0.0f, 0.5f};
  }
  // Loaded twice because two pairs can be compared at once and a lump hangs in one place only; the
  // plus-one marker is doubled below for the same reason.
  winEffects[0] = LoadDiceScene(kDiceWinScene, false);
  winEffects[1] = LoadDiceScene(kDiceWinScene, false);
  if (XK::Lump* scene = LoadDiceScene(kDicePositionsScene, false)) {
    // Only the matrices are kept, so the scene can go at once.
    ReadPositions(scene);
    BoardReleaseLump(&scene);
  }
  plusOne = LoadDiceScene(kDicePlusOneScene, false);
  plusOneDefender = plusOne ? BoardCopyLump(plusOne) : nullptr;
  for (int kind = 1; kind <= 3; ++kind)
    bonusModels[kind] = LoadDiceScene(kDiceBonusScenes[kind - 1], false);
  for (XK::Lump* marker : {plusOne, plusOneDefender, bonusModels[1], bonusModels[2], bonusModels[3]})
    for (XK::Lump* lump = marker; lump; lump = XK::Lump_NextInTree(lump, marker))
      lump->sortBias = kMarkerSortBias;
}

void CGFX_Dice::ThrowAttacker(XK::Lump* diceRoot, const CGame_DecisionAttack* attack) { ThrowSide(0, diceRoot, attack); }

void CGFX_Dice::ThrowDefender(XK::Lump* diceRoot, const CGame_DecisionAttack* attack) { ThrowSide(1, diceRoot, attack); }

// Starts one side's dice from the record. The shuffle swaps place k only with a later place, so a
// place once dealt is not touched again, and it happens even when there is no record to show.
void CGFX_Dice::ThrowSide(int side, XK::Lump* diceRoot, const CGame_DecisionAttack* attack)
{
  const int base = side * kDiceSideSlots;
  // The first three places each take a recording other than the one they showed last time.
  for (int k = 0; k < 3; ++k)
    std::swap(dieSlots[base + k], dieSlots[base + xk_Board_PresentationRandom(k + 1, kDiceSideSlots - 1)]);
  const CDiceRecord* record = attack ? attack->GetDiceRecord() : nullptr;
  if (!record || !diceRoot)
    return;
  const int attackerCount = std::min<int>(record->attackerDiceRolled, kMaxDiceShown);
  const int defenderCount = std::min<int>(record->defenderDiceRolled, CDiceRecord::DEFENDER_MAX_DICE);
  // The larger count picks the layout for both sides: with 3 attacker dice against 2, both use row
  // 2 of their positions and the defender fills its places 0 and 1. Zero rows would index before
  // the array, hence the return.
  const int rows = std::max(attackerCount, defenderCount);
  if (rows < 1)
    return;
  const int count = side == 0 ? attackerCount : defenderCount;
  const int32_t* values = side == 0 ? record->attackerDice : record->defenderDice;
  const bool plusOneOnTop = side == 0 ? record->attackerAirfield : record->defenderAirfield;
  const int32_t extraValue = side == 0 ? record->attackerExtraDie : record->defenderExtraDie;
  const int extraKind = side == 0 ? record->attackerExtraKind : record->defenderExtraKind;
  const CInGamePlayer* player = side == 0 ? attack->GetIssuingPlayer() : attack->GetDefender();
  const CGFX_DiceSet* set = GetSet(xk_Dice_PlayerFaction(player));
  const std::vector<XK::Lump*>* trails = nullptr;
  if (set && !set->trailModels.empty()) {
    trails = &set->trailModels;
  } else if (side == 1) {
    // Only the defender borrows the trails of set 4; an attacker without its own throws without
    // any.
    const auto fallback = diceSets.find(4);
    if (fallback != diceSets.end() && !fallback->second->trailModels.empty())
      trails = &fallback->second->trailModels;
  }
  for (int i = 0; i < count; ++i) {
    CGFX_Die& die = *dieSlots[base + i];
    die.special = false;
    // The marker stands for the extra point, so the first die shows one less: a stored 6 appears
    // as face 5 with the plus-one beside it.
    const int value = values[i] - (i == 0 && plusOneOnTop ? 1 : 0);
    die.Throw(diceRoot, set ? set->diceModel : nullptr, positions[side][rows - 1][i], {0, 0, 0}, value, trails,
              set ? set->throwSounds : nullptr);
  }
  // Must follow the throws, which put the set's model on each die; the special model replaces it
  // here. The special flag later makes KillLoser choose the special dead model.
  const int extra = xk_Dice_ExtraDieIndex(values, count, extraValue);
  if (extra >= 0) {
    CGFX_Die& die = *dieSlots[base + extra];
    die.special = true;
    XK::Lump_SetObject(die.rollFace, xk_Dice_ModelOf(specialDie));
    // The first die has no room for a second marker when it already carries the plus-one.
    if ((extra != 0 || !plusOneOnTop) && extraKind >= 1 && extraKind <= 3)
      HangUnder(bonusModels[extraKind], die.rollPivot);
  }
  // Without the bonus the null pivot takes off a marker left from an earlier throw.
  HangUnder(side == 0 ? plusOne : plusOneDefender, plusOneOnTop ? dieSlots[base]->rollPivot : nullptr);
}

void CGFX_Dice::ShowResults(const CGame_DecisionAttack* attack, XK::Lump* diceRoot)
{
  // Cleared before the checks, so that without a record KillLoser finds no loser and
  // SlideOffCompared moves no die.
  losers.clear();
  comparedPairs = 0;
  const CDiceRecord* record = attack ? attack->GetDiceRecord() : nullptr;
  if (!record || !diceRoot)
    return;
  attackerFaction = xk_Dice_PlayerFaction(attack->GetIssuingPlayer());
  defenderFaction = xk_Dice_PlayerFaction(attack->GetDefender());
  // Two entries, like winEffects: a comparison may yield at most two pairs.
  int winners[2];
  comparedPairs = xk_Dice_CompareRecord(*record, &losers, winners);
  for (int k = 0; k < comparedPairs; ++k) {
    XK::Lump* effect = winEffects[k];
    if (!effect)
      continue;
    effect->local.t = dieSlots[winners[k]]->throwPosition;
    XK::Lump_AttachToParent(effect, diceRoot);
    XK::xkV3 target;
    // The effect hangs under the dice root and uses its space, but the emitters' target is first
    // carried out of that space by the root's matrix.
    XK::xk_M34_TransformPoint(&target, dieSlots[losers[size_t(k)]]->throwPosition, diceRoot->local);
    RestartEmittersAt(effect, &target);
  }
  if (comparedPairs == 1 && winEffects[1])
    XK::Lump_Unlink(winEffects[1]);
}

void CGFX_Dice::MoveMarkersToSlide(int slot)
{
  // The slide is a separate scene with its own pivot, so a marker left under the roll pivot would
  // not travel with the die.
  CGFX_Die& die = *dieSlots[slot];
  for (int kind = 1; kind <= 3; ++kind)
    if (bonusModels[kind] && bonusModels[kind]->parent == die.rollPivot)
      XK::Lump_AttachToParent(bonusModels[kind], die.slidePivot);
}

void CGFX_Dice::SlideRange(int first, int last)
{
  for (int slot = first; slot < last; ++slot) {
    // Both sides leave together: place 1 slides slots 1 and 13.
    for (int twin : {slot, slot + kDiceSideSlots}) {
      MoveMarkersToSlide(twin);
      dieSlots[twin]->StartSlide();
    }
  }
}

// Compared dice fill the first places, so with 2 pairs this starts at place 2, the third die of
// each side.
void CGFX_Dice::SlideOffUncompared() { SlideRange(comparedPairs, kDiceSideSlots); }

void CGFX_Dice::SlideOffCompared()
{
  SlideRange(0, comparedPairs);
  // The plus-one sits on place 0, which is among the compared dice whenever there is a pair, so it
  // changes pivot here and not in SlideRange.
  for (const auto& [marker, slot] : {std::pair{plusOne, 0}, std::pair{plusOneDefender, kDiceSideSlots}})
    if (marker && marker->parent == dieSlots[slot]->rollPivot)
      XK::Lump_AttachToParent(marker, dieSlots[slot]->slidePivot);
  for (XK::Lump* effect : winEffects)
    if (effect)
      XK::Lump_Unlink(effect);
}

void CGFX_Dice::KillLoser(int n)
{
  // With one compared pair there may be no second loser, and asking for it does nothing.
  if (n < 0 || size_t(n) >= losers.size())
    return;
  const int slot = losers[size_t(n)];
  CGFX_Die& die = *dieSlots[slot];
  const CGFX_DiceSet* set = GetSet(xk_Dice_SideOfSlot(slot) == 0 ? attackerFaction : defenderFaction);
  const XK::Lump* dead = die.special ? specialDeadDie : (set ? set->deadDiceModel : nullptr);
  // Without a dead model the die keeps its live one.
  if (XK::LumpObject* model = xk_Dice_ModelOf(dead))
    XK::Lump_SetObject(die.rollFace, model);
  // Each die gets its own copy, as two can die in one battle, and an existing copy prevents a
  // second. It shares the roll's parent, so the roll's translation can be used as it is.
  if (die.IsOnTable() && set && set->deathEffect && !die.deathCopy) {
    die.deathCopy = BoardCopyLump(set->deathEffect);
    die.deathCopy->local.t = die.rollCopy->local.t;
    XK::Lump_AttachToParent(die.deathCopy, die.rollCopy->parent);
    RestartEmittersAt(die.deathCopy, nullptr);
  }
  if (set && set->dieSound)
    if (XK::CSound* sound = XK::CSound::Instance())
      sound->PlayOneShot(set->dieSound);
}

void CGFX_Dice::UpdateDice(XK::Lump* diceRoot, XK::Lump* trailRoot)
{
  for (auto& die : dieSlots)
    if (die)
      die->Update(diceRoot, trailRoot);
}

void CGFX_Dice::HideAll()
{
  // Slots are empty until Load, and the destructor calls this even if Load never ran.
  for (auto& die : dieSlots)
    if (die)
      die->Hide();
  for (XK::Lump* lump : {winEffects[0], winEffects[1], plusOne, plusOneDefender, bonusModels[1], bonusModels[2], bonusModels[3]})
    if (lump)
      XK::Lump_Unlink(lump);
}
