#pragma once
// CHaldenGameServices: the application's face towards a running game (IGameApplication,
// IMenuService and IGameSound of game_services.h). The game records its exit reasons, brackets
// its shared random draws, calls the menu scripts and plays its sounds through it; each call
// goes to the application object, its front end or its sound manager.
// Main thread, and the game-start and load-game threads while the main thread waits.

#include "game/app/halden_board_view.h"
#include "game/rules/game_services.h"

class CHalden;

class CHaldenGameServices final : public IGameApplication, public IMenuService, public IGameSound {
public:
  explicit CHaldenGameServices(CHalden& app) : m_app(app), m_boardView(app) {}

  float GetSpeedMultiplier() const override;
  bool IsSkippingAITurn() const override;
  void ClearAISkipToggledThisTurn() override;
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
  bool IsMessageShown() const override;
  void CloseMessages() override;
  void SetHudBody(const char* name) override;
  void RequestAttackDialog(int maxAttackers, int maxDefenders, bool repeat) override;
  void SetMoveMax(int troops) override;

  void PlayEffect(int effect) override;
  void PlayEffectOneShot(int effect) override;
  void PlayEffectIntoHandle(int effect, GameSoundHandle* handle) override;
  void StopAndRelease(GameSoundHandle* handle) override;

  IBoardView* GetBoardView() { return &m_boardView; }

private:
  CHalden& m_app;
  CHaldenBoardView m_boardView;
};
