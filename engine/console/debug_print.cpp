/*
 * Formats diagnostic lines into two independent stores, an on-screen panel and a ring of heap
 * copies, each a singleton behind its own lock. Panel prints go through PrintLine() to
 * xk_DebugPrint_SetLine(), which fills a row of column 0 and raises hasLines;
 * xk_DebugPrint_Render() draws the rows, ages the timed ones, restarts the automatic row count and
 * lowers hasLines once no text is left. Ring prints add at the write index, and a flush drains
 * from the read index into a file. Helpers that take a Panel& expect its lock to be held already.
 */
#include "engine/console/debug_print.h"

#include "engine/console/console_view.h"

#include "engine/foundation/core/memory.h"
#include "engine/foundation/core/text.h"
#include "engine/foundation/files/file_io.h"
#include "engine/foundation/files/user_dir.h"
#include "engine/foundation/time/clock.h"

#include <atomic>
#include <cfloat>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

namespace XK {

namespace {

constexpr float kForever = FLT_MAX;
constexpr int kFormatSize = 4096;

struct PanelLine {
    char* text = nullptr;  // a 256-byte block, allocated on the row's first use and kept
    float lifetime = 0.0f;
    uint32_t colour = 0xFFFFFFFFu;
};

// Guarded by lock, except that hasLines is atomic so that xk_DebugPrint_HasLines() can poll it
// without waiting for a print or a draw.
struct Panel {
    std::recursive_mutex lock;
    std::vector<PanelLine> columns[XK_DEBUG_PRINT_COLUMNS];
    int columnCount = 1;
    int nextLine = -1;
    std::atomic<bool> hasLines{false};
};

// Allocated once and not destroyed, so a thread that still prints while the process exits finds a
// live panel and lock.
Panel& ThePanel()
{
    static Panel& panel = *new Panel;
    return panel;
}

// A row counts as empty when its block is missing or starts with a terminator, so one non-empty
// row is enough to leave hasLines set.
void xk_DebugPrint_CheckEmpty(Panel& panel)
{
    for (const std::vector<PanelLine>& column : panel.columns)
        for (const PanelLine& line : column)
            if (line.text && line.text[0])
                return;
    panel.hasLines = false;
    panel.columnCount = 1;
}

void xk_DebugPrint_SetLine(Panel& panel, int slot, const char* text, float lifetime)
{
    // An explicit row also raises the count: after a print to row 4 a negative row resolves to 5,
    // while a print to row 2 leaves the count at 4.
    if (slot < 0)
        slot = ++panel.nextLine;
    else if (slot >= panel.nextLine)
        panel.nextLine = slot;
    if (slot < 0 || slot >= XK_DEBUG_PRINT_MAX_ROWS)
        return;
    if (panel.columnCount < 1)
        panel.columnCount = 1;
    std::vector<PanelLine>& column = panel.columns[0];
    if (static_cast<int>(column.size()) < slot + 1)
        column.resize(slot + 1);
    PanelLine& line = column[slot];
    if (!line.text)
        line.text = static_cast<char*>(xk_Mem_Alloc(XK_DEBUG_PRINT_LINE_SIZE, MEM_ZERO));
    if (!line.text)
        return;
    const size_t length = strnlen(text, XK_DEBUG_PRINT_LINE_SIZE - 1);
    std::memcpy(line.text, text, length);
    line.text[length] = 0;
    line.lifetime = lifetime;
    line.colour = 0xFFFFFFFFu;
    panel.hasLines = true;
}

void PrintLine(float lifetime, int slot, const char* format, va_list arguments)
{
    char buffer[kFormatSize];
    std::vsnprintf(buffer, sizeof buffer, format, arguments);
    Panel& panel = ThePanel();
    std::lock_guard<std::recursive_mutex> lock(panel.lock);
    xk_DebugPrint_SetLine(panel, slot, buffer, lifetime);
}

void ClearColumnLocked(Panel& panel, int column)
{
    for (PanelLine& line : panel.columns[column])
        if (line.text)
            line.text[0] = 0;
}

// Ring with read at the oldest pending line and write at the next slot to fill. Equal indices mean
// empty, so at most XK_MEMORY_LOG_SLOTS - 1 lines, 20479, can be pending.
struct MemoryLog {
    std::mutex lock;
    char* lines[XK_MEMORY_LOG_SLOTS] = {};
    int write = 0;
    int read = 0;
};

MemoryLog& TheMemoryLog()
{
    static MemoryLog& log = *new MemoryLog;
    return log;
}

void FlushRingTo(const char* fileName)
{
    MemoryLog& log = TheMemoryLog();
    std::lock_guard<std::mutex> lock(log.lock);
    // Returning before the open keeps an earlier file intact when nothing is pending, since "wb"
    // would truncate it.
    if (log.read == log.write)
        return;
    FileHandle* file = xk_File_Open(xk_UserDir_File(fileName).c_str(), "wb");
    if (!file)
        return;
    // Runs from oldest to newest across the wrap: with read 20478 and write 1 it visits 20478,
    // 20479 and 0.
    for (int i = log.read; i != log.write; i = (i + 1) % XK_MEMORY_LOG_SLOTS) {
        xk_fprintf(file, "%s\r\n", log.lines[i]);
        xk_Mem_Free(log.lines[i]);
        log.lines[i] = nullptr;
    }
    xk_fclose(file);
    log.read = log.write;
}

}  // namespace

}  // namespace XK

void xk_DebugPrint(int slot, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    XK::PrintLine(XK::kForever, slot, format, arguments);
    va_end(arguments);
}

void xk_DebugPrintTimed(float seconds, int slot, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    XK::PrintLine(seconds, slot, format, arguments);
    va_end(arguments);
}

void xk_DebugPrint_ClearColumn(int column)
{
    if (column < 0 || column >= XK_DEBUG_PRINT_COLUMNS)
        return;
    XK::Panel& panel = XK::ThePanel();
    std::lock_guard<std::recursive_mutex> lock(panel.lock);
    XK::ClearColumnLocked(panel, column);
    XK::xk_DebugPrint_CheckEmpty(panel);
}

void xk_DebugPrint_ClearColumn5()
{
    XK::Panel& panel = XK::ThePanel();
    std::lock_guard<std::recursive_mutex> lock(panel.lock);
    for (auto& column : panel.columns)
        if (column.size() >= 6 && column[5].text)
            column[5].text[0] = 0;
    XK::xk_DebugPrint_CheckEmpty(panel);
}

void xk_DebugPrint_ClearAll()
{
    XK::Panel& panel = XK::ThePanel();
    std::lock_guard<std::recursive_mutex> lock(panel.lock);
    for (int column = 0; column < XK_DEBUG_PRINT_COLUMNS; ++column)
        XK::ClearColumnLocked(panel, column);
    panel.columnCount = 1;
    panel.hasLines = false;
    // Unlike the single-column clear, this also restarts the automatic count, so the next negative
    // row is row 0.
    panel.nextLine = -1;
}

bool xk_DebugPrint_HasLines() { return XK::ThePanel().hasLines; }

// The pointer outlives the lock because row blocks are not freed, but a later print or clear of
// the row changes the text behind it.
const char* xk_DebugPrint_GetLine(int slot)
{
    XK::Panel& panel = XK::ThePanel();
    std::lock_guard<std::recursive_mutex> lock(panel.lock);
    const auto& column = panel.columns[0];
    return slot >= 0 && slot < static_cast<int>(column.size()) && column[slot].text ? column[slot].text : "";
}

void xk_DebugPrint_Render()
{
    XK::IConsoleView* view = xk_Console_GetView();
    XK::Panel& panel = XK::ThePanel();
    std::lock_guard<std::recursive_mutex> lock(panel.lock);
    if (!view)
        return;
    const int lineHeight = static_cast<int>(view->LineHeight(nullptr, 1.0f));
    const int screenWidth = view->ScreenWidth();
    const int screenHeight = view->ScreenHeight();
    const int columnWidth = screenWidth / (panel.columnCount > 0 ? panel.columnCount : 1);
    const float frameSeconds = XK::xk_Time_FrameSeconds();
    bool more = false;
    for (int c = 0; c < panel.columnCount && c < XK_DEBUG_PRINT_COLUMNS; ++c) {
        auto& column = panel.columns[c];
        for (size_t i = 0; i < column.size(); ++i) {
            XK::PanelLine& line = column[i];
            const int y = static_cast<int>(i) * lineHeight;
            if (line.text && line.text[0]) {
                view->DrawText(static_cast<float>(c * columnWidth), static_cast<float>(y), line.text, line.colour);
                // Ageing follows the draw, so a timed line is shown at least once: 0.05 seconds at
                // 0.02 per frame leaves 0.03, 0.01 and then -0.01, giving three draws.
                if (line.lifetime != XK::kForever)
                    line.lifetime -= frameSeconds;
                if (line.lifetime < 0.0f)
                    line.text[0] = 0;
            }
            // The row that passes the bottom edge is already drawn and aged here; rows after it
            // are neither, so their remaining time stands still meanwhile.
            if (y > screenHeight - lineHeight) {
                more = i + 1 < column.size();
                break;
            }
        }
    }
    if (more) {
        const int alpha = static_cast<int>(XK::xk_Time_Oscillate(0.7f, 0.0f, 255.0f, 0.0f));
        view->DrawText(0.0f, static_cast<float>(screenHeight - lineHeight), "...MORE...",
                       static_cast<uint32_t>(alpha) << 24 | 0xFFFFFFu);
    }
    panel.nextLine = -1;
    // Once every line has expired the overlay can stop drawing the panel.
    XK::xk_DebugPrint_CheckEmpty(panel);
}

void xk_DebugTrace(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    xkText* text = xk_Text_Format(format, arguments);
    va_end(arguments);
    char narrow[256];
    if (text)
        xk_Text_ToBuffer(text, narrow, sizeof narrow);
    xk_Text_Delete(text);
}

void xk_Log_PrintToMemory(const char* format, ...)
{
    char buffer[XK_DEBUG_PRINT_LINE_SIZE * 4];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    const size_t length = std::strlen(buffer);
    char* copy = static_cast<char*>(xk_Mem_Alloc(length + 1, 0));
    if (!copy)
        return;
    std::memcpy(copy, buffer, length + 1);
    XK::MemoryLog& log = XK::TheMemoryLog();
    std::lock_guard<std::mutex> lock(log.lock);
    log.lines[log.write] = copy;
    log.write = (log.write + 1) % XK_MEMORY_LOG_SLOTS;
    // Meeting read here means the ring is full, not empty: with read 0 and write 20479 the new
    // line wraps write to 0, so slot 0, the oldest, is freed and read becomes 1.
    if (log.write == log.read) {
        xk_Mem_Free(log.lines[log.read]);
        log.lines[log.read] = nullptr;
        log.read = (log.read + 1) % XK_MEMORY_LOG_SLOTS;
    }
}

void xk_Log_FlushRing() { XK::FlushRingTo("PrintToMemory.txt"); }

void xk_Log_FlushRingOnExit(const char* fileName)
{
    if (fileName && fileName[0])
        XK::FlushRingTo(fileName);
}
