/*
 * Answers each question from sysfs, the environment or a system call, keeping no state between
 * calls, with a defined result when the source gives nothing.
 */
#include "platform/os/system_info.h"

#include <cstdlib>
#include <fstream>
#include <set>
#include <thread>
#include <unistd.h>
#include <utility>

namespace XK {

int xk_Os_CountCores() {
  // Core ids can repeat between packages, so the pair identifies a core: the pairs 0/0, 0/0 and
  // 1/0 count as 2.
  std::set<std::pair<std::string, std::string>> cores;
  for (int cpu = 0;; ++cpu) {
    std::string base = "/sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/topology/";
    std::ifstream package(base + "physical_package_id");
    std::ifstream core(base + "core_id");
    std::string p;
    std::string c;
    if (!(package >> p) || !(core >> c)) {
      break;
    }
    cores.insert({p, c});
  }
  if (!cores.empty()) {
    return static_cast<int>(cores.size());
  }
  // The library may answer 0 for "unknown", hence the floor of 1.
  unsigned logical = std::thread::hardware_concurrency();
  return logical > 0 ? static_cast<int>(logical) : 1;
}

std::string xk_Os_UserLanguageTag() {
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(var);
    if (value && *value) {
      return value;
    }
  }
  return {};
}

std::string xk_Os_ComputerName() {
  // The last byte is never written, so even a name that was cut off ends in a zero.
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0) {
    return {};
  }
  return name;
}

} // namespace XK
