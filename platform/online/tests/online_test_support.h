#pragma once
// A user data folder of the test's own for the local backend, so runs and parallel tests
// never see each other's cloud files and statistics.

#include "engine/foundation/files/user_dir.h"
#include "testsupport/temp_dir.h"

namespace XK::Test {

class ScopedUserDir {
public:
  ScopedUserDir() { xk_UserDir_Set(m_dir.Path().c_str()); }
  ~ScopedUserDir() { xk_UserDir_Set(nullptr); }
  ScopedUserDir(const ScopedUserDir&) = delete;
  ScopedUserDir& operator=(const ScopedUserDir&) = delete;

private:
  TempDir m_dir;
};

} // namespace XK::Test
