#pragma once
// Whole-file input for the build-time tools: xk_Tool_ReadFile reads the file at `path` as bytes
// into `text` and returns false (leaving `text` as it was) when it cannot be opened. Any thread.

#include <string>

bool xk_Tool_ReadFile(const std::string& path, std::string* text);
