#pragma once
// The debug print panel: short diagnostic lines drawn straight onto the screen, on top of
// everything, without the console. A subsystem prints a formatted line into a numbered row,
// optionally with a lifetime in seconds; the frame's overlay pass draws the live rows from the top
// left corner downward while the panel has lines. A negative row means "the next row": the draw
// starts the count again each frame, so lines printed every frame with row -1 fill rows 0, 1, 2...
//
// The same unit keeps the memory log: a ring of 20480 text lines that can be flushed to a file in
// the user directory.
//
// Threads: any thread may print, clear or log; the draw runs on the render thread. The panel and
// the ring each have their own lock.

#include <cstdint>

inline constexpr int XK_DEBUG_PRINT_COLUMNS = 16;
// Rows above this are ignored: a row number is a screen position, not a size.
inline constexpr int XK_DEBUG_PRINT_MAX_ROWS = 1024;
inline constexpr int XK_DEBUG_PRINT_LINE_SIZE = 256;
inline constexpr int XK_MEMORY_LOG_SLOTS = 20480;

// Sets a row's text (cut to 255 characters) for ever, or for the given seconds of frame time.
void xk_DebugPrint(int slot, const char* format, ...) __attribute__((format(printf, 2, 3)));
void xk_DebugPrintTimed(float seconds, int slot, const char* format, ...) __attribute__((format(printf, 3, 4)));
// Empties every row of a column 0-15 (others are ignored).
void xk_DebugPrint_ClearColumn(int column);
// Empties row 5 of every column that has one.
void xk_DebugPrint_ClearColumn5();
// Empties everything; the overlay no longer draws the panel until the next print.
void xk_DebugPrint_ClearAll();
// Whether the overlay pass should draw the panel.
bool xk_DebugPrint_HasLines();
// Draws the panel through the console view (console_view.h) and ages the timed lines by the
// frame's duration; does nothing without a view.
void xk_DebugPrint_Render();
// The text of a row of column 0 ("" when empty or missing).
const char* xk_DebugPrint_GetLine(int slot);

// Formats a message and discards it: trace points cost their formatting only.
void xk_DebugTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Adds a line to the memory log; when the ring is full the oldest line is dropped.
void xk_Log_PrintToMemory(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Writes the pending lines, each ended by CR LF, to "PrintToMemory.txt" in the user directory, or
// to the named file there; a file that cannot be opened keeps the lines pending.
void xk_Log_FlushRing();
void xk_Log_FlushRingOnExit(const char* fileName);
