// The rating change of a ranked network game.

#include <cmath>

#include "game/net/network_game.h"
#include "game/rules/game.h"
#include "game/rules/in_game_player.h"
#include "platform/online/ranked_result.h"

double xk_Net_ExpectedScore(int own, int other) { return 1.0 / (std::pow(10.0, (other - own) / 400.0) + 1.0); }

int xk_Net_RoundRatingChange(double change) {
  // Any change at all moves the rating by at least one point.
  if (change > 0.0) change += 0.999999;
  if (change < 0.0) change -= 0.999999;
  return static_cast<int>(std::trunc(change));
}

namespace {
// a did worse than b: a left with a finishing place and b has none, both have one and a's is
// smaller (places count up as players leave), or neither has one and a's score is lower.
bool DidWorse(const CInGamePlayer& a, const CInGamePlayer& b) {
  const int pa = a.GetFinishingPlace();
  const int pb = b.GetFinishingPlace();
  if (pa >= 0 && pb < 0) return true;
  if (pa >= 0 && pb >= 0) return pa < pb;
  if (pa < 0 && pb < 0) return a.GetScore() < b.GetScore();
  return false;
}
}  // namespace

int CNetworkGame::ComputeRatingChange() const {
  const CGame* game = m_host->GetGame();
  if (!game) return 0;
  const CInGamePlayer* local = game->FindLocalHumanPlayer();
  int own = 0;
  if (!local || !m_host->GetRating(game->GetSession()->gameType, &own)) return 0;
  double change = 0.0;
  for (const CSessionPlayer* seat : m_host->GetSessionPlayers()) {
    const CInGamePlayer* other = seat->inGamePlayer;
    if (!other || other == local) continue;
    const double expected = xk_Net_ExpectedScore(own, seat->rating);
    const double score = DidWorse(*local, *other) ? 0.0 : DidWorse(*other, *local) ? 1.0 : 0.5;
    change += (score - expected) * 32.0;
  }
  return xk_Net_RoundRatingChange(change);
}

void CNetworkGame::ApplyRatingChange() {
  const CGame* game = m_host->GetGame();
  int rating = 0;
  if (m_ratingApplied || !m_ranked || !game || !m_host->GetRating(game->GetSession()->gameType, &rating)) return;
  m_ratingApplied = true;
  XK::RankedResult result;
  result.game = m_gameLobby;
  result.before = rating;
  const int change = ComputeRatingChange();
  result.outcome = change > 0 ? XK::RankedOutcome::Won : change < 0 ? XK::RankedOutcome::Lost : XK::RankedOutcome::Even;
  const CInGamePlayer* local = game->FindLocalHumanPlayer();
  for (const CSessionPlayer* seat : m_host->GetSessionPlayers())
    if (seat->inGamePlayer && seat->inGamePlayer != local) ++result.opponents;
  rating += change;
  m_host->SetRating(game->GetSession()->gameType, rating);
  for (CSessionPlayer* seat : m_host->GetSessionPlayers())
    if (seat->IsLocalHuman()) {
      seat->rating = rating;
      break;
    }
  // The board's keeper holds the game to one result by these details: without a lobby (no
  // online game) there is none to hold it to.
  m_host->PublishRating(game->GetSession()->gameType, rating, result.game ? XK::RankedResultDetails(result) : std::vector<int32_t>{});
}
