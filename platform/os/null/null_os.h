/*
 * Implements the operating-system interface in memory and lets tests work it from both sides. Test
 * controls set what the queries and the event queue will answer, interface calls record what the
 * program asked for, and the accessors read that record back. Nothing runs in the background, so
 * state changes only inside a call.
 */
#pragma once
// The null backend of the operating-system layer: no display. A "window" is a record of
// its description and flags; events come only from what tests push; message boxes print
// to stderr and are remembered for tests.

#include "platform/os/os.h"

#include <deque>
#include <utility>
#include <vector>

namespace XK {

class NullOs final : public IOs {
public:
  bool HasDisplay() const override { return false; }
  bool CreateWindow(const OsWindowDesc& desc) override;
  void DestroyWindow() override;
  bool HasWindow() const override { return m_hasWindow; }
  void ShowWindow() override { m_shown = true; }
  // Counted and not kept as a flag, so a test can tell one request from several; the count is
  // never reset.
  void RaiseWindow() override { ++m_raiseCount; }
  void PlaceWindow(const OsRect& client, bool topmost) override;
  bool IsMinimised() const override { return m_minimised; }
  bool GetWorkArea(int adapter, OsRect* out) const override;
  bool GetDisplayModes(int adapter, std::vector<OsDisplayMode>* out) const override;
  bool GetDesktopMode(int adapter, OsDisplayMode* out) const override;
  void* NativeWindow() const override { return nullptr; }
  bool PollEvent(OsEvent* out) override;
  OsWait WaitEvent(OsEvent* out, int timeoutMs) override;
  void ShowCursor(bool show) override { m_cursorShown = show; }
  OsCursor* CreateBlankCursor() override;
  void SetWindowCursor(OsCursor* cursor) override { m_windowCursor = cursor; }
  void DestroyCursor(OsCursor* cursor) override;
  void CaptureMouse(bool capture) override { m_captured = capture; }
  OsIcon* CreateIcon(const uint32_t* argb, int width, int height) override;
  bool SetWindowIcon(OsIcon* icon) override;
  void DestroyIcon(OsIcon* icon) override;
  void EnableTextInput(bool enable) override { m_textInput = enable; }
  void ShowMessageBox(const std::string& title, const std::string& text, OsMessageKind kind) override;
  // Nothing to answer: ShowMessageBox here prints and returns without waiting for a user.
  void AnswerMessageBoxes(bool) override {}

  // Test controls.
  void PushEvent(OsEvent event) { m_events.push_back(std::move(event)); }
  void SetWorkArea(const OsRect& area) { m_workArea = area; }
  // The only way this flag changes; creating, placing or destroying a window leaves it as it was.
  void SetMinimised(bool minimised) { m_minimised = minimised; }
  // The modes of monitor 0, smallest first, and its desktop mode.
  void SetDisplayModes(std::vector<OsDisplayMode> modes, OsDisplayMode desktop) {
    m_modes = std::move(modes);
    m_desktop = desktop;
  }

  // Still holds the last description after DestroyWindow, so check HasWindow() to learn whether a
  // window exists.
  const OsWindowDesc& Window() const { return m_desc; }
  bool IsShown() const { return m_shown; }
  bool IsTopmost() const { return m_topmost; }
  int RaiseCount() const { return m_raiseCount; }
  bool IsCursorShown() const { return m_cursorShown; }
  OsCursor* WindowCursor() const { return m_windowCursor; }
  int LiveCursorCount() const { return m_liveCursors; }
  bool IsMouseCaptured() const { return m_captured; }
  bool IsTextInputEnabled() const { return m_textInput; }
  const std::vector<std::string>& Messages() const { return m_messages; }
  int LiveIconCount() const { return m_liveIcons; }
  // The size and pixels of the icon the window was last given (0 x 0 before any).
  int WindowIconWidth() const { return m_iconWidth; }
  int WindowIconHeight() const { return m_iconHeight; }
  const std::vector<uint32_t>& WindowIconPixels() const { return m_iconPixels; }

private:
  // Oldest first: PushEvent adds at the back and PollEvent takes from the front.
  std::deque<OsEvent> m_events;
  OsWindowDesc m_desc;
  // The default is 40 rows shorter than the 1080 of the desktop mode, so code that confuses the
  // two areas gets different sizes.
  OsRect m_workArea{0, 0, 1920, 1040};
  std::vector<OsDisplayMode> m_modes{{800, 600, 60}, {1024, 768, 60}, {1280, 720, 60}, {1920, 1080, 60}};
  // Equal to the last default mode; SetDisplayModes replaces both together.
  OsDisplayMode m_desktop{1920, 1080, 60};
  std::vector<std::string> m_messages;
  int m_raiseCount = 0;
  // Not owned: it points to a cursor its creator must destroy, and DestroyCursor clears it when
  // that cursor goes.
  OsCursor* m_windowCursor = nullptr;
  // Goes up on creation and down on destruction, so a value above zero at the end of a test shows
  // a cursor that was not given back.
  int m_liveCursors = 0;
  int m_liveIcons = 0;
  int m_iconWidth = 0;
  int m_iconHeight = 0;
  // Row data of m_iconWidth x m_iconHeight values; all three change together, and a refused
  // SetWindowIcon leaves them alone.
  std::vector<uint32_t> m_iconPixels;
  bool m_hasWindow = false;
  bool m_shown = false;
  bool m_topmost = false;
  bool m_minimised = false;
  bool m_cursorShown = true;
  bool m_captured = false;
  bool m_textInput = false;
};

} // namespace XK
