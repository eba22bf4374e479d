#include "tools/common/log_echo.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

uint64_t xk_Tool_LogMark(const std::string& logPath) {
  std::error_code ec;
  const uintmax_t size = std::filesystem::file_size(logPath, ec);
  return ec ? 0 : size;
}

int xk_Tool_EchoLogSince(const char* tool, const std::string& logPath, uint64_t mark) {
  std::ifstream in(logPath, std::ios::binary);
  // A log shorter than the mark was started again (the engine truncates it on its first line).
  if (!in || xk_Tool_LogMark(logPath) < mark) mark = 0;
  in.seekg(static_cast<std::streamoff>(mark));
  int lines = 0;
  std::string line;
  while (std::getline(in, line)) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    std::fprintf(stderr, "%s: %s\n", tool, line.c_str());
    ++lines;
  }
  return lines;
}
