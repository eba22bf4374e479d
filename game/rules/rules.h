#pragma once
// The rules object: the game's numbers (starting troops, reinforcements, the worth of card and
// star trades), the legality of decisions (0 or a reason code, game.h EDecisionResult), the
// operations that apply placements, moves, trades, battles, map-feature actions and objective
// choices, and the game-over test. One implementation serves all three game types; where a rule
// differs it reads the game type from the session. Main thread only.

#include <vector>

#include "game/rules/country_ref.h"

class CBoard;
class CCard;
class CCardDeck;
class CGame;
class CGameRevised;
class CGame_Decision;
class CGame_DecisionAttack;
class CGame_DecisionChooseObjective;
class CGame_DecisionMove;
class CGame_DecisionReinforce;
class CGame_DecisionTradeCards;
class CGame_DecisionTradeCardsClassic;
class CInGamePlayer;
struct CDiceRecord;
class CCountry;

class CGame_Rules {
public:
  virtual ~CGame_Rules() = default;
  // Rule value n (1-based): the starting troops of each player in a game of n players.
  virtual int GetValue(int n) const = 0;
  virtual int GetReinforcements(const CInGamePlayer& player, const CBoard& board) const = 0;
  virtual int GetStarValue(const CGame_Decision& decision) const = 0;
  virtual int GetCardStarsValue(const CGame_Decision& decision) const = 0;
  virtual int GetCardSetValue(const CGame_Decision& decision) const = 0;
  virtual void RollBattle(CGame_DecisionAttack& attack, CBoard& board) = 0;
  virtual bool FinishBattle(CGame& game, CGame_DecisionAttack& attack, CBoard& board) = 0;
  virtual void SetValue(int index, int value) = 0;
  virtual bool CheckGameOver(CGame& game, CBoard& board) = 0;
};

class CGame_RulesRevised : public CGame_Rules {
public:
  explicit CGame_RulesRevised(CGameRevised& game) : m_game(game) {}

  int GetValue(int n) const override;
  void SetValue(int index, int value) override;
  int GetReinforcements(const CInGamePlayer& player, const CBoard& board) const override;
  int GetStarValue(const CGame_Decision& decision) const override;
  int GetCardStarsValue(const CGame_Decision& decision) const override;
  int GetCardSetValue(const CGame_Decision& decision) const override;
  void RollBattle(CGame_DecisionAttack& attack, CBoard& board) override;
  bool FinishBattle(CGame& game, CGame_DecisionAttack& attack, CBoard& board) override;
  bool CheckGameOver(CGame& game, CBoard& board) override;

  // The most stars one trade takes: the star table ends there.
  static constexpr int kMostStarsTraded = 10;
  // Troops for a total of 2 to 10 stars; -1 for any other total.
  static int StarTableValue(int stars);

  // --- validation (0 or a reason code)
  int ValidateAttack(const CGame_DecisionAttack& attack, const CBoard& board) const;
  int ValidateMove(const CGame_DecisionMove& move, const CBoard& board) const;
  int ValidateReinforce(const CGame_DecisionReinforce& reinforce, const CBoard& board) const;
  int ValidateTradeCards(const CGame_Decision& trade) const;
  int ValidateTradeStars(const CGame_Decision& trade) const;
  int ValidateTradeCardsClassic(const CGame_Decision& trade) const;

  // --- placements, moves and trades
  void ApplyReinforce(CGame_DecisionReinforce& reinforce, CBoard& board);
  void ApplyMove(CGame_DecisionMove& move, CBoard& board);
  void ApplyTradeCards(CGame_DecisionTradeCards& trade, CCardDeck& deck);
  void ApplyTradeCardsClassic(CGame_DecisionTradeCardsClassic& trade, CCardDeck& deck);

  // --- battles (dice_battle.cpp)
  // Scores the dice of a record as rolled (chosen dice first, any extra die last): the airfield
  // bonus, the pairs, the losses and (outside Classic) the sixes rule.
  void ResolveDice(CDiceRecord& dice, int attackerChosen, int defenderChosen, const CBoard& board,
                   const CGame_DecisionAttack& attack);
  void ApplySpecialDice(CDiceRecord& dice, int attackerChosen, int defenderChosen, const CBoard& board,
                        const CGame_DecisionAttack& attack);
  static int RollDie();
  // Orders dice highest first (the sort order of a dice record).
  static bool CompareDiceDescending(int a, int b) { return a > b; }

  // --- a local human's war record and achievements in battles and claims (battle_records.cpp)
  // Adds every die of a local human attacker or defender to its profile's per-face counts.
  void RecordDiceStatistics(const CGame_DecisionAttack& attack);
  // Five capitals held by a local human attacker in a game of five or more players.
  static void CheckCapitalsAchievement(CGame& game, const CBoard& board, CInGamePlayer& attacker, int attackerIndex);
  // A local human claims the game's first objective.
  static void CheckFirstObjectiveAchievement(CGame& game, CInGamePlayer& player);
  // One more objective, conquest or special result in a local human's profile.
  static void RecordObjectiveClaimed(CInGamePlayer& player);
  static void RecordConquest(CInGamePlayer& player);
  static void RecordSpecialResult(CInGamePlayer& player);
  // A one-troop country of a local human that repelled five or more attackers.
  static void CheckRepelAchievement(const CCountry& country, CInGamePlayer* defender);
  // A local human's card trade worth 30 or more.
  static void CheckTradeAchievement(CInGamePlayer& player, int value);
  // The controller vibration after a battle.
  static void PlayBattleRumbles(const CDiceRecord& dice, CInGamePlayer& attacker, CInGamePlayer* defender, bool conquered);

  // --- map features (feature_rules.cpp)
  void ApplyEruptVolcano(CGame_Decision& decision, CBoard& board);
  void ApplyFloodContinent(CGame_Decision& decision, CBoard& board);
  void ApplyCaptureTerritory(CGame_Decision& decision, CBoard& board);
  void ApplyFreezeTerritory(CGame_Decision& decision, CBoard& board);
  void ApplyPlaceAirfield(CGame_Decision& decision, CBoard& board);
  // Rolls the volcano at the first player's turn: the current player submits the eruption.
  void RollVolcanoEruption(CBoard& board);

  // --- objectives (objective_rules.cpp)
  void ApplyChooseObjective(CGame_DecisionChooseObjective& choice, CBoard& board);

  // A player lost its last country to `winner`: objectives and cards pass to the winner and the
  // game records the defeat.
  void EliminatePlayer(CInGamePlayer& loser, CInGamePlayer& winner);

private:
  CGameRevised& m_game;
  int m_values[6] = {30, 30, 30, 30, 30, 30};
};
