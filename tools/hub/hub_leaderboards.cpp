#include "tools/hub/hub_leaderboards.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace XK {

const char* const kHubBoardNames[7] = {
    "SKILL_RANKED_CMDROOM", "SKILL_RANKED_WORLDDOM", "SKILL_RANKED_CLASSIC", "STATS_TROOPS_KILLED",
    "STATS_COUNTRIES_CONQUERED", "STATS_OVERKILL", "STATS_GAMES_WON",
};

namespace {

// A prepared statement freed on every path.
class Statement {
public:
  Statement(sqlite3* db, const char* sql) {
    if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK) {
      std::fprintf(stderr, "tolmaran-hub: leaderboards: %s\n", sqlite3_errmsg(db));
      m_stmt = nullptr;
    }
  }
  ~Statement() { sqlite3_finalize(m_stmt); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool Ok() const { return m_stmt != nullptr; }
  Statement& Int(int index, int64_t value) {
    if (m_stmt) sqlite3_bind_int64(m_stmt, index, value);
    return *this;
  }
  Statement& Text(int index, const std::string& value) {
    if (m_stmt) sqlite3_bind_text(m_stmt, index, value.data(), int(value.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Statement& Blob(int index, const std::vector<uint8_t>& value) {
    if (m_stmt) sqlite3_bind_blob(m_stmt, index, value.data(), int(value.size()), SQLITE_TRANSIENT);
    return *this;
  }
  // SQLITE_ROW, SQLITE_DONE or an error.
  int Step() { return m_stmt ? sqlite3_step(m_stmt) : SQLITE_ERROR; }
  int64_t Column(int index) const { return sqlite3_column_int64(m_stmt, index); }
  std::string ColumnText(int index) const {
    const unsigned char* text = sqlite3_column_text(m_stmt, index);
    return text ? std::string(reinterpret_cast<const char*>(text), size_t(sqlite3_column_bytes(m_stmt, index))) : std::string();
  }
  std::vector<int32_t> ColumnDetails(int index) const {
    const auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(m_stmt, index));
    const size_t size = size_t(sqlite3_column_bytes(m_stmt, index));
    std::vector<int32_t> details;
    for (size_t i = 0; bytes && i + 4 <= size && details.size() < kHubMaxDetails; i += 4)
      details.push_back(int32_t(uint32_t(bytes[i]) | uint32_t(bytes[i + 1]) << 8 | uint32_t(bytes[i + 2]) << 16 |
                                uint32_t(bytes[i + 3]) << 24));
    return details;
  }

private:
  sqlite3_stmt* m_stmt = nullptr;
};

std::vector<uint8_t> PackDetails(const std::vector<int32_t>& details) {
  std::vector<uint8_t> bytes;
  for (int32_t d : details) {
    const uint32_t u = uint32_t(d);
    bytes.insert(bytes.end(), {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)});
  }
  return bytes;
}

// Ids are stored as SQLite's signed integers; the hub's ids never use the top bit.
int64_t Key(uint64_t id) { return int64_t(id); }

// Every entry of a board with its rank.
constexpr const char* kRanked =
    "SELECT e.user, e.score, e.details, COALESCE(u.name, ''), "
    "ROW_NUMBER() OVER (ORDER BY e.score DESC, e.seq, e.user) AS rank "
    "FROM entries e LEFT JOIN users u ON u.id = e.user WHERE e.board = ?1";

} // namespace

HubLeaderboards::~HubLeaderboards() { sqlite3_close(m_db); }

bool HubLeaderboards::Exec(const char* sql, std::string* error) const {
  char* message = nullptr;
  if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
  if (error) *error = message ? message : "unknown storage error";
  sqlite3_free(message);
  return false;
}

bool HubLeaderboards::Open(const std::string& path, std::string* error) {
  if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    *error = path + ": " + (m_db ? sqlite3_errmsg(m_db) : "cannot open");
    sqlite3_close(m_db);
    m_db = nullptr;
    return false;
  }
  sqlite3_busy_timeout(m_db, 1000);
  if (!Exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
            "CREATE TABLE IF NOT EXISTS boards(id INTEGER PRIMARY KEY, name TEXT UNIQUE NOT NULL);"
            "CREATE TABLE IF NOT EXISTS users(id INTEGER PRIMARY KEY, name TEXT NOT NULL);"
            "CREATE TABLE IF NOT EXISTS entries(board INTEGER NOT NULL, user INTEGER NOT NULL, score INTEGER NOT NULL,"
            " details BLOB, seq INTEGER NOT NULL, PRIMARY KEY(board, user));"
            "CREATE INDEX IF NOT EXISTS entries_rank ON entries(board, score DESC, seq, user);"
            "CREATE TABLE IF NOT EXISTS friends(a INTEGER NOT NULL, b INTEGER NOT NULL, PRIMARY KEY(a, b));",
            error)) {
    *error = path + ": " + *error;
    return false;
  }
  for (const char* name : kHubBoardNames) {
    Statement insert(m_db, "INSERT OR IGNORE INTO boards(name) VALUES(?1)");
    if (insert.Text(1, name).Step() != SQLITE_DONE) {
      *error = path + ": " + sqlite3_errmsg(m_db);
      return false;
    }
  }
  return true;
}

uint64_t HubLeaderboards::FindBoard(const std::string& name) const {
  Statement find(m_db, "SELECT id FROM boards WHERE name = ?1");
  return find.Text(1, name).Step() == SQLITE_ROW ? uint64_t(find.Column(0)) : 0;
}

bool HubLeaderboards::UserName(uint64_t user, std::string* name) const {
  Statement find(m_db, "SELECT name FROM users WHERE id = ?1");
  if (find.Int(1, Key(user)).Step() != SQLITE_ROW) return false;
  *name = find.ColumnText(0);
  return true;
}

int32_t HubLeaderboards::EntryCount(uint64_t board) const {
  Statement count(m_db, "SELECT (SELECT COUNT(*) FROM entries WHERE board = ?1), EXISTS(SELECT 1 FROM boards WHERE id = ?1)");
  if (count.Int(1, Key(board)).Step() != SQLITE_ROW || count.Column(1) == 0) return -1;
  return int32_t(count.Column(0));
}

bool HubLeaderboards::SetUserName(uint64_t user, const std::string& name) {
  Statement set(m_db, "INSERT INTO users(id, name) VALUES(?1, ?2) ON CONFLICT(id) DO UPDATE SET name = ?2");
  return set.Int(1, Key(user)).Text(2, name).Step() == SQLITE_DONE;
}

bool HubLeaderboards::AddFriends(uint64_t a, uint64_t b) {
  Statement add(m_db, "INSERT OR IGNORE INTO friends(a, b) VALUES(?1, ?2), (?2, ?1)");
  return a != b && add.Int(1, Key(a)).Int(2, Key(b)).Step() == SQLITE_DONE;
}

int32_t HubLeaderboards::RankOf(uint64_t board, uint64_t user) const {
  Statement rank(m_db, (std::string("SELECT rank FROM (") + kRanked + ") WHERE user = ?2").c_str());
  return rank.Int(1, Key(board)).Int(2, Key(user)).Step() == SQLITE_ROW ? int32_t(rank.Column(0)) : 0;
}

HubUploaded HubLeaderboards::Upload(uint64_t board, uint64_t user, HubUploadMethod method, int32_t score,
                                    const std::vector<int32_t>& details) {
  HubUploaded result;
  if (EntryCount(board) < 0) {
    result.code = HubCode::NoSuchBoard;
    return result;
  }
  result.previousRank = RankOf(board, user);
  Statement old(m_db, "SELECT score FROM entries WHERE board = ?1 AND user = ?2");
  const bool had = old.Int(1, Key(board)).Int(2, Key(user)).Step() == SQLITE_ROW;
  const bool keep = had && method == HubUploadMethod::KeepBest && old.Column(0) >= score;
  if (!keep) {
    Statement put(m_db,
                  "INSERT INTO entries(board, user, score, details, seq) "
                  "VALUES(?1, ?2, ?3, ?4, (SELECT COALESCE(MAX(seq), 0) + 1 FROM entries)) "
                  "ON CONFLICT(board, user) DO UPDATE SET score = ?3, details = ?4, seq = excluded.seq");
    if (put.Int(1, Key(board)).Int(2, Key(user)).Int(3, score).Blob(4, PackDetails(details)).Step() != SQLITE_DONE) {
      std::fprintf(stderr, "tolmaran-hub: leaderboards: upload failed: %s\n", sqlite3_errmsg(m_db));
      result.code = HubCode::Failed;
      return result;
    }
  }
  result.changed = !keep;
  result.rank = RankOf(board, user);
  return result;
}

bool HubLeaderboards::RankRange(uint64_t board, int32_t first, int32_t last, std::vector<HubEntry>* out) const {
  Statement range(m_db, (std::string("SELECT * FROM (") + kRanked + ") WHERE rank BETWEEN ?2 AND ?3 ORDER BY rank").c_str());
  range.Int(1, Key(board)).Int(2, first).Int(3, last);
  int step;
  while ((step = range.Step()) == SQLITE_ROW)
    out->push_back({uint64_t(range.Column(0)), int32_t(range.Column(4)), int32_t(range.Column(1)), range.ColumnText(3),
                    range.ColumnDetails(2)});
  return step == SQLITE_DONE;
}

bool HubLeaderboards::Download(uint64_t board, uint64_t user, HubRange kind, int32_t start, int32_t end,
                               std::vector<HubEntry>* out) const {
  out->clear();
  const int32_t total = EntryCount(board);
  if (total < 0) return false;
  if (kind == HubRange::Friends) {
    Statement friends(m_db, (std::string("SELECT * FROM (") + kRanked +
                             ") WHERE user = ?2 OR user IN (SELECT b FROM friends WHERE a = ?2) ORDER BY rank LIMIT ?3")
                                .c_str());
    friends.Int(1, Key(board)).Int(2, Key(user)).Int(3, kHubMaxEntries);
    int step;
    while ((step = friends.Step()) == SQLITE_ROW)
      out->push_back({uint64_t(friends.Column(0)), int32_t(friends.Column(4)), int32_t(friends.Column(1)),
                      friends.ColumnText(3), friends.ColumnDetails(2)});
    return step == SQLITE_DONE;
  }
  if (end < start) return true;
  // Widths in 64 bits: the request's numbers are the client's.
  const int64_t width = std::min<int64_t>(int64_t(end) - start + 1, kHubMaxEntries);
  int64_t first = start;
  if (kind == HubRange::AroundUser) {
    const int32_t mine = RankOf(board, user);
    if (mine == 0) return true;
    first = std::clamp<int64_t>(int64_t(mine) + start, 1, std::max<int64_t>(1, total - width + 1));
  } else {
    first = std::max<int64_t>(first, 1);
  }
  const int64_t last = std::min<int64_t>(first + width - 1, total);
  if (first > last) return true;
  return RankRange(board, int32_t(first), int32_t(last), out);
}

} // namespace XK
