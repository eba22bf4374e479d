#pragma once
// A hub (tools/hub) for the whole-program tests of the `hub` online backend: the daemon on a free
// port of 127.0.0.1, its port file and its boards in a folder of the test's, ended when the
// object goes.

#include "game/app/tests/program_run.h"
#include "tools/hub/hub_server.h"
#include "tools/hub/tests/hub_processes.h"

#include <sqlite3.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#ifndef XK_HUB_PROGRAM
#error "XK_HUB_PROGRAM names the built hub"
#endif

namespace XK::ProgramRun {

class TestHub {
public:
  explicit TestHub(const fs::path& dir) : m_dataDir(dir / "data")
  {
    fs::create_directories(dir);
    const std::string portFile = (dir / "port").string();
    m_process = std::make_unique<HubTest::ChildProcess>(
        std::vector<std::string>{XK_HUB_PROGRAM, "--port", "0", "--port-file", portFile, "--data-dir", m_dataDir.string()});
    m_port = HubTest::WaitForPortFile(portFile);
  }

  // Above 0 once the hub has written its port.
  int Port() const { return m_port; }
  std::string Address() const { return "127.0.0.1:" + std::to_string(m_port); }
  // The environment that puts a program on this hub.
  std::string Environment() const { return "TOLMARAN_ONLINE=hub TOLMARAN_HUB=" + Address(); }
  const fs::path& DataDir() const { return m_dataDir; }
  // Ends the daemon, so that its boards may be read whole.
  void Stop() { m_process.reset(); }

  // The names of a board's entries in the hub's file, read while the hub runs: opened read-only,
  // so the hub's own writes go on (none while the file or its board is not there yet).
  std::set<std::string> NamesOnBoard(const char* board) const
  {
    std::set<std::string> names;
    sqlite3* db = nullptr;
    sqlite3_stmt* query = nullptr;
    if (sqlite3_open_v2(XK::HubLeaderboardsPath(m_dataDir.string()).c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_busy_timeout(db, 1000) == SQLITE_OK &&
        sqlite3_prepare_v2(db,
                           "SELECT COALESCE(u.name, '') FROM entries e JOIN boards b ON b.id = e.board LEFT JOIN users u ON u.id = e.user "
                           "WHERE b.name = ?1",
                           -1, &query, nullptr) == SQLITE_OK &&
        sqlite3_bind_text(query, 1, board, -1, SQLITE_STATIC) == SQLITE_OK)
      while (sqlite3_step(query) == SQLITE_ROW)
        names.insert(reinterpret_cast<const char*>(sqlite3_column_text(query, 0)));
    sqlite3_finalize(query);
    sqlite3_close(db);
    return names;
  }

private:
  fs::path m_dataDir;
  std::unique_ptr<HubTest::ChildProcess> m_process;
  int m_port = 0;
};

// A run on the hub ended well: status 0, no script problem, and no online failure in its log.
inline void ExpectRanOnTheHub(const RunResult& run, const fs::path& userDir)
{
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(ScriptProblems(userDir), "");
  EXPECT_EQ(LogLines(userDir, "ONLINE:"), "") << "the program did not reach the hub";
}

} // namespace XK::ProgramRun
