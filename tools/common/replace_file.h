#pragma once
// Whole-file output for the build-time tools.
//
// xk_Tool_ReplaceFile writes `bytes` to `path` through a temporary file beside it and renames it
// into place, so a failed or interrupted run never leaves a half-written file where the build
// expects a finished one. Returns false (and leaves `path` as it was) when either step fails.
// Any thread; two callers must not write the same path at once.

#include <string_view>

bool xk_Tool_ReplaceFile(const char* path, std::string_view bytes);
