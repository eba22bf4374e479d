#pragma once
// An environment variable set (or unset, for a null value) for a scope; its earlier value, or
// its absence, comes back at the end.

#include <cstdlib>
#include <optional>
#include <string>

namespace XK::Test {

class ScopedEnv {
public:
  ScopedEnv(const char* name, const char* value) : m_name(name) {
    if (const char* earlier = std::getenv(name)) m_earlier = earlier;
    Set(value);
  }
  ~ScopedEnv() { Set(m_earlier ? m_earlier->c_str() : nullptr); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

  void Set(const char* value) {
    if (value) setenv(m_name.c_str(), value, 1);
    else unsetenv(m_name.c_str());
  }

private:
  std::string m_name;
  std::optional<std::string> m_earlier;
};

} // namespace XK::Test
