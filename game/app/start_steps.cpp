#include "game/app/start_steps.h"

#include "engine/foundation/log/log.h"

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

double BootSeconds()
{
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// The process's start in seconds since the boot: field 22 of /proc/self/stat, in clock ticks.
// The stamps count from now when it cannot be read.
double ProcessStartSeconds()
{
  std::ifstream in("/proc/self/stat");
  std::string stat;
  std::getline(in, stat);
  // The command name (field 2) may hold spaces; the fields after it follow its closing bracket.
  const size_t close = stat.rfind(')');
  if (close == std::string::npos)
    return BootSeconds();
  std::istringstream fields(stat.substr(close + 1));
  std::string field;
  for (int n = 3; n < 22 && fields >> field; ++n) {
  }
  unsigned long long ticks = 0;
  const long perSecond = sysconf(_SC_CLK_TCK);
  if (!(fields >> ticks) || perSecond <= 0)
    return BootSeconds();
  return double(ticks) / double(perSecond);
}

// The memory the process holds now (resident), in MiB; -1 when unknown.
long ResidentMiB()
{
  std::ifstream in("/proc/self/statm");
  long pages = 0, resident = -1;
  if (!(in >> pages >> resident))
    return -1;
  return resident * sysconf(_SC_PAGESIZE) / (1024 * 1024);
}

} // namespace

CStartSteps::CStartSteps() : m_startSeconds(ProcessStartSeconds()) {}

double CStartSteps::SecondsSinceStart() const { return BootSeconds() - m_startSeconds; }

void CStartSteps::Step(const std::string& what)
{
  char line[256];
  std::snprintf(line, sizeof line, "START: %.3f s, %ld MiB: %s", SecondsSinceStart(), ResidentMiB(), what.c_str());
  if (m_logOpen)
    xk_Log_Printf("%s", line);
  else
    m_kept.push_back(line);
}

void CStartSteps::OpenLog()
{
  m_logOpen = true;
  for (const std::string& line : m_kept)
    xk_Log_Printf("%s", line.c_str());
  m_kept.clear();
}
