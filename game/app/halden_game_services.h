#pragma once
// CHaldenGameServices: the application's face towards a running game (IGameApplication and
// IMenuService of game_services.h). The game records its exit reasons, brackets its shared
// random draws and calls the menu scripts through it; each call goes to the application
// object or its front end.
// Main thread, and the game-start and load-game threads while the main thread waits.

#include "game/app/halden_board_view.h"
#include "game/rules/game_services.h"

class CHalden;

class CHaldenGameServices final : public IGameApplication, public IMenuService {
public:
  explicit CHaldenGameServices(CHalden& app) : m_app(app), m_boardView(app) {}

  float GetSpeedMultiplier() const override;
  bool IsSkippingAITurn() const override;
  float GetPacingScale() const override;
  void SetExitReason(int reason) override;
  int GetLeaveReason() const override;
  void RestoreRandomSeed() override;
  void SaveRandomSeed() override;
  int GetScreenMode() const override;
  int32_t GetMilliseconds() const override;
  void SetAirfieldPlacedFlag(bool placed) override;
  void RecordLocalPlayerEnd(const CInGamePlayer& player, bool winner, int endType) override;
  ISeatProfile* GetViewingProfile() const override;
  void QueueLeaderboardScore(int board, int score) override;
  bool DoesViewingProfileSkipAttackAnimation() const override;

  void CallLua(const char* function, bool hasArgument, int argument) override;
  void OpenMenu(const char* menu) override;
  void SetHudBody(const char* name) override;
  void RequestAttackDialog(int maxAttackers, int maxDefenders, bool repeat) override;
  void SetMoveMax(int troops) override;

  IBoardView* GetBoardView() { return &m_boardView; }

private:
  CHalden& m_app;
  CHaldenBoardView m_boardView;
};
