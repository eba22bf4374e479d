#pragma once
// What the game needs of the subsystems above it: the application shell, the menu system, the
// sound manager, the board presentation with its HUD, and the network game. The game reaches
// them only through these interfaces, handed to it at construction (CGameServices); a missing
// service is replaced by the do-nothing stand-in of game_services.cpp, so tests and the headless
// runner give only what they observe. Main thread only.

#include <cstdint>
#include <vector>

#include "game/rules/country_ref.h"
#include "game/state/exit_reason.h"

class CGame;
class CGame_Decision;
class CInGamePlayer;
class ISeatProfile;
namespace XK {
struct SoundInstance;
}

// The application shell: pacing, exit reasons, shared network seed, clocks.
class IGameApplication {
public:
  virtual ~IGameApplication() = default;
  // 0.2 while the user skips computer turns in a local game, else 1.0.
  virtual float GetSpeedMultiplier() const { return 1.0f; }
  virtual bool IsSkippingAITurn() const { return false; }
  // A turn begins: the pace chosen during the last one is no longer news.
  virtual void ClearAISkipToggledThisTurn() {}
  // Scales every deliberate delay of the game (hand-overs, presentation pauses); 0 runs games
  // at full speed.
  virtual float GetPacingScale() const { return 1.0f; }
  // Records the reason for the application's next pass, which ends the game with it.
  virtual void SetExitReason(int reason) = 0;
  // The reason recorded and not yet handled, 0 while none.
  virtual int GetLeaveReason() const = 0;
  // In a network game: install the shared seed before a shared random step, store it after.
  virtual void RestoreRandomSeed() {}
  virtual void SaveRandomSeed() {}
  // The application's current screen (kScreenGameOver: game over).
  virtual int GetScreenMode() const { return 0; }
  static constexpr int kScreenGameOver = 13;
  // Engine milliseconds, for the players' action clocks.
  virtual int32_t GetMilliseconds() const { return 0; }
  // Blocks the main thread for that long while other threads work (the network delivering the
  // host's set-up). Callers scale the time by the pacing scale.
  virtual void Wait(float seconds);
  virtual void SetAirfieldPlacedFlag(bool) {}
  // The game has ended for a local human player: whether it is the winner, and the end type
  // (1 objectives won, 3 last player standing: a game played to its win).
  virtual void RecordLocalPlayerEnd(const CInGamePlayer& /*player*/, bool /*winner*/, int /*endType*/) {}
  // The profile of the application's current player; null without one.
  virtual ISeatProfile* GetViewingProfile() const { return nullptr; }
  // Queues a score for upload to a leaderboard (the ids of the leaderboards model).
  virtual void QueueLeaderboardScore(int /*board*/, int /*score*/) {}
  // The profile of the player at the screen asks that battles skip their dice animation.
  virtual bool DoesViewingProfileSkipAttackAnimation() const { return false; }
};

// The menu system that drives the HUD scripts.
class IMenuService {
public:
  virtual ~IMenuService() = default;
  virtual void Refresh() {}
  // Calls a global function of the menu scripts, with one integer argument when hasArgument.
  virtual void CallLua(const char* /*function*/, bool /*hasArgument*/ = false, int /*argument*/ = 0) {}
  // Stores the name the start-of-turn banner announces in the HUD object (a copy is kept).
  virtual void SetHudBody(const char* /*name*/) {}
  // The in-game player's attack-dialog request: the most attacking and defending dice the HUD's
  // attack dialog offers, and whether the attack repeats the player's last one.
  virtual void RequestAttackDialog(int /*maxAttackers*/, int /*maxDefenders*/, bool /*repeat*/) {}
  // The most troops the move dialog about to open may move.
  virtual void SetMoveMax(int /*troops*/) {}
  virtual void OpenMenu(const char* /*menu*/) {}
  // A message box or question stands in front of the game, waiting for the player to read it.
  virtual bool IsMessageShown() const { return false; }
  // Closes every message box and question, unanswered, with the messages queued behind them.
  virtual void CloseMessages() {}
  virtual void ClearControllers() {}
  virtual void AddController(int /*controller*/) {}
};

// A pointer-sized slot that refers to one playing sound; the sound service clears it when the
// sound ends.
using GameSoundHandle = XK::SoundInstance*;

// The in-game sound effects.
class IGameSound {
public:
  virtual ~IGameSound() = default;
  virtual void PlayEffect(int /*effect*/) {}
  virtual void PlayEffectOneShot(int /*effect*/) {}
  // Plays the effect and keeps its instance in `handle` until it ends.
  virtual void PlayEffectIntoHandle(int /*effect*/, GameSoundHandle* /*handle*/) {}
  // Stops the sound `handle` keeps, if any, and clears the handle.
  virtual void StopAndRelease(GameSoundHandle* /*handle*/) {}
};

// Feature events of the board presentation. Once an event has been shown the presentation lets
// the turn continue (the headless presentation does so at once).
enum EBoardEvent {
  BOARD_EVENT_ERUPTION,
  BOARD_EVENT_QUIET_VOLCANO,
  BOARD_EVENT_FLOOD,
  BOARD_EVENT_AIRFIELD,
};

// The 3D board view and HUD, as far as the game drives them.
class IBoardView {
public:
  virtual ~IBoardView() = default;
  // At the start of every turn-state change.
  virtual void Reset() {}
  virtual void ZoomOut() {}
  virtual void ResetSelection() {}
  virtual void ChooseFeatureDialog() {}
  // Whether the view has a selected country, or a last-selected one to go back to.
  virtual bool HasSelectedCountry() const { return false; }
  // The current player made a decision on another machine, after its special zoom ended there:
  // the zoom shown here for it (or chosen and not yet begun) ends, and the player goes back to
  // the step the zoom interrupted.
  virtual void EndSpecialZoom() {}
  virtual void SetFastAttackMode(int /*mode*/) {}
  virtual void StartDiceAnimation() {}
  virtual void StartTroopTransfer(const CCountryRef& /*to*/, const CCountryRef& /*from*/, int /*attacker*/, int /*defender*/, bool /*animated*/) {}
  virtual void ShowRemoteAttack(const CCountryRef& /*from*/, const CCountryRef& /*to*/) {}
  virtual void MarkAttack(const CCountryRef& /*from*/, const CCountryRef& /*to*/) {}
  virtual void SetAttackDisplay(bool /*on*/) {}
  virtual void FlashContinent(int /*continent*/) {}
  virtual bool HasPendingFeatureEvent() const { return false; }
  virtual int GetCameraState() const { return 1; }
  virtual void SetViewingPlayer(int /*controller*/) {}
  virtual void ShowTroopLoss(const CCountryRef& /*country*/, int /*troops*/) {}
  // A frozen country has thawed: its ice goes.
  virtual void ThawCountry(const CCountryRef& /*country*/) {}
  // A country was claimed in the set-up: the feature markers follow the new holders.
  virtual void RebuildFeatureMarkers() {}
  // A feature was captured (barracks, crypt, dam, temple ...): update markers and dialogs.
  virtual void AnnounceFeatureCapture(int /*player*/, const CCountryRef& /*country*/) {}
  virtual void StartEvent(EBoardEvent /*event*/, const CCountryRef& /*country*/ = {}) {}
  // The current player's mines yielded ore, minerals.
  virtual void NoteOreChanged() {}
  // The player's selection was cleared: the view drawn in on it hands the camera back.
  virtual void FinishCameraAdjustment() {}
  // Hides the attack and move arrows and their icons.
  virtual void HideArrows() {}
  virtual void NoteMineralsChanged() {}
  // The barracks gave an attacker its extra die: the player's barracks call up the die, and the
  // missile the barracks hold launches at the attacked country.
  virtual void PlayBarracksEffect(int /*player*/) {}
  virtual void FireMissile() {}
  // A player's turn begins: the conquest explosions of the turn before are taken off the board.
  virtual void DetachFactionExplosions() {}
  virtual void PlaceCapitalModel(const CCountryRef& /*country*/) {}
  virtual void SetInteractive(bool /*on*/) {}
  virtual void SetBoardInputLocked(bool /*locked*/) {}
  virtual void SetBoardAuxLock(bool /*locked*/) {}
  virtual void RaiseFreezeRequest() {}
  virtual void RaiseCaptureRequest() {}
  virtual void SetPlayerColour(int /*player*/) {}
  virtual void SetCountryHighlight(const CCountryRef& /*country*/, bool /*on*/) {}
  // Makes the country the view's selection, as a computer player's decision is shown.
  virtual void SelectCountry(const CCountryRef& /*country*/) {}
  // Gives every country its normal look again.
  virtual void ShowCountriesNormally() {}
  // What a computer player waits for before it rolls: the feature markers' animation and the
  // current feature event (seconds left), and the camera reaching its target.
  virtual float GetFeatureMarkerTimeLeft() const { return 0.0f; }
  virtual float GetEventTimeLeft() const { return 0.0f; }
  virtual bool IsCameraAtTarget() const { return true; }
};

// The game's multiplayer object. Offline games have none.
class INetworkGame {
public:
  virtual ~INetworkGame() = default;
  virtual bool IsHost() const = 0;
  virtual bool IsClient() const = 0;
  // The data-distribution layer is in session (battles then roll from the attack's seed).
  virtual bool IsSessionAvailable() const { return true; }
  // Sends a decision message: from the host to every member, from a client to the host.
  virtual int SendDecision(const std::vector<uint8_t>& message) = 0;
  virtual int GetHostMemberId() const = 0;
  virtual int GetLocalMemberId() const = 0;
  virtual bool IsHostBeingMigrated() const { return false; }
  // From a host migration until every machine has caught up with the decisions the old host
  // applied: the game holds the decisions submitted here (queued, not applied or sent).
  virtual bool IsCatchingUp() const { return false; }
  // The new host takes catch-up copies of the old host's decisions from this member.
  virtual bool TakesCatchUpFrom(int /*member*/) const { return false; }
  // Tells the other machines that the player was too slow (they mark it finished).
  virtual void SendTooSlow(int /*playerNetworkId*/) {}
  // The game goes on once this machine's players are out of it: another machine's human and at
  // least one more player are still in play. Otherwise it ends with them.
  virtual bool PlaysOnWithoutThisMachine() const { return false; }
  // The game still has a remote human or passive seat not dropped: a human of another machine
  // may still answer, and the end of the game counts for the online records.
  virtual bool IsWaitingForPlayers() const { return false; }
  virtual bool IsRanked() const { return false; }
  // Shows the current player's selection on the other machines: kind 0 a plain selection, 1 an
  // attack source, 2 a reset of the selection. Sent only where the current player is local.
  virtual int SendSelectedCountry(int /*continent*/, int /*country*/, int /*kind*/) { return 0; }
  int SendSelectedCountryKind1(int continent, int country) { return SendSelectedCountry(continent, country, 1); }
  int SendSelectedCountryKind2() { return SendSelectedCountry(-1, -1, 2); }
};

struct CGameServices {
  IGameApplication* application = nullptr;
  IMenuService* menus = nullptr;
  IGameSound* sound = nullptr;
  IBoardView* boardView = nullptr;
  // Null offline.
  INetworkGame* network = nullptr;
};

// The application stand-in of local games, tests and the headless runner: keeps the exit reason
// for the runner's next pass and a pacing scale.
class CLocalGameApplication : public IGameApplication {
public:
  float GetPacingScale() const override { return m_pacing; }
  void SetPacingScale(float pacing) { m_pacing = pacing; }
  // A reason already pending is kept unless the new one is a quit or a forced leave.
  void SetExitReason(int reason) override;
  int GetLeaveReason() const override { return m_leaveReason; }
  // The runner has ended the game with the pending reason.
  void ClearLeaveReason() { m_leaveReason = kExitNone; }
  int32_t GetMilliseconds() const override { return m_milliseconds; }
  void AdvanceClock(float seconds) { m_milliseconds += static_cast<int32_t>(seconds * 1000.0f); }

private:
  float m_pacing = 1.0f;
  int m_leaveReason = kExitNone;
  int32_t m_milliseconds = 0;
};
