#include "platform/os/message_box_process.h"

#include "platform/os/stop_signals.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace XK {
namespace {

constexpr int kChildShown = 0;
constexpr int kChildNotShown = 1;

void KillOwnGroup(int) {
  kill(0, SIGKILL);
}

// Every file the program holds becomes /dev/null in the child: what the box code does on the
// program's inherited window-system connection, sockets or files then reaches none of them.
void LetGoOfInheritedFiles() {
  const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  DIR* fds = null >= 0 ? opendir("/proc/self/fd") : nullptr;
  if (!fds) {
    _exit(kChildNotShown);
  }
  while (const dirent* entry = readdir(fds)) {
    const int fd = std::atoi(entry->d_name);
    if (fd > STDERR_FILENO && fd != null && fd != dirfd(fds)) {
      dup2(null, fd);
    }
  }
  closedir(fds);
  close(null);
}

[[noreturn]] void RunChild(pid_t parent, const std::function<bool()>& show) {
  setpgid(0, 0);
  struct sigaction action = {};
  action.sa_handler = KillOwnGroup;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != parent) {
    _exit(kChildNotShown);
  }
  LetGoOfInheritedFiles();
  _exit(show() ? kChildShown : kChildNotShown);
}

} // namespace

OsBoxEnd xk_Os_RunMessageBoxProcess(const std::function<bool()>& show) {
  if (xk_Os_StopRequested()) {
    return OsBoxEnd::Stopped;
  }
  std::fflush(nullptr);  // the child must not write the program's buffered output again
  const pid_t parent = getpid();
  const pid_t child = fork();
  if (child < 0) {
    return OsBoxEnd::NotShown;
  }
  if (child == 0) {
    RunChild(parent, show);
  }
  setpgid(child, child);  // as the child does: whichever runs first makes the group
  xk_Os_SetBoxProcessGroup(child);
  if (xk_Os_StopRequested()) {  // a stop that came before the group was known
    kill(-child, SIGKILL);
  }
  // Waited for without reaping, so that the group's number cannot be taken by another process
  // before whatever the box left behind in it is killed.
  siginfo_t ended = {};
  while (waitid(P_PID, id_t(child), &ended, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
  }
  xk_Os_SetBoxProcessGroup(0);
  kill(-child, SIGKILL);
  int status = 0;
  pid_t waited;
  do {
    waited = waitpid(child, &status, 0);
  } while (waited < 0 && errno == EINTR);
  if (xk_Os_StopRequested()) {
    return OsBoxEnd::Stopped;
  }
  if (waited == child && WIFEXITED(status) && WEXITSTATUS(status) == kChildShown) {
    return OsBoxEnd::Closed;
  }
  return OsBoxEnd::NotShown;
}

} // namespace XK
