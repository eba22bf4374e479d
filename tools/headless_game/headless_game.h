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
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "game/players/player_factory.h"
#include "game/rules/faction_list.h"
#include "game/rules/game.h"
#include "tools/headless_game/decision_log.h"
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
  // The weights file of each computer seat by seat index (0-based); empty for the default file.
  std::vector<std::string> weightsFiles;
  uint32_t seed = 1;
  float pacing = 0.0f;
  // A game still running after this many frames is stopped without a winner.
  int maxFrames = 400000;
  // When given, Setup calls it in place of setting up and starting a new game: the game is
  // loaded and holds its seats, and the call puts it in play (a saved game's restore). False,
  // with the reason in the error, fails the set-up.
  std::function<bool(CGameRevised& game, std::string* error)> restore;
};

class CHeadlessGame : private CGame::IDecisionObserver {
public:
  CHeadlessGame();
  ~CHeadlessGame() override;

  // Loads the map and sets up a new game; false with the reason in error on failure.
  bool Setup(const CHeadlessOptions& options, std::string* error);
  // Plays until the game ends or the frame limit; true when it ended.
  bool Play();
  // Raises or lowers the frame limit, so a caller can play on a few frames at a time.
  void SetFrameLimit(int frames) { m_options.maxFrames = frames; }
  // Called before Setup: no seat plays; Replay submits the logged decisions.
  void SetReplaying() { m_replaying = true; }
  // Plays the logged decisions instead of the seats; true when every one was applied and the game
  // ended with the last. Otherwise false with the reason, naming the decision's line: a player
  // not in the game, a kind or payload no decision has, a decision the game refused or one left
  // after the end, or a log that ran out while the game went on.
  bool Replay(const std::vector<CLoggedDecision>& log, std::string* error);

  CGameRevised& GetGame() { return *m_game; }
  const std::vector<CLoggedDecision>& GetLog() const { return m_log; }
  const std::set<int>& GetVisitedStates() const { return m_visited; }
  int GetFrames() const { return m_frames; }
  // Owner (1-based; 0 for nobody) and troops of every country in board order: equal digests are
  // equal boards.
  std::string DescribeBoard() const;
  // "winner P<number> (<name>) after <rounds> rounds, end type <n>" or "no winner ...".
  std::string DescribeResult() const;
  // Comment lines naming the map, each player (1-based) with its seat and faction, and each
  // country with its owner and troops.
  std::string DescribeNames() const;

private:
  void OnDecisionApplied(const CGame_Decision& decision, int depth) override;
  // One frame: the hand-over timer, the players' updates and the application's exit handling.
  void Frame();
  // The computer players log their own decisions while they update.
  class CFactory;
  friend class CFactory;
  bool IsComputerSeat(size_t seat) const;
  std::string WeightsFileOf(size_t seat) const;
  // Every computer seat's weights file reads and holds the network's count of weights.
  bool CheckWeightsFiles(std::string* error) const;

  CHeadlessOptions m_options;
  std::string m_mapName;
  CFactionList m_factions;
  CHeadlessApplication m_application;
  IBoardView m_boardView;
  CGameSession m_session;
  std::vector<std::unique_ptr<CSessionPlayer>> m_seats;
  std::unique_ptr<CFactory> m_factory;
  std::unique_ptr<CGameRevised> m_game;
  std::vector<CRandomSeat> m_drivers;
  std::vector<CComputerSeat> m_computers;
  bool m_replaying = false;
  size_t m_replayed = 0;  // the logged decisions a replay submitted
  std::vector<CLoggedDecision> m_log;
  std::set<int> m_visited;
  bool m_seatActing = false;
  int m_frames = 0;
};
