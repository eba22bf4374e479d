#include "engine/foundation/files/user_dir.h"

#include "engine/foundation/files/static_object.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>

namespace {

struct UserDir {
  std::mutex lock;
  std::string override;
  std::string resolved;
};

// The directory may be set during static initialisation and read by static destructors.
UserDir& State() { return xk_StaticObject<UserDir>(); }

std::string DefaultDir() {
  if (const char* env = std::getenv("TOLMARAN_USER_DIR"); env && *env) return env;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/tolmaran";
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/tolmaran";
  return "tolmaran-user";
}

} // namespace

void xk_UserDir_Set(const char* path) {
  UserDir& state = State();
  std::lock_guard<std::mutex> lock(state.lock);
  state.override = path ? path : "";
  state.resolved.clear();
}

const std::string& xk_UserDir_Get() {
  UserDir& state = State();
  std::lock_guard<std::mutex> lock(state.lock);
  if (state.resolved.empty()) {
    // A relative folder, from the switch or the variable alike, is taken from the working
    // folder of this first use (the program's starting folder).
    std::error_code ignored;
    std::string dir = std::filesystem::absolute(state.override.empty() ? DefaultDir() : state.override, ignored)
                          .lexically_normal()
                          .string();
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    std::filesystem::create_directories(dir, ignored);
    state.resolved = dir;
  }
  return state.resolved;
}

std::string xk_UserDir_File(const char* name) {
  return xk_UserDir_Get() + "/" + (name ? name : "");
}
