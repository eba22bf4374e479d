/*
 * Keeps each window's recent output in a fixed text buffer, with a ring of offsets marking where
 * its lines start. Printed text is formatted, cut to fit and appended; when the buffer would
 * overflow, its older half is dropped and the offsets shift with it. The server owns the windows,
 * and its lookups return plain pointers that last until the window is removed.
 */
#include "engine/console/mini_console.h"

#include "engine/foundation/core/asserts.h"

#include <atomic>
#include <cstdio>
#include <cstring>

namespace XK {

namespace {

CMiniConsoleServer* g_server = nullptr;
std::atomic<int> g_nextId{0};

}  // namespace

CMiniConsole::CMiniConsole(int lines) : m_lineStarts(lines, kEmpty), m_lineCount(lines)
{
    m_lineStarts[0] = 0;
    m_nextLine = Wrap(1);
}

void CMiniConsole::Print(const char* format, va_list arguments)
{
    std::vsnprintf(m_format, sizeof m_format, format, arguments);
    Append(m_format);
}

void CMiniConsole::SetRect(float x, float y, float width, float height)
{
    m_x = x;
    m_y = y;
    if (width != -1.0f)
        m_width = width;
    if (height != -1.0f)
        m_height = height;
}

void CMiniConsole::ScrollHalf()
{
    // Starts move with the text: 2500 becomes 452, while 1000 lies in the dropped half and becomes
    // kEmpty.
    std::memmove(m_text, m_text + kHalf, kHalf);
    std::memset(m_text + kHalf, 0, kHalf);
    bool survived = false;
    for (int& start : m_lineStarts) {
        if (start == kEmpty)
            continue;
        start -= kHalf;
        if (start < 0)
            start = kEmpty;
        else
            survived = true;
    }
    // Without a surviving start, the search for a filled slot would never end.
    if (survived)
        while (m_lineStarts[m_firstLine] == kEmpty)
            m_firstLine = Wrap(m_firstLine + 1);
    m_length -= kHalf;
}

void CMiniConsole::Append(const char* text)
{
    // A print longer than half the window is cut: the half-window scroll must make room for it.
    const int n = static_cast<int>(strnlen(text, kHalf - 1));
    // Scrolling once is enough: n is at most 2047, so m_length is at least 2048 here. With 3000
    // held and 1200 to add, the length drops to 952 and ends at 2152.
    if (m_length + n + 1 >= kTextSize)
        ScrollHalf();
    for (int i = 0; i < n; ++i) {
        const char c = text[i];
        m_text[m_length + i] = c;
        const int after = m_length + i + 1;
        if (c == '\f') {
            m_lineStarts[m_firstLine] = after;
            m_nextLine = Wrap(m_firstLine + 1);
            m_lineStarts[m_nextLine] = kEmpty;
        } else if (c == '\n') {
            // With 3 slots, the second newline fills slot 2, m_nextLine wraps to 0, and
            // m_firstLine moves to 1, giving up the oldest line.
            m_lineStarts[m_nextLine] = after;
            m_nextLine = Wrap(m_nextLine + 1);
            if (m_nextLine == m_firstLine)
                m_firstLine = Wrap(m_firstLine + 1);
        }
    }
    m_text[m_length + n] = 0;
    m_length += n;
    m_changed = true;
}

CMiniConsoleServer::CMiniConsoleServer()
{
    XK_ASSERT(!g_server);
    g_server = this;
}

CMiniConsoleServer::~CMiniConsoleServer()
{
    if (g_server == this)
        g_server = nullptr;
}

CMiniConsoleServer* CMiniConsoleServer::GetSingleton() { return g_server; }

int CMiniConsoleServer::AddConsole(int lines)
{
    // Checked before an id is drawn, so a refused request uses none up. Zero lines would also make
    // Wrap divide by zero.
    if (lines < CMiniConsole::kMinLines || lines > CMiniConsole::kMaxLines)
        return -1;
    auto window = std::make_unique<CMiniConsole>(lines);
    const int id = g_nextId++;
    char name[32];
    std::snprintf(name, sizeof name, "MiniConsole[%d]\n", id);
    window->SetName(name);
    m_windows.push_back({id, std::move(window)});
    return id;
}

int CMiniConsoleServer::CreateConsole(int lines, float x, float y, float width)
{
    const int id = AddConsole(lines);
    if (CMiniConsole* window = FindConsole(id))
        window->SetRect(x, y, width, 0.0f);
    return id;
}

CMiniConsole* CMiniConsoleServer::FindConsole(int id)
{
    for (Record& record : m_windows)
        if (record.id == id)
            return record.window.get();
    return nullptr;
}

void CMiniConsoleServer::RemoveConsole(int id)
{
    for (auto it = m_windows.begin(); it != m_windows.end(); ++it) {
        if (it->id == id) {
            m_windows.erase(it);
            return;
        }
    }
}

void CMiniConsoleServer::RemovePrinter(int channel)
{
    // The successor is chosen before the removal, while the old index still counts. With ids 3, 5
    // and 8 and 8 current, (2 + 1) % 3 selects id 3.
    if (channel == m_currentId && m_windows.size() > 1) {
        size_t next = 0;
        for (size_t i = 0; i < m_windows.size(); ++i)
            if (m_windows[i].id == channel)
                next = (i + 1) % m_windows.size();
        m_currentId = m_windows[next].id;
        m_windows[next].window->m_visible = true;
    }
    RemoveConsole(channel);
}

}  // namespace XK
