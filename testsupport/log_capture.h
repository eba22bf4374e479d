#pragma once
// Reading what the engine logs while a test runs: the log is reopened in a folder of the test's
// own, and read back whole once the test has done its part.
#include "engine/foundation/files/user_dir.h"
#include "engine/foundation/log/log.h"

#include <cstddef>
#include <fstream>
#include <sstream>
#include <string>

namespace XK::Test {

// From construction on, the log opens in `folder` (the user folder); Read closes it and returns
// what it holds. The destructor gives the user folder back to its default choice.
class LogCapture {
public:
  explicit LogCapture(const std::string& folder)
  {
    xk_UserDir_Set(folder.c_str());
    xk_Log_Close(); // the next line opens the log in the folder
  }
  ~LogCapture() { xk_UserDir_Set(nullptr); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::string Read() const
  {
    xk_Log_Close();
    std::ifstream file(xk_Log_Path());
    std::stringstream contents;
    contents << file.rdbuf();
    return contents.str();
  }
};

// How often `part` occurs in `text`.
inline size_t Occurrences(const std::string& text, const std::string& part)
{
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

} // namespace XK::Test
