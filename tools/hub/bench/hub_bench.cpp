// What the daemon costs while it holds 200 users who only send keepalives: the hub runs its
// real loop on its own thread and socket, and its thread's CPU time is measured.
//   hub_keepalive_round: one keepalive from each of the 200 users; the counter gives the
//     share of one core at the keepalive period the hub asks for (a third of its 15 s timeout).
//   hub_idle: a second with nothing arriving (the expiry sweeps and the loop's wake-ups).
//   hub_upload/N: one forced score upload to a board of N entries (the board filled straight into
//     the file first); the time should hardly grow with N, since the hub answers it while every
//     other client waits.
#include "platform/online/hub/hub_client.h"
#include "tools/hub/hub_server.h"

#include <sqlite3.h>

#include <benchmark/benchmark.h>

#include <pthread.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace XK;

constexpr int kUsers = 200;
constexpr double kKeepaliveSeconds = 15.0 / 3.0;

double ThreadSeconds(pthread_t thread) {
  clockid_t clock;
  timespec ts{};
  if (pthread_getcpuclockid(thread, &clock) != 0 || clock_gettime(clock, &ts) != 0) return 0.0;
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

class RunningHub {
public:
  RunningHub() {
    m_dir = std::filesystem::temp_directory_path() / ("hub_bench_" + std::to_string(getpid()));
    HubServerSettings settings;
    settings.bind.port = 0;
    settings.dataDir = m_dir.string();
    std::string error;
    m_ok = m_server.Open(settings, &error);
    if (!m_ok) return;
    m_thread = std::thread([this] { m_server.Run(m_stop); });
    double now = 0.0;
    for (int i = 0; i < kUsers; ++i) {
      m_clients.push_back(std::make_unique<HubClient>());
      m_clients.back()->Start(xk_Sockets_Posix(), {{127, 0, 0, 1}, m_server.Port()}, uint32_t(i + 1), "bench", HubToken{}, now);
    }
    for (int tries = 0; tries < 500 && LoggedOn() < kUsers; ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      for (auto& client : m_clients) client->Poll(now);
    }
    m_ok = LoggedOn() == kUsers;
  }
  ~RunningHub() {
    m_clients.clear();
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
  }

  bool Ok() const { return m_ok; }
  int LoggedOn() const {
    int count = 0;
    for (const auto& client : m_clients) count += client->LoggedOn() ? 1 : 0;
    return count;
  }
  // Every user's keepalive falls due at once.
  void KeepaliveRound() {
    m_now += kKeepaliveSeconds;
    for (auto& client : m_clients) client->Poll(m_now);
  }
  double HubCpuSeconds() { return ThreadSeconds(m_thread.native_handle()); }

private:
  std::filesystem::path m_dir;
  HubServer m_server;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
  std::vector<std::unique_ptr<HubClient>> m_clients;
  double m_now = 0.0;
  bool m_ok = false;
};

void hub_keepalive_round(benchmark::State& state) {
  RunningHub hub;
  if (!hub.Ok()) {
    state.SkipWithError("the hub did not start or the users did not log on");
    return;
  }
  double cpu = 0.0;
  for (auto _ : state) {
    const double before = hub.HubCpuSeconds();
    hub.KeepaliveRound();
    // The hub drains 200 datagrams in far less; its CPU time is what is measured.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    cpu += hub.HubCpuSeconds() - before;
  }
  const double perRound = cpu / double(state.iterations());
  state.counters["hub_cpu_us_per_round"] = perRound * 1e6;
  state.counters["core_percent"] = 100.0 * perRound / kKeepaliveSeconds;
}
BENCHMARK(hub_keepalive_round)->Iterations(40)->Unit(benchmark::kMillisecond)->UseRealTime();

void hub_idle(benchmark::State& state) {
  RunningHub hub;
  if (!hub.Ok()) {
    state.SkipWithError("the hub did not start or the users did not log on");
    return;
  }
  double cpu = 0.0, wall = 0.0;
  for (auto _ : state) {
    const double before = hub.HubCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cpu += hub.HubCpuSeconds() - before;
  }
  state.counters["core_percent"] = 100.0 * cpu / wall;
}
BENCHMARK(hub_idle)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// A leaderboards file whose board holds `entries` users, written in one transaction.
bool FillBoard(const std::string& path, const char* board, int entries) {
  {
    HubLeaderboards create;
    std::string error;
    if (!create.Open(path, &error)) return false;
  }
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) return false;
  sqlite3_stmt* insert = nullptr;
  bool ok = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK &&
            sqlite3_prepare_v2(db,
                               "INSERT INTO entries(board, user, score, details, seq) "
                               "VALUES((SELECT id FROM boards WHERE name = ?1), ?2, ?3, NULL, ?4)",
                               -1, &insert, nullptr) == SQLITE_OK;
  for (int i = 1; ok && i <= entries; ++i) {
    sqlite3_bind_text(insert, 1, board, -1, SQLITE_STATIC);
    sqlite3_bind_int64(insert, 2, int64_t(HubUserId(uint32_t(i))));
    sqlite3_bind_int64(insert, 3, (int64_t(i) * 7919) % 100000);
    sqlite3_bind_int64(insert, 4, i);
    ok = sqlite3_step(insert) == SQLITE_DONE && sqlite3_reset(insert) == SQLITE_OK;
  }
  sqlite3_finalize(insert);
  ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return ok;
}

void hub_upload(benchmark::State& state) {
  const int entries = int(state.range(0));
  const auto dir = std::filesystem::temp_directory_path() / ("hub_bench_upload_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "leaderboards.sqlite").string();
  HubLeaderboards boards;
  std::string error;
  if (!FillBoard(path, "STATS_GAMES_WON", entries) || !boards.Open(path, &error)) {
    state.SkipWithError("the board could not be filled");
    return;
  }
  const uint64_t board = boards.FindBoard("STATS_GAMES_WON");
  uint32_t draw = 1;
  for (auto _ : state) {
    draw = draw * 1103515245u + 12345u;
    const HubUploaded up = boards.Upload(board, HubUserId(1 + (draw >> 8) % uint32_t(entries)), HubUploadMethod::ForceUpdate,
                                         int32_t(draw % 100000), {1, 2, 3});
    benchmark::DoNotOptimize(up.rank);
  }
  state.counters["entries"] = boards.EntryCount(board);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}
BENCHMARK(hub_upload)->Arg(1000)->Arg(200000)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
