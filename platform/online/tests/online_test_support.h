#pragma once
// A user data folder of the test's own for the local backend, so runs and parallel tests
// never see each other's cloud files and statistics.

#include "platform/online/online_host.h"
#include "testsupport/scoped_env.h"
#include "testsupport/temp_dir.h"

namespace XK::Test {

class ScopedUserDir {
public:
  ScopedUserDir() { xk_Online_SetUserFolder(m_dir.Path()); }
  ~ScopedUserDir() { xk_Online_SetUserFolder({}); }
  ScopedUserDir(const ScopedUserDir&) = delete;
  ScopedUserDir& operator=(const ScopedUserDir&) = delete;

private:
  TempDir m_dir;
};

} // namespace XK::Test
