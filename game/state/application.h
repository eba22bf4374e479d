#pragma once
// IApplication: what the board, the HUD and the network game ask of the application object
// (CHalden, game/app), so they stand below the shell and never include it. The application
// implements it; a test may give null where an area allows it (the board view and the graphics
// root then skip what needs the application).
//
// Threads: main thread, except GetAppState, IsQuitting and IsInputConsumed (any thread, atomic
// reads) and the faction list, which the data thread writes once before the program is loaded.

#include <atomic>

class CFactionList;
class CGame;
class CGameSessionCallBack;
class CGFX;
class IFrontEnd;
struct CNetVoiceState;

namespace XK {
class CSound;
}

class IApplication {
public:
  virtual ~IApplication() = default;

  // --- the application state (app_state.h)
  virtual int GetAppState() const = 0;
  // Changes the state with its exit and entry actions; any thread.
  virtual void SetAppState(int state) = 0;
  virtual bool IsQuitting() const = 0;
  // The menus took this frame's input.
  virtual bool IsInputConsumed() const = 0;

  // --- the parts the application owns (null before they are made)
  virtual CGame* GetCurrentGame() = 0;
  virtual CGFX* GetGFX() const = 0;
  virtual IFrontEnd* GetFrontEnd() const = 0;
  virtual XK::CSound* GetSound() const = 0;
  virtual const CFactionList& GetFactions() const = 0;
  virtual CGameSessionCallBack& GetGameSession() = 0;

  // --- a running game
  virtual bool IsSkippingAITurn() = 0;
  virtual bool IsAttackSpeech() const = 0;
  virtual bool IsAirfieldPlacement() const = 0;
  // The player confirmed leaving: the exit handler may finish.
  virtual void RequestLeaveGame() = 0;
  virtual void RefreshMenus() = 0;

  // --- voice chat, by engine network player id (offline: null and false)
  virtual CNetVoiceState* FindVoiceState(int netPlayer) = 0;
  virtual bool IsVoiceEnabled(int netPlayer) const = 0;
  virtual bool IsTalking(int netPlayer) const = 0;

  // The online overlay covers the game: the board takes no pointer input. Set by the online
  // service's hook (CHalden::OnOverlayToggled); any thread.
  static bool IsOverlayActive() { return s_overlayActive.load(); }

protected:
  static inline std::atomic<bool> s_overlayActive{false};
};
