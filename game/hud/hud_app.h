#pragma once
// IHudApplication: what the HUD object asks of the application around a game (the game-over
// state, leaving the game, the career's next mission, music, the controller that gave the last
// input, the voice state of an online session). The front end gives the one over the running
// application (CHaldenHudApplication); tests give their own. Without one the rows that need it
// do nothing and the voice rows answer as offline. Main thread only.

#include <cstdint>
#include <functional>

class IApplication;
struct CNetVoiceState;

class IHudApplication {
public:
  virtual ~IHudApplication() = default;
  // The application enters state 13, game over.
  virtual void EnterGameOver() = 0;
  virtual void RequestLeaveGame() = 0;
  // The game ends towards the next career mission.
  virtual void RequestNextMission() = 0;
  // The front end's continue-campaign flag (read by its "do_we_continue_campaign").
  virtual void SetContinueCampaign(bool doContinue) = 0;
  // Fades the music while a sound manager exists; nothing otherwise.
  virtual void FadeMusicVolume(float volume, float seconds) = 0;
  // The controller that gave the last input.
  virtual int GetActiveController() const = 0;

  // --- voice chat of an online session
  // The voice bytes of an engine network player, or null when it has none.
  virtual CNetVoiceState* GetVoiceState(int netPlayerIndex) = 0;
  virtual bool IsVoiceEnabled(int netPlayerIndex) const = 0;
  virtual bool IsTalking(int netPlayerIndex) const = 0;
  // The profile of the local human on that controller wants voice chat, push-to-talk.
  virtual bool WantsVoiceChat(int controller) const = 0;
  virtual bool WantsPushToTalk(int controller) const = 0;
};

// The running application. The continue-campaign flag belongs to the front end, which passes
// the way to set it. The talking and voice rows ask the registered voice chat, the voice state is
// the program's state of the network player (app_voice.h); the profile's voice wishes answer as
// in an online session without them.
class CHaldenHudApplication final : public IHudApplication {
public:
  CHaldenHudApplication(IApplication& app, std::function<void(bool)> setContinueCampaign)
      : m_app(app), m_setContinueCampaign(std::move(setContinueCampaign)) {}
  void EnterGameOver() override;
  void RequestLeaveGame() override;
  void RequestNextMission() override;
  void SetContinueCampaign(bool doContinue) override;
  void FadeMusicVolume(float volume, float seconds) override;
  int GetActiveController() const override;
  CNetVoiceState* GetVoiceState(int netPlayerIndex) override;
  bool IsVoiceEnabled(int netPlayerIndex) const override;
  bool IsTalking(int netPlayerIndex) const override;
  bool WantsVoiceChat(int) const override { return false; }
  bool WantsPushToTalk(int) const override { return false; }

private:
  IApplication& m_app;
  std::function<void(bool)> m_setContinueCampaign;
};
