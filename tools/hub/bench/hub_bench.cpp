// What the daemon costs while it holds 200 users who only send keepalives: the hub runs its
// real loop on its own thread and socket, and its thread's CPU time is measured.
//   hub_keepalive_round: one keepalive from each of the 200 users; the counter gives the
//     share of one core at the keepalive period the hub asks for (a third of its 15 s timeout).
//   hub_idle: a second with nothing arriving (the expiry sweeps and the loop's wake-ups).
//   hub_claim_storm: one socket claims new accounts as fast as the hub answers it (echoing every
//     challenge, saying goodbye after every welcome) for 10 s of hub time while 50 honest new
//     players log on from addresses of their own; the counters give the claims the storm got
//     against its allowance, the honest players welcomed and the hub's CPU time per storm Hello
//     (its challenge round included).
//   hub_address_flood/K: an attacker with 2,500 addresses against a hub with the default limits,
//     the addresses all of the loopback range (K=0), spread over ten /24s (K=1) or each of a /24
//     of its own (K=2). First 8 sockets on each address log on with accounts the attacker made
//     earlier, then 50 players who have played before and 50 new players log on from blocks of
//     their own; then, on a fresh hub, the attacker sends 20,000 claims for new accounts over 8 s
//     while 50 new players log on. The counters give the sessions and accounts the attacker got
//     and the honest players welcomed.
//   hub_upload/N: one forced score upload to a board of N entries (the board filled straight into
//     the file first); the time should hardly grow with N, since the hub answers it while every
//     other client waits.
#include "platform/online/hub/hub_client.h"
#include "platform/online/hub/hub_codec.h"
#include "tools/hub/hub_leaderboards.h"
#include "tools/hub/hub_server.h"
#include "tools/hub/hub_state.h"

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
    // Every user logs on from 127.0.0.1 with an account of its own.
    settings.hub.admission.maxSessionsPerAddress = settings.hub.admission.maxSessionsPerBlock = kUsers;
    settings.hub.admission.addressClaims.seconds = settings.hub.admission.blockClaims.seconds = 0;
    settings.hub.admission.hubClaims.seconds = 0;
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

// An empty leaderboards file in `dir` (emptied first), opened into `boards`.
bool OpenFreshBoards(const std::filesystem::path& dir, HubLeaderboards* boards) {
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::string error;
  return boards->Open((dir / "leaderboards.sqlite").string(), &error);
}

// The hub's state fed in-process: what it answers each endpoint last.
class LastAnswer : public IHubSender {
public:
  void Send(const SocketEndpoint&, const uint8_t* data, size_t size, bool) override { HubParseReply(data, size, &last); }
  HubReply last;
};

void hub_claim_storm(benchmark::State& state) {
  constexpr double kStormSeconds = 10.0;
  constexpr int kHonest = 50;
  const auto dir = std::filesystem::temp_directory_path() / ("hub_bench_claims_" + std::to_string(getpid()));
  double stormHellos = 0, stormClaims = 0, honestWelcomed = 0, hubSeconds = 0, allowance = 0;
  for (auto _ : state) {
    state.PauseTiming();
    HubLeaderboards boards;
    if (!OpenFreshBoards(dir, &boards)) {
      state.SkipWithError("no leaderboards file");
      return;
    }
    LastAnswer sender;
    const HubSettings settings;
    const HubClaimPace& pace = settings.admission.addressClaims;
    allowance = pace.burst + kStormSeconds / pace.seconds;
    HubState hub(settings, &boards, &sender);
    state.ResumeTiming();
    // One Hello (echoing the endpoint's last challenge) and its answer; a welcome is left at once.
    auto hello = [&](const SocketEndpoint& from, uint32_t account, HubToken* challenge, double now) {
      for (int round = 0; round < 2; ++round) {
        HubHeader header;
        header.request = 1;
        header.token = *challenge;
        HubWriter w;
        HubWriteRequest(header, HubHello{account, "storm", HubToken{uint8_t(account), uint8_t(account >> 8)}}, &w);
        const double start = ThreadSeconds(pthread_self());
        hub.Receive(from, w.Data(), w.Size(), now);
        hubSeconds += ThreadSeconds(pthread_self()) - start;
        if (const auto* c = std::get_if<HubChallenge>(&sender.last.body)) {
          *challenge = c->challenge;
          continue;
        }
        if (const auto* welcome = std::get_if<HubWelcome>(&sender.last.body)) {
          HubWriter bye;
          HubWriteRequest(HubHeader{HubKind::Bye, 2, welcome->token}, HubBye{}, &bye);
          hub.Receive(from, bye.Data(), bye.Size(), now);
          return true;
        }
        return false;
      }
      return false;
    };
    const SocketEndpoint storm{{10, 0, 0, 1}, 5000};
    HubToken stormChallenge{};
    int honest = 0;
    uint32_t account = 1000;
    const double step = 1.0 / 20000.0;  // the storm's pace: 20,000 Hellos a second
    for (double now = 1.0; now < 1.0 + kStormSeconds; now += step) {
      stormClaims += hello(storm, account++, &stormChallenge, now);
      ++stormHellos;
      if (honest < kHonest && now >= 1.0 + honest * kStormSeconds / kHonest) {
        HubToken challenge{};
        const SocketEndpoint player{{192, 168, uint8_t(1 + honest / 200), uint8_t(1 + honest % 200)}, 27000};
        honestWelcomed += hello(player, uint32_t(1 + honest), &challenge, now);
        ++honest;
      }
    }
  }
  const double runs = double(state.iterations());
  state.counters["storm_hellos"] = stormHellos / runs;
  state.counters["storm_claims"] = stormClaims / runs;
  state.counters["storm_allowance"] = allowance;
  state.counters["honest_welcomed"] = honestWelcomed / runs;
  state.counters["honest_players"] = kHonest;
  state.counters["hub_us_per_storm_hello"] = 1e6 * hubSeconds / stormHellos;
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}
BENCHMARK(hub_claim_storm)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The hub's state in-process with the default limits, and Hellos that echo their challenge.
class FloodedHub {
public:
  FloodedHub(HubLeaderboards* boards, const HubSettings& settings = HubSettings()) : m_hub(settings, boards, &m_sender) {}
  // Whether the Hello was welcomed; a welcome is left at once when `leave`.
  bool Hello(const SocketEndpoint& from, uint32_t account, double now, bool leave = false) {
    HubToken challenge{};
    for (int round = 0; round < 2; ++round) {
      HubHeader header;
      header.request = 1;
      header.token = challenge;
      HubWriter w;
      HubWriteRequest(header, HubHello{account, "flood", HubToken{uint8_t(account), uint8_t(account >> 8), uint8_t(account >> 16)}}, &w);
      m_hub.Receive(from, w.Data(), w.Size(), now);
      if (const auto* c = std::get_if<HubChallenge>(&m_sender.last.body)) {
        challenge = c->challenge;
        continue;
      }
      const auto* welcome = std::get_if<HubWelcome>(&m_sender.last.body);
      if (welcome && leave) {
        HubWriter bye;
        HubWriteRequest(HubHeader{HubKind::Bye, 2, welcome->token}, HubBye{}, &bye);
        m_hub.Receive(from, bye.Data(), bye.Size(), now);
      }
      return welcome != nullptr;
    }
    return false;
  }

private:
  LastAnswer m_sender;
  HubState m_hub;
};

void hub_address_flood(benchmark::State& state) {
  constexpr int kAddresses = 2500, kSocketsEach = 8, kClaims = 20000, kHonest = 50;
  const int spread = int(state.range(0));
  const auto attacker = [spread](int n, uint16_t port) -> SocketEndpoint {
    if (spread == 0) return {{127, uint8_t(1 + n / 250), uint8_t(n % 250), 1}, port};
    if (spread == 1) return {{10, 1, uint8_t(n % 10), uint8_t(1 + n / 10)}, port};
    return {{10, uint8_t(2 + n / 250), uint8_t(n % 250), 1}, port};
  };
  const auto honest = [](int n) -> SocketEndpoint { return {{192, 168, uint8_t(n), 7}, 27000}; };
  const auto dir = std::filesystem::temp_directory_path() / ("hub_bench_flood_" + std::to_string(getpid()));
  double sessions = 0, knownWelcomed = 0, newWelcomed = 0, accounts = 0, newDuringClaims = 0;
  for (auto _ : state) {
    HubLeaderboards boards;
    if (!OpenFreshBoards(dir, &boards)) {
      state.SkipWithError("no leaderboards file");
      return;
    }
    // The accounts the attacker and the returning players made earlier, unpaced, in the file.
    {
      HubSettings unpaced;
      unpaced.admission.addressClaims.seconds = unpaced.admission.blockClaims.seconds = unpaced.admission.hubClaims.seconds = 0;
      FloodedHub earlier(&boards, unpaced);
      for (int n = 0; n < kAddresses * kSocketsEach; ++n) earlier.Hello({{172, 16, uint8_t(n >> 8), uint8_t(n)}, 1}, uint32_t(100000 + n), 1.0, true);
      for (int n = 0; n < kHonest; ++n) earlier.Hello(honest(n), uint32_t(1 + n), 1.0, true);
    }
    {
      FloodedHub hub(&boards);
      for (int n = 0; n < kAddresses; ++n)
        for (int k = 0; k < kSocketsEach; ++k) sessions += hub.Hello(attacker(n, uint16_t(30000 + k)), uint32_t(100000 + n * kSocketsEach + k), 1.0);
      for (int n = 0; n < kHonest; ++n) knownWelcomed += hub.Hello(honest(n), uint32_t(1 + n), 2.0);
      for (int n = 0; n < kHonest; ++n) newWelcomed += hub.Hello(honest(100 + n), uint32_t(1000 + n), 2.0);
    }
    {
      FloodedHub hub(&boards);
      for (int i = 0; i < kClaims; ++i) {
        const double now = 1.0 + 8.0 * i / kClaims;
        accounts += hub.Hello(attacker(i % kAddresses, 30000), uint32_t(200000 + i), now, true);
        if (i % (kClaims / kHonest) == 0) newDuringClaims += hub.Hello(honest(200 + i / (kClaims / kHonest)), uint32_t(2000 + i), now);
      }
    }
  }
  const double runs = double(state.iterations());
  state.counters["attacker_sessions"] = sessions / runs;
  state.counters["known_welcomed_of_50"] = knownWelcomed / runs;
  state.counters["new_welcomed_of_50"] = newWelcomed / runs;
  state.counters["attacker_accounts_in_8s"] = accounts / runs;
  state.counters["new_welcomed_during_claims_of_50"] = newDuringClaims / runs;
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}
BENCHMARK(hub_address_flood)->DenseRange(0, 2)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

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
