/*
 * Splits a list of games over forked child processes and gathers one result byte a game through a
 * pipe for each child. PlayMatch forks, each child runs PlayOne on its share and sends its bytes
 * with WriteAll at the end, and the parent then reads the pipes in worker order and reaps each
 * child. Memory is not shared after the fork, so the bytes and the exit statuses are what the
 * parent judges the match by.
 */
#include "tools/ai_tune/match.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "game/rules/in_game_player.h"
#include "tools/headless_game/headless_game.h"

namespace {

// The result byte of one game: the winning seat, kNoWinner, or kFailed when the game could not
// be set up.
constexpr char kNoWinner = 6, kFailed = 7, kMissing = 8;

char PlayOne(const CMatchSetup& setup, const CMatchGame& match) {
  CHeadlessOptions options;
  options.dataRoot = setup.dataRoot;
  options.mapIndex = setup.mapIndex;
  options.gameType = match.gameType;
  options.setupType = match.setupType;
  options.players = static_cast<int>(match.seats.size());
  options.seats = match.seats;
  options.weightsFiles = match.weightsFiles;
  options.seed = match.seed;
  CHeadlessGame game;
  std::string error;
  if (!game.Setup(options, &error)) {
    std::fprintf(stderr, "ai_tune: %s\n", error.c_str());
    return kFailed;
  }
  game.Play();
  const CInGamePlayer* winner = game.GetGame().GetWinner();
  return winner ? static_cast<char>(winner->GetIndex()) : kNoWinner;
}

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    // A pipe may take part of the data at a time, so the loop goes on from where the last write
    // ended; after a signal the call is repeated.
    const ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

struct CWorker {
  pid_t pid = -1;
  int fd = -1;
};

}  // namespace

bool PlayMatch(const CMatchSetup& setup, const std::vector<CMatchGame>& games, std::vector<int>* winners, std::string* error) {
  const size_t jobs = static_cast<size_t>(setup.jobs < 1 ? 1 : setup.jobs);
  std::fflush(nullptr);  // a forked worker must not write the parent's buffered output again
  // Worker k plays games k, k + jobs, ... and writes one result byte a game, in that order.
  std::vector<CWorker> workers;
  for (size_t k = 0; k < jobs && k < games.size(); ++k) {
    int fds[2];
    if (pipe(fds) != 0) break;
    const pid_t pid = fork();
    if (pid < 0) {
      close(fds[0]);
      close(fds[1]);
      break;
    }
    if (pid == 0) {
      close(fds[0]);
      std::string results;
      for (size_t g = k; g < games.size(); g += jobs) results.push_back(PlayOne(setup, games[g]));
      std::fflush(nullptr);
      // _exit skips the exit handlers and static destructors copied from the parent, and flushes
      // no stdio, hence the flush above.
      _exit(WriteAll(fds[1], results.data(), results.size()) ? 0 : 1);
    }
    // Unless the parent closes its copy here, read never reports end of file and the loop below
    // hangs.
    close(fds[1]);
    workers.push_back({pid, fds[0]});
  }
  // With 4 jobs, 8 games and a failed third fork, games 2, 3, 6 and 7 keep kMissing, which fails
  // the match.
  std::vector<char> results(games.size(), kMissing);
  bool ok = !workers.empty();
  for (size_t k = 0; k < workers.size(); ++k) {
    size_t g = k;
    char byte = 0;
    for (;;) {
      const ssize_t n = read(workers[k].fd, &byte, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0 || g >= games.size()) break;
      results[g] = byte;
      g += jobs;
    }
    close(workers[k].fd);
    int status = 0;
    while (waitpid(workers[k].pid, &status, 0) < 0 && errno == EINTR) {}
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ok = false;
  }
  winners->assign(games.size(), -1);
  for (size_t g = 0; g < games.size(); ++g) {
    if (results[g] >= kFailed) ok = false;
    else if (results[g] != kNoWinner) (*winners)[g] = results[g];
  }
  if (!ok && error) *error = workers.empty() ? "cannot start worker processes" : "a game could not be played (see above)";
  return ok;
}
