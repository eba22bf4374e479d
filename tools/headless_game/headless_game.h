#pragma once
// CHeadlessGame: one whole game without a display, on any map and game type, from a seed, with
// scripted seats (CRandomSeat) or computer players (CLocalAIPlayer driven by CComputerSeat) at
// every place. It keeps the decision log of the seats: every
// decision a seat made, in order, with its issuer and payload; the decisions the game makes on its
// own (defences, card awards, volcano rolls, hand-overs) are not logged, since replaying the
// seats' decisions from the same seed makes them again. A replay seats players that only submit
// the logged decisions, each with its seat's type (computer or human), since the rules treat the
// two kinds differently.

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "game/players/player_factory.h"
#include "game/rules/game.h"
#include "tools/headless_game/computer_seat.h"
#include "tools/headless_game/headless_services.h"
#include "tools/headless_game/random_seat.h"

struct CHeadlessOptions {
  std::string dataRoot;  // the folder holding "Board", "Cards", ...
  int mapIndex = 1;      // 1-based entry of the map list
  int gameType = GAMETYPE_WORLD_CONQUEST;
  int setupType = 0;
  int gameLength = 1;
  int players = 3;
  // One letter a seat: 'r' a biased random scripted seat, 'u' a uniform random scripted seat,
  // 'c' a computer player; seats past the end are biased random seats.
  std::string seats;
  // The weights file of each computer seat by seat number; empty for the default file.
  std::vector<std::string> weightsFiles;
  uint32_t seed = 1;
  float pacing = 0.0f;
  // A game still running after this many frames is stopped without a winner.
  int maxFrames = 400000;
};

struct CLoggedDecision {
  int issuer = -1;  // player index
  int kind = 0;
  std::vector<int32_t> payload;

  // "<issuer> <kind> <payload fields ...>"
  std::string Format() const;
  // False for a line that is not a logged decision.
  static bool Parse(const std::string& line, CLoggedDecision& out);
};

// The game type named "world", "command" or "classic"; false (type unchanged) for any other name.
bool ParseGameTypeName(const char* name, int* type);

class CHeadlessGame : private CGame::IDecisionObserver {
public:
  CHeadlessGame();
  ~CHeadlessGame() override;

  // Loads the map and sets up a new game; false with the reason in error on failure.
  bool Setup(const CHeadlessOptions& options, std::string* error);
  // Plays until the game ends or the frame limit; true when it ended.
  bool Play();
  // Called before Setup: no seat plays; Replay submits the logged decisions.
  void SetReplaying() { m_replaying = true; }
  // Plays the logged decisions instead of the seats; true when every one was applied.
  bool Replay(const std::vector<CLoggedDecision>& log);

  CGameRevised& GetGame() { return *m_game; }
  const std::vector<CLoggedDecision>& GetLog() const { return m_log; }
  const std::set<int>& GetVisitedStates() const { return m_visited; }
  int GetFrames() const { return m_frames; }
  // Owner and troops of every country in board order: equal digests are equal boards.
  std::string DescribeBoard() const;
  // "winner P<index> (<name>) after <rounds> rounds, end type <n>" or "no winner ...".
  std::string DescribeResult() const;

private:
  void OnDecisionApplied(const CGame_Decision& decision, int depth) override;
  // One frame: the hand-over timer, the players' updates and the application's exit handling.
  void Frame();
  // The computer players log their own decisions while they update.
  class CFactory;
  friend class CFactory;
  bool IsComputerSeat(size_t seat) const;

  CHeadlessOptions m_options;
  CHeadlessApplication m_application;
  IBoardView m_boardView;
  CGameSession m_session;
  std::vector<std::unique_ptr<CSessionPlayer>> m_seats;
  std::unique_ptr<CFactory> m_factory;
  std::unique_ptr<CGameRevised> m_game;
  std::vector<CRandomSeat> m_drivers;
  std::vector<CComputerSeat> m_computers;
  bool m_replaying = false;
  std::vector<CLoggedDecision> m_log;
  std::set<int> m_visited;
  bool m_seatActing = false;
  int m_frames = 0;
};
