/*
 * Owns the leaderboard service, one view per board and the queue of scores to send. Init fills the
 * list of views; before that, View gives null and the selected-view calls do nothing. PumpUploads
 * takes repeated calls for one score: one starts the board search, and a later one, once the
 * service is idle, uploads.
 */
#include "game/frontend/leaderboards.h"

#include "engine/input/control_wrapper.h"
#include "platform/online/online_startup.h"

int32_t CLeaderboards::SkillBoardOfGameType(int gameType) {
  switch (gameType) {
    case 0: return 1;
    case 2: return 2;
    // Game type 1 and unknown types share board 0.
    default: return 0;
  }
}

void CLeaderboards::Init() { Init(std::unique_ptr<XK::ILeaderboard>(xk_CreateLeaderboard())); }

void CLeaderboards::Init(std::unique_ptr<XK::ILeaderboard> service) {
  m_service = std::move(service);
  if (m_service) {
    for (int32_t id = 0; id < kLeaderboardBoardCount; ++id) m_service->AddBoard(kBoardNames[id], id);
    m_service->Initialise();
  }
  // Views are made even without a service; their updates then report failure. Queued scores
  // survive, and clearing the flag below makes the front score's board be searched for again.
  m_boards.clear();
  for (int32_t id = 0; id < kLeaderboardBoardCount; ++id) m_boards.push_back(std::make_unique<CLeaderboardView>(this, id));
  m_uploadInProgress = false;
}

void CLeaderboards::PumpUploads() {
  if (!m_service) return;
  if (m_service->IsUploadBusy()) return;
  if (!m_uploadInProgress) {
    if (!m_uploadQueue.empty()) {
      m_service->FindUploadBoard(m_uploadQueue.front().board);
      m_uploadInProgress = true;
    }
    return;
  }
  if (!m_uploadQueue.empty()) {
    const QueuedScore& queued = m_uploadQueue.front();
    const int32_t* details = queued.details.empty() ? nullptr : queued.details.data();
    // A missing board drops the whole queue. Any other result removes just this score, so a failed
    // upload is not tried again.
    if (m_service->UploadScore(queued.score, details, static_cast<int32_t>(queued.details.size())) == XK::kLeaderboardNoBoard)
      m_uploadQueue.clear();
    else
      m_uploadQueue.pop_front();
  }
  m_uploadInProgress = false;
}

void CLeaderboards::SetFilter(int32_t filter) {
  m_filter = filter;
  UpdateSelected();
}

CLeaderboardView* CLeaderboards::View(int32_t index) {
  return index >= 0 && index < static_cast<int32_t>(m_boards.size()) ? m_boards[static_cast<size_t>(index)].get() : nullptr;
}

void CLeaderboards::UpdateSelected() {
  if (CLeaderboardView* view = View(m_selected)) view->Update(XK::xk_ControlWrapper_GetMainController());
}

const CLeaderboardPage* CLeaderboards::GetSelectedPage() {
  CLeaderboardView* view = View(m_selected);
  return view ? view->GetPage() : nullptr;
}

uint32_t CLeaderboards::LocalAccount() const { return xk_Steam_GetLocalAccountId(); }
