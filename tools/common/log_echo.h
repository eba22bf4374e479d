#pragma once
// Tools that run the engine echo what the engine logged while they worked (a model, texture,
// font or animation it could not load, a record it refused) on standard error, so the reason a
// run failed is not only in the log file.
//
// xk_Tool_LogMark gives the log's length now (0 when there is no log yet);
// xk_Tool_EchoLogSince prints every line written after that mark as "<tool>: <line>" on standard
// error and returns how many there were. The engine's log is one file, flushed line by line.

#include <cstdint>
#include <string>

uint64_t xk_Tool_LogMark(const std::string& logPath);
int xk_Tool_EchoLogSince(const char* tool, const std::string& logPath, uint64_t mark);
