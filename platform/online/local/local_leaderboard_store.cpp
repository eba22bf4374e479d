/*
 * Keeps each board as a vector sorted by rank, so an entry's place gives its rank and no rank is
 * stored. Upload changes one user's score, numbers the change and sorts again; Ranks turns a
 * download request into places in that vector. Format and Parse carry the boards to and from text,
 * and Parse builds a full replacement before it touches the live boards. A board's handle is its
 * place in kLeaderboardNames plus one, which leaves 0 free for no board.
 */
#include "platform/online/local/local_leaderboard_store.h"

#include <algorithm>
#include <charconv>
#include <sstream>

namespace XK {
namespace {

// Format writes this line and Parse compares it whole, so changing it makes files written earlier
// unreadable.
constexpr const char* kLocalBoardsHeading = "tolmaran-leaderboards 1";

// The whole word must be a number that fits the type: "12x" fails because parsing stops at the x,
// and 2147483648 fails for a 32-bit score. On false, *out may already have been overwritten.
template <typename T>
bool ParseBoardNumber(const std::string& text, T* out) {
  const char* end = text.data() + text.size();
  const auto [at, error] = std::from_chars(text.data(), end, *out);
  return !text.empty() && error == std::errc() && at == end;
}

// Higher score first; equal scores by the earlier upload.
bool LocalRanksAbove(const LocalLeaderboardEntry& a, const LocalLeaderboardEntry& b) {
  return a.score != b.score ? a.score > b.score : a.upload < b.upload;
}

} // namespace

// The first name gives 1 and the last 7. The text stores names, not these numbers, so reordering
// the list does not misread a stored file.
uint64_t LocalLeaderboardStore::FindBoard(std::string_view name) {
  for (size_t i = 0; i < kLeaderboardNames.size(); ++i)
    if (name == kLeaderboardNames[i]) return i + 1;
  return 0;
}

// The vector itself stays in place, but Upload and Parse change its contents, so no reference to
// an entry may be kept across them.
const std::vector<LocalLeaderboardEntry>* LocalLeaderboardStore::Board(uint64_t board) const {
  return board >= 1 && board <= m_boards.size() ? &m_boards[board - 1] : nullptr;
}

int LocalLeaderboardStore::RankOf(uint64_t board, uint64_t user) const {
  const std::vector<LocalLeaderboardEntry>* entries = Board(board);
  if (!entries) return 0;
  const auto it = std::find_if(entries->begin(), entries->end(), [user](const LocalLeaderboardEntry& e) { return e.user == user; });
  return it == entries->end() ? 0 : static_cast<int>(it - entries->begin()) + 1;
}

std::vector<int> LocalLeaderboardStore::Ranks(uint64_t board, OnlineLeaderboardRequest request, int start, int end,
                                              uint64_t user) const {
  std::vector<int> ranks;
  const std::vector<LocalLeaderboardEntry>* entries = Board(board);
  if (!entries) return ranks;
  const int64_t count = static_cast<int64_t>(entries->size());
  // 64-bit: a caller's range near the ends of int must not wrap.
  auto addRanks = [&](int64_t from, int64_t to) {
    // Clips to the ranks that exist: on a board of 3, the range 1 to 10 gives 1, 2, 3. A reversed
    // range gives nothing.
    for (int64_t rank = std::max<int64_t>(from, 1); rank <= std::min(to, count); ++rank) ranks.push_back(static_cast<int>(rank));
  };
  const int own = RankOf(board, user);
  switch (request) {
    case OnlineLeaderboardRequest::Global:
      addRanks(start, end);
      break;
    case OnlineLeaderboardRequest::GlobalAroundUser:
      // For rank 2 on a board of 5, offsets -4 to 5 become -2 to 7, which addRanks clips to 1 to
      // 5.
      if (own) addRanks(int64_t{own} + start, int64_t{own} + end);
      break;
    case OnlineLeaderboardRequest::Friends:
      if (own) ranks.push_back(own);
      break;
  }
  return ranks;
}

bool LocalLeaderboardStore::Upload(uint64_t board, uint64_t user, OnlineLeaderboardUpload method, int32_t score,
                                   const int32_t* details, int detailCount) {
  if (board < 1 || board > m_boards.size() || detailCount < 0 || detailCount > kOnlineMaxLeaderboardDetails) return false;
  // The text refuses the last number, which no upload could follow; a file read with numbers
  // that near it gets smaller ones before it would be written.
  if (m_nextUpload == UINT64_MAX) RenumberUploads();
  std::vector<LocalLeaderboardEntry>& entries = m_boards[board - 1];
  auto it = std::find_if(entries.begin(), entries.end(), [user](const LocalLeaderboardEntry& e) { return e.user == user; });
  // A new user skips the comparison below. The fresh entry starts at score 0, so KeepBest would
  // otherwise refuse a first score of 0 or less.
  if (it == entries.end()) {
    LocalLeaderboardEntry fresh;
    fresh.user = user;
    it = entries.insert(entries.end(), std::move(fresh));
  } else if (method == OnlineLeaderboardUpload::KeepBest ? score <= it->score : score == it->score) {
    // An equal score counts as no change under either method: the entry keeps its upload number,
    // its place among ties and its old details.
    return false;
  }
  it->score = score;
  // A changed score goes behind equal ones already there: if A has 500 from upload 1 and B rises
  // to 500 with upload 3, A stays ahead.
  it->upload = m_nextUpload++;
  it->details.assign(details, details + (details ? detailCount : 0));
  // Moves entries about, so `it` may point at another user afterwards.
  std::stable_sort(entries.begin(), entries.end(), LocalRanksAbove);
  return true;
}

// Works across all boards at once because they share one counter. Uploads 5, 5 and 9 become 1, 1
// and 2, and the next upload gets 3. The relative order is unchanged, so no board needs sorting
// again.
void LocalLeaderboardStore::RenumberUploads() {
  std::vector<LocalLeaderboardEntry*> entries;
  for (std::vector<LocalLeaderboardEntry>& board : m_boards)
    for (LocalLeaderboardEntry& e : board) entries.push_back(&e);
  std::stable_sort(entries.begin(), entries.end(),
                   [](const LocalLeaderboardEntry* a, const LocalLeaderboardEntry* b) { return a->upload < b->upload; });
  uint64_t number = 0;
  uint64_t previous = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i == 0 || entries[i]->upload != previous) ++number;
    // Saved before the overwrite, since the next entry must be compared with the old number.
    previous = entries[i]->upload;
    entries[i]->upload = number;
  }
  m_nextUpload = number + 1;
}

// The next upload number is not written; Parse works it out from the highest one it reads.
std::string LocalLeaderboardStore::Format() const {
  std::string text = std::string(kLocalBoardsHeading) + "\n";
  for (size_t i = 0; i < m_boards.size(); ++i) {
    for (const LocalLeaderboardEntry& e : m_boards[i]) {
      text += "entry " + std::string(kLeaderboardNames[i]) + " " + std::to_string(e.user) + " " + std::to_string(e.score) + " " +
              std::to_string(e.upload);
      for (int32_t detail : e.details) text += " " + std::to_string(detail);
      text += "\n";
    }
  }
  return text;
}

bool LocalLeaderboardStore::Parse(const std::string& text, std::string* error) {
  std::array<std::vector<LocalLeaderboardEntry>, kLeaderboardNames.size()> boards;
  uint64_t nextUpload = 1;
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  auto fail = [&](const std::string& why) {
    if (error) *error = "line " + std::to_string(number) + ": " + why;
    return false;
  };
  while (std::getline(lines, line)) {
    ++number;
    if (number == 1) {
      if (line != kLocalBoardsHeading) return fail("not a leaderboards file");
      continue;
    }
    std::istringstream fields(line);
    std::vector<std::string> words;
    for (std::string word; fields >> word;) words.push_back(word);
    // A blank line has no words and is refused here too.
    if (words.size() < 5 || words[0] != "entry") return fail("not an entry");
    const uint64_t board = FindBoard(words[1]);
    // The name is cut to 64 characters so that a damaged line cannot swell the message.
    if (board == 0) return fail("unknown board \"" + words[1].substr(0, 64) + "\"");
    LocalLeaderboardEntry entry;
    if (!ParseBoardNumber(words[2], &entry.user) || entry.user == 0) return fail("bad user id");
    if (!ParseBoardNumber(words[3], &entry.score)) return fail("bad score");
    if (!ParseBoardNumber(words[4], &entry.upload) || entry.upload == UINT64_MAX) return fail("bad upload number");
    if (words.size() - 5 > static_cast<size_t>(kOnlineMaxLeaderboardDetails)) return fail("too many details");
    for (size_t i = 5; i < words.size(); ++i) {
      int32_t detail = 0;
      if (!ParseBoardNumber(words[i], &detail)) return fail("bad detail");
      entry.details.push_back(detail);
    }
    std::vector<LocalLeaderboardEntry>& entries = boards[board - 1];
    // RankOf and Upload stop at a user's first entry, so a second one would stay on the board and
    // never be updated.
    if (std::any_of(entries.begin(), entries.end(), [&](const LocalLeaderboardEntry& e) { return e.user == entry.user; }))
      return fail("a second score of one user");
    // Cannot wrap to 0, as the largest number was refused above. Uploads 3 and 8 make the next one
    // 9.
    nextUpload = std::max(nextUpload, entry.upload + 1);
    entries.push_back(std::move(entry));
  }
  // Without any line the heading check never ran. A text with only the heading is valid and gives
  // empty boards.
  if (number == 0) {
    if (error) *error = "the file is empty";
    return false;
  }
  // The lines may come in any order, while ranks depend on the vectors being sorted.
  for (std::vector<LocalLeaderboardEntry>& entries : boards) std::stable_sort(entries.begin(), entries.end(), LocalRanksAbove);
  m_boards = std::move(boards);
  m_nextUpload = nextUpload;
  return true;
}

} // namespace XK
