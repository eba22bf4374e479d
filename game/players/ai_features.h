#pragma once
// The features of a position that the computer player's evaluation feeds to its network, and the
// supporting measures its plans and trades use on their own. All of them read one board (the
// brain's private copy) for one player index; shares are 32-bit floats of integer counts, and a
// share whose divisor is 0 is 0.

class CBoard;
class CCountry;
class CGame;

class CLocalAIPlayer_Features {
public:
  // game supplies the rules and the players for the reinforcement features; it may be null.
  CLocalAIPlayer_Features(const CBoard& board, CGame* game) : m_board(board), m_game(game) {}

  float TroopShare(int player) const;
  int CountContinentsHeld(int player) const;
  int CountContinentsHeldByOthers(int player) const;
  float CountryShare(int player) const;
  float InteriorShare(int player) const;
  float StrongestOpponent(int player) const;
  float PlayersLeftShare() const;
  float CityShare(int player) const;
  float StrongCountryShare(int player) const;
  float EnemyContinentThreat(int player) const;
  float OwnContinentThreat(int player) const;
  float ContinentOwnership(int continent, int player) const;
  float FrontlineTroopShare(int player) const;
  float BestAttackOdds(int player) const;
  float ContinentTroopShare(int continent, int player) const;

  int EffectiveTroops(const CCountry& country) const;
  float ContinentValue(int continent) const;
  // 1 / link steps to the nearest country the player does not own; 0 when none is reachable.
  float EnemyCloseness(const CCountry& country, int player) const;
  // The rules' reinforcements for the game's player of that index on this board; 0 without one.
  int GetReinforcementsOf(int player) const;

private:
  // The sum behind both continent threats: over the continents `holder` decides, the links of
  // their countries to countries of other continents whose owner `target` decides.
  template <typename HoldsContinent, typename CountsTarget>
  float ContinentThreat(HoldsContinent holds, CountsTarget counts) const;

  const CBoard& m_board;
  CGame* m_game;
};
