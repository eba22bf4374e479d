#include "game/app/game_base.h"

#include "game/app/app_platform.h"
#include "game/state/front_end.h"
#include "game/board/gfx.h"
#include "game/input/input.h"

#include "engine/foundation/log/log.h"

#include <algorithm>
#include <chrono>

namespace {

constexpr int kLoadingPassSleepMs = 20;
// How long a closed window waits for a network game's exit to finish after the session is left.
constexpr uint32_t kCloseGraceMs = 10000;

} // namespace

CGameBase::CGameBase(IAppPlatform* platform) : m_platform(platform) {}

CGameBase::~CGameBase()
{
  JoinWorkers();
}

void CGameBase::Run()
{
  // The loading and data threads upload under the render lock while this loop draws the
  // loading screen; the log tells how long the loop stood waiting for them.
  const uint32_t loadStartMs = m_platform->Milliseconds();
  const uint64_t lockWaitStartUs = m_platform->RenderLockWaitMicroseconds();
  bool loadReported = false;
  while (!m_quit.load()) {
    // The picture fills the window at every shape, so the bars are empty.
    if (m_gfx)
      m_gfx->DrawLetterbox();
    if (!m_loaded.load()) {
      m_platform->Sleep(kLoadingPassSleepMs);
      if (!m_loadingThreadStarted.load())
        StartLoadingThread();
      DrawLoadingScreen();
      if (m_frontEndReady.load()) {
        m_frontEnd->Update();
        if (!m_dataThreadStarted.load())
          StartDataThread();
      }
      PumpFrame();
      if (m_platform->IsWindowClosing())
        m_quit.store(true);
      m_firstPass.store(true);
      continue;
    }
    if (!loadReported) {
      loadReported = true;
      xk_Log_Printf("APP: data loaded in %u ms; the main loop waited %.1f ms of it on the render lock\n",
                    m_platform->Milliseconds() - loadStartMs,
                    double(m_platform->RenderLockWaitMicroseconds() - lockWaitStartUs) / 1000.0);
    }
    m_inputConsumed.store(UpdateInput());
    const int reason = m_exitReason.load();
    if (reason != kExitNone && !(reason == kExitGameWon && IsGameEndHeldBack()))
      ProcessExitReason();
    UpdateAppState();
    if (IsComputerThinking())
      m_platform->Sleep(4);
    PumpFrame();
    if (m_platform->IsWindowClosing())
      OnWindowClosing();
  }
  m_platform->WriteArchiveProfile();
  m_firstPass.store(true);
}

void CGameBase::OnWindowClosing()
{
  if (m_frontEnd && m_frontEnd->IsMovieRunning()) {
    m_frontEnd->StopMovie();
    return;
  }
  // A network game is left as the quit control leaves it, so that its leave is recorded and
  // told. The closed window stays closed: the exit is given a bounded time from the first
  // close, whatever holds it (the session's leave, the record and profile save after it); past
  // it the loop ends and the shut-down leaves the session.
  const uint32_t now = m_platform->Milliseconds();
  if (!m_closeLeaving && IsOnlineSessionAvailable()) {
    m_closeDeadlineMs = now + kCloseGraceMs;
    m_closeLeaving = true;
    SetExitReason(kExitQuit);
  }
  if (m_closeLeaving && m_exitReason.load() == kExitQuit && static_cast<int32_t>(m_closeDeadlineMs - now) > 0)
    return;
  m_quit.store(true);
}

void CGameBase::PumpFrame()
{
  m_platform->FramePreUpdate();
  if (m_frontEndReady.load()) {
    m_frontEnd->DrawUpdate();
    UpdateProfiles();
  }
  m_platform->FrameRenderEndUpdate();
}

bool CGameBase::UpdateInput()
{
  bool quit = false;
  if (m_input) {
    m_input->Update();
    quit = m_input->IsQuitPressed();
  }
  if (quit || (m_frontEnd && m_frontEnd->HasQuitRequest())) {
    SetExitReason(kExitQuit);
    return true;
  }
  return m_frontEnd ? m_frontEnd->HandleMenuInput() : false;
}

void CGameBase::SetAppState(int state)
{
  std::lock_guard<std::recursive_mutex> lock(m_stateLock);
  const int old = m_appState.load();
  // Quitting is final: a worker thread that finishes its step afterwards (the loading thread
  // setting state 2, the data thread state 3) must not take the program out of it.
  if (old == state || old == kAppQuit)
    return;
  if ((old == kAppWaitGameBuilt || old == kAppWaitBeginPlay) && state != kAppWaitBeginPlay && m_frontEnd)
    m_frontEnd->HideLoadingScreen();
  if (old == kAppPaused)
    FreezeWorld(false);
  m_appState.store(state);
  // One line a change: the whole-program tests read the states a run went through.
  xk_Log_Printf("APP: state %d -> %d\n", old, state);
  switch (state) {
  case kAppSaveCorrupt:
    if (m_frontEnd)
      TellDamagedFiles();
    break;
  case kAppStartScreen:
  case kAppFrontEnd:
  case kAppStartGame:
  case kAppLoadSavedGame:
    m_exitReason.store(kExitNone);
    m_leaveNow.store(false);
    break;
  case kAppPaused:
    if (!IsOnlineSessionAvailable())
      FreezeWorld(true);
    break;
  default:
    break;
  }
  if (m_stateObserver)
    m_stateObserver(state);
}

void CGameBase::TellDamagedFiles()
{
  m_frontEnd->ShowMessage("SAVE_GAME_CORRUPT");
}

void CGameBase::SetExitReason(int reason)
{
  // Setting no reason clears the pending one (callers clear it this way).
  if (reason == kExitNone) {
    ClearExitReason();
    return;
  }
  int pending = kExitNone;
  if (m_exitReason.compare_exchange_strong(pending, reason)) {
    xk_Log_Printf("APP: exit reason %d\n", reason);
    return;
  }
  if (reason == kExitQuit)
    m_exitReason.store(kExitQuit);
}

void CGameBase::ReportFatal(const std::string& message)
{
  {
    std::lock_guard<std::mutex> lock(m_fatalLock);
    if (m_fatal.load())
      return;
    m_fatalMessage = message;
    m_fatal.store(true);
  }
  xk_Log_Printf("APP: fatal: %s\n", message.c_str());
  m_quit.store(true);
}

std::string CGameBase::GetFatalMessage() const
{
  std::lock_guard<std::mutex> lock(m_fatalLock);
  return m_fatalMessage;
}

void CGameBase::UpdateAppState()
{
  switch (m_appState.load()) {
  case kAppDataLoaded:
    if (m_frontEnd->IsLoadingFinished()) {
      m_frontEnd->HideLoadingScreen();
      if (IsSaveStorageCorrupt()) {
        SetAppState(kAppSaveCorrupt);
      } else {
        m_frontEnd->OpenReturnScreen();
        SetAppState(kAppStartScreen);
      }
    }
    break;
  case kAppSaveCorrupt:
    if (!m_frontEnd->IsMessageActive()) {
      AcknowledgeSaveStorageCorrupt();
      m_frontEnd->OpenReturnScreen();
      SetAppState(kAppStartScreen);
    }
    break;
  case kAppQuit:
    m_quit.store(true);
    break;
  default:
    break;
  }
}

void CGameBase::LoadFrontEnd()
{
  // A quit while the front end loads ends the loading at its next step: the program leaves
  // without waiting for the rest.
  if (m_gfx)
    m_gfx->LoadFonts();
  if (m_quit.load())
    return;
  m_frontEnd->StartOnLoadingThread();
  if (m_quit.load())
    return;
  PrepareProfiles();
  SetAppState(kAppLoading);
  m_frontEndReady.store(true);
}

int LoadingThreadProc(CGameBase* application)
{
  application->LoadFrontEnd();
  return 0;
}

int DataThreadProc(CGameBase* application)
{
  application->LoadGameData();
  return 0;
}

void CGameBase::Launch(Worker& worker, std::function<void()> routine)
{
  {
    std::lock_guard<std::mutex> lock(m_endLock);
    worker.running = true;
  }
  worker.thread = std::thread([this, &worker, routine = std::move(routine)] {
    routine();
    std::lock_guard<std::mutex> lock(m_endLock);
    worker.running = false;
    m_workerEnded.notify_all();
  });
}

void CGameBase::StartLoadingThread()
{
  m_loadingThreadStarted.store(true);
  std::lock_guard<std::mutex> lock(m_threadLock);
  Launch(m_loaderThread, [this] { LoadingThreadProc(this); });
}

void CGameBase::StartDataThread()
{
  m_dataThreadStarted.store(true);
  std::lock_guard<std::mutex> lock(m_threadLock);
  Launch(m_dataThread, [this] { DataThreadProc(this); });
}

void CGameBase::StartWorker(void (CGameBase::*routine)())
{
  std::lock_guard<std::mutex> lock(m_threadLock);
  if (m_workerThread.thread.joinable())
    m_workerThread.thread.join();
  Launch(m_workerThread, [this, routine] { (this->*routine)(); });
}

void CGameBase::JoinWorkers()
{
  std::lock_guard<std::mutex> lock(m_threadLock);
  for (Worker* worker : {&m_loaderThread, &m_dataThread, &m_workerThread})
    if (worker->thread.joinable())
      worker->thread.join();
}

bool CGameBase::StopWorkers(uint32_t boundMs)
{
  m_quit.store(true);
  {
    std::unique_lock<std::mutex> lock(m_endLock);
    const auto workers = {&m_loaderThread, &m_dataThread, &m_workerThread};
    const bool ended = m_workerEnded.wait_for(lock, std::chrono::milliseconds(boundMs), [&workers] {
      return std::none_of(workers.begin(), workers.end(), [](const Worker* worker) { return worker->running; });
    });
    if (!ended) {
      for (const Worker* worker : workers)
        if (worker->running)
          xk_Log_Printf("APP: the %s thread has not ended %u ms after it was asked to stop\n", worker->name, boundMs);
      return false;
    }
  }
  JoinWorkers();
  return true;
}
