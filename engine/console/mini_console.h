#pragma once
// Mini consoles: small text windows, each a ring of its recent lines, that scripts create, place,
// show and hide, and into which a script host prints (the host asks the print service for the
// window of its output channel, and a window's id is that channel).
//
// One server for the process owns the windows and hands out ids from a counter that starts at 0
// and never goes back, so an id is never reused. Nothing draws the windows yet: position, size,
// visible and changed flags and the line ring are kept for a view.
//
// Threads: the thread that runs the scripts and the menu system; nothing here locks.

#include "engine/script/print_service.h"

#include <memory>
#include <string>
#include <vector>

namespace XK {

class CMiniConsole : public IPrinter {
public:
    static constexpr int kTextSize = 4096;
    // Ring sizes a window accepts.
    static constexpr int kMinLines = 1;
    static constexpr int kMaxLines = 4096;

    explicit CMiniConsole(int lines);

    void Print(const char* format, va_list arguments) override;
    void EndOutput() override {}

    // Stores x and y, and width and height each unless it is -1.
    void SetRect(float x, float y, float width, float height);
    // Appends text to the window (the step behind every print).
    void Append(const char* text);

    const char* GetText() const { return m_text; }
    const std::string& GetName() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }

    bool m_visible = false;
    bool m_changed = false;
    float m_x = 0.0f;
    float m_y = 0.0f;
    float m_width = 600.0f;
    float m_height = 0.0f;

private:
    friend struct MiniConsoleProbe;  // the tests' look inside
    static constexpr int kEmpty = -1;
    static constexpr int kHalf = kTextSize / 2;

    int Wrap(int slot) const { return slot % m_lineCount; }
    void ScrollHalf();

    char m_format[kTextSize] = {};
    char m_text[kTextSize] = {};
    std::string m_name;
    std::vector<int> m_lineStarts;  // offsets into the text, kEmpty for an empty slot
    int m_lineCount;
    int m_firstLine = 0;
    int m_nextLine = 1;
    int m_length = 0;
};

class CMiniConsoleServer : public IPrintService {
public:
    // Becomes the process's server; there is at most one at a time.
    CMiniConsoleServer();
    ~CMiniConsoleServer() override;
    CMiniConsoleServer(const CMiniConsoleServer&) = delete;
    CMiniConsoleServer& operator=(const CMiniConsoleServer&) = delete;

    // The server, or null while none exists.
    static CMiniConsoleServer* GetSingleton();

    // A new window with a ring of that many line slots; its id, or -1 when it cannot be made.
    int AddConsole(int lines);
    // AddConsole, then places the window at (x, y) with that width (unless -1) and height 0.
    int CreateConsole(int lines, float x, float y, float width);
    CMiniConsole* FindConsole(int id);
    void RemoveConsole(int id);
    int GetCurrentId() const { return m_currentId; }
    void SetCurrentId(int id) { m_currentId = id; }

    // IPrintService
    IPrinter* FindPrinter(int channel) override { return FindConsole(channel); }
    // Removes the window; when it was the current one, the next window in id order (wrapping)
    // becomes current and visible.
    void RemovePrinter(int channel) override;

private:
    struct Record {
        int id;
        std::unique_ptr<CMiniConsole> window;
    };
    std::vector<Record> m_windows;  // ascending ids
    int m_currentId = 0;
};

}  // namespace XK
