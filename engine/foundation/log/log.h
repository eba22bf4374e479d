#pragma once
// The engine's debug log, "DUVEZA.TXT" in the user's writable directory (user_dir.h).
//
// The file is created by the first line written (a run that logs nothing leaves no file)
// and truncated at that point, so every run starts a new log. Each line is flushed as it
// is written. The program never opens the log in another program.
//
// Threads: any thread may write; lines from different threads are written one after another,
// whole. A line xk_Log_Printf is asked for from inside a write on the same thread (a report
// raised while the log writes) is dropped; xk_Log_PrintfIf has no such guard.

#include <cstdint>
#include <string>

void xk_Log_Open(); // opens the file on the first call; later calls do nothing
void xk_Log_Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Writes only when `mask` shares a bit with the enabled categories (none by default).
void xk_Log_PrintfIf(uint32_t mask, const char* format, ...) __attribute__((format(printf, 2, 3)));
void xk_Log_SetCategories(uint32_t mask);
void xk_Log_Flush();
// Closes the file at engine shut-down; returns true when it holds any text.
bool xk_Log_Close();
// The log's full path on disk.
std::string xk_Log_Path();
