/*
 * Keeps boards, names, friends and accounts in SQLite and mirrors each board's order in memory.
 * Open must succeed before other calls: it creates the tables, adds columns an older file lacks,
 * registers the boards and then loads the ranks. Upload writes the file first and the rank index
 * after it, so the two agree when a write fails. Reads by rank go the other way: the index gives
 * the user at a rank, and the file gives that user's score, details and name.
 */
#include "tools/hub/hub_leaderboards.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace XK {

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
  // The binding calls do nothing when preparing failed, and Step then returns SQLITE_ERROR, so a
  // caller can chain them and check only the last result.
  Statement& Int(int index, int64_t value) {
    if (m_stmt) sqlite3_bind_int64(m_stmt, index, value);
    return *this;
  }
  Statement& Text(int index, const std::string& value) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so the value may be a temporary that
    // is gone before Step.
    if (m_stmt) sqlite3_bind_text(m_stmt, index, value.data(), int(value.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Statement& Blob(int index, const void* data, size_t size) {
    if (m_stmt) sqlite3_bind_blob(m_stmt, index, data, int(size), SQLITE_TRANSIENT);
    return *this;
  }
  // Copies a blob column of exactly the array's size; false for any other size.
  template <size_t N>
  bool ColumnBytes(int index, std::array<uint8_t, N>* out) const {
    // The pointer belongs to SQLite and holds only until the next Step or the statement's end,
    // hence the copy.
    const auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(m_stmt, index));
    if (!bytes || size_t(sqlite3_column_bytes(m_stmt, index)) != N) return false;
    std::copy(bytes, bytes + N, out->begin());
    return true;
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
    // Reads four bytes per number, low byte first, as PackDetails wrote them. A NULL column gives
    // no details, leftover bytes at the end are ignored, and numbers past kHubMaxDetails are
    // dropped.
    for (size_t i = 0; bytes && i + 4 <= size && details.size() < kHubMaxDetails; i += 4)
      details.push_back(int32_t(uint32_t(bytes[i]) | uint32_t(bytes[i + 1]) << 8 | uint32_t(bytes[i + 2]) << 16 |
                                uint32_t(bytes[i + 3]) << 24));
    return details;
  }

private:
  sqlite3_stmt* m_stmt = nullptr;
};

// Writes each number low byte first, so the file reads the same on every machine: 258 becomes 02
// 01 00 00, and -1 becomes FF FF FF FF.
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

} // namespace

HubLeaderboards::~HubLeaderboards() { sqlite3_close(m_db); }

bool HubLeaderboards::Exec(const char* sql, std::string* error) const {
  char* message = nullptr;
  if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
  if (error) *error = message ? message : "unknown storage error";
  // The message was allocated by SQLite and must be freed by it, after the copy above; freeing
  // null does nothing.
  sqlite3_free(message);
  return false;
}

bool HubLeaderboards::Open(const std::string& path, std::string* error) {
  if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    *error = path + ": " + (m_db ? sqlite3_errmsg(m_db) : "cannot open");
    // SQLite usually hands out a connection even when opening fails. It holds the error text, so
    // it is closed only after the message is built, and cleared so the destructor does not close
    // it again.
    sqlite3_close(m_db);
    m_db = nullptr;
    return false;
  }
  // When another process holds the file's lock, a statement retries for up to a second before it
  // fails as busy.
  sqlite3_busy_timeout(m_db, 1000);
  // The order lives in memory (HubRankIndex): the file keeps no rank index to update on every
  // upload, and a cache that holds a board of a few hundred thousand entries.
  if (!Exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA cache_size=-32768;"
            "CREATE TABLE IF NOT EXISTS boards(id INTEGER PRIMARY KEY, name TEXT UNIQUE NOT NULL);"
            "CREATE TABLE IF NOT EXISTS users(id INTEGER PRIMARY KEY, name TEXT NOT NULL);"
            "CREATE TABLE IF NOT EXISTS entries(board INTEGER NOT NULL, user INTEGER NOT NULL, score INTEGER NOT NULL,"
            " details BLOB, seq INTEGER NOT NULL, PRIMARY KEY(board, user));"
            "DROP INDEX IF EXISTS entries_rank;"
            "CREATE TABLE IF NOT EXISTS friends(a INTEGER NOT NULL, b INTEGER NOT NULL, PRIMARY KEY(a, b));"
            "CREATE TABLE IF NOT EXISTS accounts(id INTEGER PRIMARY KEY, salt BLOB NOT NULL, hash BLOB NOT NULL);",
            error)) {
    *error = path + ": " + *error;
    return false;
  }
  // Files of earlier hubs have accounts without a claim time: they count as used, never pruned.
  for (const char* column : {"claimed INTEGER NOT NULL DEFAULT 0", "used INTEGER NOT NULL DEFAULT 1"}) {
    const std::string definition = column;
    // SQLite's ADD COLUMN fails on a column that is already there, so the name, the text before
    // the first space, is looked up first.
    if (!HasColumn("accounts", definition.substr(0, definition.find(' '))) &&
        !Exec(("ALTER TABLE accounts ADD COLUMN " + definition).c_str(), error)) {
      *error = path + ": " + *error;
      return false;
    }
  }
  for (const char* name : kLeaderboardNames) {
    // Names are unique, so opening an existing file leaves its boards and their ids as they are,
    // and stored entries keep pointing to the right board.
    Statement insert(m_db, "INSERT OR IGNORE INTO boards(name) VALUES(?1)");
    if (insert.Text(1, name).Step() != SQLITE_DONE) {
      *error = path + ": " + sqlite3_errmsg(m_db);
      return false;
    }
  }
  // Comes last because it reads the boards and entries that the steps above make sure exist.
  if (!LoadRanks(error)) {
    *error = path + ": " + *error;
    return false;
  }
  return true;
}

// Fills an index for each stored board, including those without entries, then adds the entries.
// The boards must come first, since an entry whose board has no index is left out of the ranking.
bool HubLeaderboards::LoadRanks(std::string* error) {
  m_ranks.clear();
  Statement boards(m_db, "SELECT id FROM boards");
  int step;
  while ((step = boards.Step()) == SQLITE_ROW) m_ranks[uint64_t(boards.Column(0))];
  if (step != SQLITE_DONE) {
    *error = sqlite3_errmsg(m_db);
    return false;
  }
  Statement entries(m_db, "SELECT board, user, score, seq FROM entries");
  while ((step = entries.Step()) == SQLITE_ROW) {
    const auto board = m_ranks.find(uint64_t(entries.Column(0)));
    if (board != m_ranks.end()) board->second.Put(uint64_t(entries.Column(1)), entries.Column(2), entries.Column(3));
    // One sequence runs across all boards, so the highest number is taken from every entry, even a
    // skipped one. New uploads then sort after everything stored.
    m_lastSeq = std::max(m_lastSeq, entries.Column(3));
  }
  if (step == SQLITE_DONE) return true;
  *error = sqlite3_errmsg(m_db);
  return false;
}

const HubRankIndex* HubLeaderboards::Ranks(uint64_t board) const {
  const auto it = m_ranks.find(board);
  return it == m_ranks.end() ? nullptr : &it->second;
}

bool HubLeaderboards::AccountKey(uint64_t user, HubAccountKey* key) const {
  Statement find(m_db, "SELECT salt, hash FROM accounts WHERE id = ?1");
  // The columns are read only once there is a row, and a salt or hash of the wrong length counts
  // as no key. The key is complete only when this returns true.
  return find.Int(1, Key(user)).Step() == SQLITE_ROW && find.ColumnBytes(0, &key->salt) && find.ColumnBytes(1, &key->hash);
}

// Storing a key, new or replaced, marks the account unused again, so PruneUnusedAccounts may
// delete it until MarkAccountUsed is called.
bool HubLeaderboards::SetAccountKey(uint64_t user, const HubAccountKey& key, int64_t claimed) {
  Statement set(m_db,
                "INSERT INTO accounts(id, salt, hash, claimed, used) VALUES(?1, ?2, ?3, ?4, 0) "
                "ON CONFLICT(id) DO UPDATE SET salt = ?2, hash = ?3, claimed = ?4, used = 0");
  return set.Int(1, Key(user)).Blob(2, key.salt.data(), key.salt.size()).Blob(3, key.hash.data(), key.hash.size()).Int(4, claimed).Step() ==
         SQLITE_DONE;
}

void HubLeaderboards::MarkAccountUsed(uint64_t user) {
  // The test for used = 0 makes repeated calls change no row, so they cost no write.
  Statement mark(m_db, "UPDATE accounts SET used = 1 WHERE id = ?1 AND used = 0");
  mark.Int(1, Key(user)).Step();
}

size_t HubLeaderboards::AccountCount() const {
  Statement count(m_db, "SELECT COUNT(*) FROM accounts");
  return count.Step() == SQLITE_ROW ? size_t(count.Column(0)) : 0;
}

size_t HubLeaderboards::PruneUnusedAccounts(int64_t claimedBefore, const std::set<uint64_t>& keep) {
  std::vector<int64_t> unused;
  {
    // The ids are collected first and the query ends with this block, so no read of the table is
    // still open while its rows are deleted.
    Statement find(m_db, "SELECT id FROM accounts WHERE used = 0 AND claimed < ?1");
    find.Int(1, claimedBefore);
    while (find.Step() == SQLITE_ROW) unused.push_back(find.Column(0));
  }
  size_t pruned = 0;
  // One transaction for all the deletions saves a commit for each account.
  Exec("BEGIN", nullptr);
  for (int64_t id : unused) {
    if (keep.count(uint64_t(id))) continue;
    Statement drop(m_db, "DELETE FROM accounts WHERE id = ?1 AND used = 0");
    if (drop.Int(1, id).Step() == SQLITE_DONE) pruned += size_t(sqlite3_changes(m_db));
  }
  Exec("COMMIT", nullptr);
  return pruned;
}

bool HubLeaderboards::HasColumn(const char* table, const std::string& column) const {
  Statement info(m_db, (std::string("SELECT name FROM pragma_table_info('") + table + "')").c_str());
  while (info.Step() == SQLITE_ROW)
    if (info.ColumnText(0) == column) return true;
  return false;
}

uint64_t HubLeaderboards::FindBoard(const std::string& name) const {
  Statement find(m_db, "SELECT id FROM boards WHERE name = ?1");
  // SQLite numbers these rows from 1, which leaves 0 free to mean that there is no such board.
  return find.Text(1, name).Step() == SQLITE_ROW ? uint64_t(find.Column(0)) : 0;
}

bool HubLeaderboards::UserName(uint64_t user, std::string* name) const {
  Statement find(m_db, "SELECT name FROM users WHERE id = ?1");
  if (find.Int(1, Key(user)).Step() != SQLITE_ROW) return false;
  *name = find.ColumnText(0);
  return true;
}

int32_t HubLeaderboards::EntryCount(uint64_t board) const {
  const HubRankIndex* ranks = Ranks(board);
  return ranks ? ranks->Size() : -1;
}

bool HubLeaderboards::SetUserName(uint64_t user, const std::string& name) {
  Statement set(m_db, "INSERT INTO users(id, name) VALUES(?1, ?2) ON CONFLICT(id) DO UPDATE SET name = ?2");
  return set.Int(1, Key(user)).Text(2, name).Step() == SQLITE_DONE;
}

bool HubLeaderboards::AddFriends(uint64_t a, uint64_t b) {
  // Each friendship is stored in both directions, so Download finds a user's friends by the first
  // column alone. A pair already stored is ignored and still counts as success.
  Statement add(m_db, "INSERT OR IGNORE INTO friends(a, b) VALUES(?1, ?2), (?2, ?1)");
  return a != b && add.Int(1, Key(a)).Int(2, Key(b)).Step() == SQLITE_DONE;
}

HubUploaded HubLeaderboards::Upload(uint64_t board, uint64_t user, HubUploadMethod method, int32_t score,
                                    const std::vector<int32_t>& details) {
  HubUploaded result;
  const auto ranks = m_ranks.find(board);
  if (ranks == m_ranks.end()) {
    result.code = HubCode::NoSuchBoard;
    return result;
  }
  // Must be read before Put moves the user, or the old rank would be lost.
  result.previousRank = ranks->second.RankOf(user);
  Statement old(m_db, "SELECT score FROM entries WHERE board = ?1 AND user = ?2");
  const bool had = old.Int(1, Key(board)).Int(2, Key(user)).Step() == SQLITE_ROW;
  // With 500 stored, KeepBest ignores a new 500 and takes 501. Any other method replaces the entry
  // even with a lower score.
  const bool keep = had && method == HubUploadMethod::KeepBest && old.Column(0) >= score;
  if (!keep) {
    // A replaced entry also gets a new number, so it ranks behind users who reached the same score
    // earlier.
    const int64_t seq = m_lastSeq + 1;
    const std::vector<uint8_t> packed = PackDetails(details);
    Statement put(m_db,
                  "INSERT INTO entries(board, user, score, details, seq) VALUES(?1, ?2, ?3, ?4, ?5) "
                  "ON CONFLICT(board, user) DO UPDATE SET score = ?3, details = ?4, seq = ?5");
    if (put.Int(1, Key(board)).Int(2, Key(user)).Int(3, score).Blob(4, packed.data(), packed.size()).Int(5, seq).Step() !=
        SQLITE_DONE) {
      std::fprintf(stderr, "tolmaran-hub: leaderboards: upload failed: %s\n", sqlite3_errmsg(m_db));
      result.code = HubCode::Failed;
      return result;
    }
    // Moves on only after the row is stored; a failed upload leaves both the number and the index
    // untouched.
    m_lastSeq = seq;
    ranks->second.Put(user, score, seq);
  }
  result.changed = !keep;
  result.rank = ranks->second.RankOf(user);
  return result;
}

bool HubLeaderboards::Entry(uint64_t board, uint64_t user, HubEntry* out) const {
  const HubRankIndex* ranks = Ranks(board);
  // The left join keeps entries of users without a stored name, who get an empty one.
  Statement find(m_db,
                 "SELECT e.score, e.details, COALESCE(u.name, '') FROM entries e LEFT JOIN users u ON u.id = e.user "
                 "WHERE e.board = ?1 AND e.user = ?2");
  if (!ranks || find.Int(1, Key(board)).Int(2, Key(user)).Step() != SQLITE_ROW) return false;
  *out = {user, ranks->RankOf(user), int32_t(find.Column(0)), find.ColumnText(2), find.ColumnDetails(1)};
  return true;
}

// The caller must keep first and last within 1 and the board's size. Entries are appended to what
// *out holds, and one rank without a stored row fails the whole call.
bool HubLeaderboards::RankRange(uint64_t board, int32_t first, int32_t last, std::vector<HubEntry>* out) const {
  const HubRankIndex* ranks = Ranks(board);
  for (int32_t rank = first; ranks && rank <= last; ++rank) {
    HubEntry entry;
    if (!Entry(board, ranks->UserAt(rank), &entry)) return false;
    out->push_back(std::move(entry));
  }
  return ranks != nullptr;
}

bool HubLeaderboards::Download(uint64_t board, uint64_t user, HubRange kind, int32_t start, int32_t end,
                               std::vector<HubEntry>* out) const {
  out->clear();
  const HubRankIndex* ranks = Ranks(board);
  if (!ranks) return false;
  const int32_t total = ranks->Size();
  if (kind == HubRange::Friends) {
    // The user is added to the friends, and UNION removes duplicates.
    Statement friends(m_db, "SELECT ?1 UNION SELECT b FROM friends WHERE a = ?1");
    friends.Int(1, Key(user));
    int step;
    while ((step = friends.Step()) == SQLITE_ROW)
      if (HubEntry entry; Entry(board, uint64_t(friends.Column(0)), &entry)) out->push_back(std::move(entry));
    // The query does not return rows by rank, so sorting must come before the cut, which would
    // otherwise drop better entries.
    std::sort(out->begin(), out->end(), [](const HubEntry& a, const HubEntry& b) { return a.rank < b.rank; });
    if (out->size() > size_t(kHubMaxEntries)) out->resize(size_t(kHubMaxEntries));
    return step == SQLITE_DONE;
  }
  // An empty range is a valid request with no entries, not a failure.
  if (end < start) return true;
  // Widths in 64 bits: the request's numbers are the client's.
  const int64_t width = std::min<int64_t>(int64_t(end) - start + 1, kHubMaxEntries);
  int64_t first = start;
  if (kind == HubRange::AroundUser) {
    const int32_t mine = ranks->RankOf(user);
    if (mine == 0) return true;
    // Shifts the window instead of shortening it. With 100 entries, rank 98 and a range of -5 to
    // 5, the width is 11 if kHubMaxEntries allows it, and first moves from 93 to 90, giving ranks
    // 90 to 100. On a board smaller than the width the upper bound stays 1, since clamp needs it
    // to be no lower than the lower one.
    first = std::clamp<int64_t>(int64_t(mine) + start, 1, std::max<int64_t>(1, total - width + 1));
  } else {
    // Raising the start keeps the width: a request for -3 to 2 gives ranks 1 to 6 if there are
    // that many.
    first = std::max<int64_t>(first, 1);
  }
  const int64_t last = std::min<int64_t>(first + width - 1, total);
  // A start beyond the last entry gives an empty answer.
  if (first > last) return true;
  return RankRange(board, int32_t(first), int32_t(last), out);
}

} // namespace XK
