#pragma once
// IExitNetwork: what the exit handler (CHalden::ProcessExitReason) asks of the network game
// while it ends or leaves a game. The network game implements it when it lands; until then
// the application answers with this base class, whose answers are those of a machine that is
// not in any session (nothing queued, no game period, no host, no invitation).
// Main thread.

class IExitNetwork {
public:
  virtual ~IExitNetwork() = default;
  // Messages still queued in the data-distribution layer.
  virtual bool HasQueuedMessages() const { return false; }
  virtual bool IsHostMigrating() const { return false; }
  virtual bool IsAcceptingInvitation() const { return false; }
  // The player gave up the invitation being accepted before the game was left: the game stays.
  virtual void DeclineInvitation() {}
  virtual bool IsHost() const { return false; }
  // The network layer is in its game period.
  virtual bool IsInGamePeriod() const { return false; }
  // The network layer reports its game period ended.
  virtual bool IsGamePeriodEnded() const { return false; }
  // A client still waiting for its host's end-of-game message.
  virtual bool IsWaitingForHostEnd() const { return false; }
  virtual bool HasHostMigrationOption() const { return false; }
  virtual void ClearHostMigrationOptions() {}
  // Active players of the session other than this machine's.
  virtual int CountOtherActivePlayers() const { return 0; }
  // Ends the network game, sending the winner and the reason to the clients.
  virtual void EndNetworkGame(int /*reason*/) {}
  // The local players are handed over, or the game ends.
  virtual void QuitGame() {}
  virtual int GetConnectionState() const { return 0; }
  // The others went on without this machine (it was silent past their bound): its player was
  // removed for that, not by the host's choice.
  virtual bool WasDroppedByOthers() const { return false; }
  virtual void RequestDisconnect() {}
};
