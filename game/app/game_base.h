#pragma once
// CGameBase: the main loop, the frame pump, the input step, the application state with its
// exit and entry actions, and the two loading workers (the loading thread and the data
// thread). CHalden derives from it and adds the game's own state work.
//
// Threads: the main thread runs Run, PumpFrame, UpdateInput and UpdateAppState. The workers
// report through the atomic flags below and may call SetAppState; SetAppState runs its exit
// action, the store and its entry action under one lock, so two threads never interleave
// them. Every worker is a std::thread with the default stack (Lua runs "menu_boot" on them,
// which does not fit a small stack) and JoinWorkers joins them before anything they touch is
// freed. The quit flag is the workers' stop request too: each leaves its work at the next step
// once it is set, and StopWorkers gives them a bounded time to do so.

#include "game/state/app_state.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class CGame;
class CGFX;
class IAppPlatform;
class IFrontEnd;

namespace XK {
class CInput;
}

class CGameBase;

// The loading thread's routine: the application's LoadFrontEnd. Returns 0.
int LoadingThreadProc(CGameBase* application);
// The data thread's routine: the application's LoadGameData. Returns 0.
int DataThreadProc(CGameBase* application);

class CGameBase {
public:
  // The platform is not owned and must outlive the object.
  explicit CGameBase(IAppPlatform* platform);
  virtual ~CGameBase();
  CGameBase(const CGameBase&) = delete;
  CGameBase& operator=(const CGameBase&) = delete;

  // The engine's debug callback; nothing to do here.
  virtual void DebugCallBack(int) {}
  // Initialises the application: 0 to run the loop.
  virtual int Init(const char* commandLine, int onlineResult) = 0;
  // The main loop; returns when the quit flag is set.
  virtual void Run();
  // The per-frame state machine's base part (states 3, 4 and 14).
  virtual void UpdateAppState();
  virtual CGame* GetCurrentGame() = 0;
  virtual void ProcessExitReason() = 0;

  // Draws the publisher logo on each loading pass; nothing in the base.
  virtual void DrawLoadingScreen() {}

  void PumpFrame();
  // True when the menus took the input or a quit was asked for.
  bool UpdateInput();
  // Changes the state with its exit and entry actions; nothing when the state is the same.
  // Any thread.
  void SetAppState(int state);
  int GetAppState() const { return m_appState.load(); }
  // Records why the game ends or is interrupted. With a reason pending only a quit (5)
  // replaces it; any other new reason is dropped, so a win is not turned into a leave.
  // Reason 0 clears, as ClearExitReason does.
  void SetExitReason(int reason);
  // The exit handler's finish, and the states that start afresh, clear the reason.
  void ClearExitReason() { m_exitReason.store(0); }
  int GetExitReason() const { return m_exitReason.load(); }
  bool IsLoaded() const { return m_loaded.load(); }
  bool IsQuitting() const { return m_quit.load(); }
  void Quit() { m_quit.store(true); }
  bool IsFrontEndReady() const { return m_frontEndReady.load(); }
  bool IsInputConsumed() const { return m_inputConsumed.load(); }
  bool HasFirstPass() const { return m_firstPass.load(); }
  void SetLeaveNow(bool leave) { m_leaveNow.store(leave); }
  bool IsLeaveNow() const { return m_leaveNow.load(); }
  bool IsLostSessionMessageShown() const { return m_lostSessionMessageShown.load(); }
  void SetLostSessionMessageShown(bool shown) { m_lostSessionMessageShown.store(shown); }

  // A start-up failure that must end the program (a missing required file, a boot script
  // that fails): kept, the loop ends after the current pass and the entry reports it.
  // Any thread; the first report wins.
  void ReportFatal(const std::string& message);
  bool HasFatal() const { return m_fatal.load(); }
  std::string GetFatalMessage() const;

  IFrontEnd* GetFrontEnd() const { return m_frontEnd.get(); }
  CGFX* GetGFX() const { return m_gfx.get(); }
  XK::CInput* GetInput() const { return m_input.get(); }
  IAppPlatform* GetPlatform() const { return m_platform; }

  // The loading thread's work (fonts, front end, profiles); runs on the loading thread.
  void LoadFrontEnd();
  void StartDataThread();
  // Joins every worker that was started (main thread).
  void JoinWorkers();
  // Asks every worker to stop (the quit flag) and joins them once all have ended, waiting
  // `boundMs` at most: false, with the workers still running left unjoined and named in the
  // log, when one has not ended by then (main thread).
  bool StopWorkers(uint32_t boundMs);

protected:
  friend int DataThreadProc(CGameBase* application);
  // The data thread's work.
  virtual void LoadGameData() = 0;
  // Starts the game-start or load-game worker (joining the previous one first).
  void StartWorker(void (CGameBase::*routine)());
  // Pause and un-pause hooks of state 12's exit and entry actions (animations, emitters,
  // sound effects); none in the base.
  virtual void FreezeWorld(bool) {}
  virtual bool IsOnlineSessionAvailable() const { return false; }
  // The loading thread's profile step; the profile manager plugs in here.
  virtual void PrepareProfiles() {}
  // Damaged saved games or profile files were found that the player has not been told of.
  virtual bool IsSaveStorageCorrupt() const { return false; }
  // Shows the messages about them (state 4).
  virtual void TellDamagedFiles();
  // The player has read the messages about the damaged files.
  virtual void AcknowledgeSaveStorageCorrupt() {}
  // Exit reason 1 waits while a game exists whose can-end-now flag is clear.
  virtual bool IsGameEndHeldBack() { return false; }
  // A computer player is thinking: loaded passes sleep 4 ms to give it the processor.
  virtual bool IsComputerThinking() { return false; }
  // The profile manager's per-frame update in the frame pump.
  virtual void UpdateProfiles() {}
  void StartLoadingThread();
  // The window was closed (or the program asked to stop) on a loaded pass.
  void OnWindowClosing();

  std::unique_ptr<IFrontEnd> m_frontEnd;
  std::unique_ptr<XK::CInput> m_input;
  std::unique_ptr<CGFX> m_gfx;
  IAppPlatform* m_platform;

  std::atomic<bool> m_quit{false};
  std::atomic<bool> m_frontEndReady{false};
  std::atomic<bool> m_loaded{false};
  std::atomic<bool> m_dataThreadStarted{false};
  std::atomic<bool> m_loadingThreadStarted{false};
  std::atomic<int> m_exitReason{0};
  std::atomic<bool> m_lostSessionMessageShown{false};
  std::atomic<bool> m_inputConsumed{false};
  std::atomic<int> m_appState{kAppStateNone};
  std::atomic<bool> m_firstPass{false};
  std::atomic<bool> m_leaveNow{false};
  // A closed window is leaving a network game: the exit may finish until the deadline.
  bool m_closeLeaving = false;
  uint32_t m_closeDeadlineMs = 0;

private:
  friend struct AppStateProbe;  // the tests trace the states

  std::recursive_mutex m_stateLock;
  // Called with each new state after its entry action, under the state lock, on the thread
  // that changed it; the program sets none.
  std::function<void(int)> m_stateObserver;
  std::atomic<bool> m_fatal{false};
  mutable std::mutex m_fatalLock;
  std::string m_fatalMessage;
  // A worker and whether its routine is still running (the flag under m_endLock).
  struct Worker {
    explicit Worker(const char* workerName) : name(workerName) {}
    const char* name;
    std::thread thread;
    bool running = false;
  };
  // Starts `routine` on `worker`'s thread, which clears its running flag when the routine
  // returns. The caller holds m_threadLock.
  void Launch(Worker& worker, std::function<void()> routine);

  std::mutex m_threadLock;  // starts and joins
  std::mutex m_endLock;     // the running flags
  std::condition_variable m_workerEnded;
  Worker m_loaderThread{"loading"};
  Worker m_dataThread{"data"};
  Worker m_workerThread{"game-start"};  // the last game-start or load-game thread
};
