/*
 * Plays the part of a window system by changing stored fields, handing out queued events and
 * counting live cursors and icons. Only monitor 0 answers queries. What a Create call returns
 * belongs to the caller until it goes to the matching Destroy call, which keeps the counts right.
 */
#include "platform/os/null/null_os.h"

#include "platform/os/message_box_text.h"

namespace XK {

bool NullOs::CreateWindow(const OsWindowDesc& desc) {
  m_desc = desc;
  m_hasWindow = true;
  // A new window starts hidden, even when an earlier one was shown; ShowWindow or PlaceWindow
  // shows it.
  m_shown = false;
  m_topmost = desc.fullScreen;
  return true;
}

void NullOs::DestroyWindow() {
  m_hasWindow = false;
  m_shown = false;
}

void NullOs::PlaceWindow(const OsRect& client, bool topmost) {
  m_desc.client = client;
  m_topmost = topmost;
  m_shown = true;
}

bool NullOs::GetWorkArea(int adapter, OsRect* out) const {
  if (adapter != 0) {
    return false;
  }
  *out = m_workArea;
  return true;
}

bool NullOs::GetDisplayModes(int adapter, std::vector<OsDisplayMode>* out) const {
  // Cleared before the monitor check, so a refused query leaves an empty list and not old modes.
  out->clear();
  if (adapter != 0) {
    return false;
  }
  *out = m_modes;
  return true;
}

bool NullOs::GetDesktopMode(int adapter, OsDisplayMode* out) const {
  if (adapter != 0) {
    return false;
  }
  *out = m_desktop;
  return true;
}

bool NullOs::PollEvent(OsEvent* out) {
  if (m_events.empty()) {
    return false;
  }
  *out = std::move(m_events.front());
  m_events.pop_front();
  return true;
}

OsWait NullOs::WaitEvent(OsEvent* out, int) {
  // The timeout is ignored: with an empty queue no event would arrive during a wait, so the answer
  // is Never at once.
  return PollEvent(out) ? OsWait::Event : OsWait::Never;
}

// The null backend's cursors are empty records, so tests can tell them apart and count them.
struct OsCursor {};

OsCursor* NullOs::CreateBlankCursor() {
  ++m_liveCursors;
  return new OsCursor;
}

void NullOs::DestroyCursor(OsCursor* cursor) {
  if (!cursor) {
    return;
  }
  // Forgets the window's cursor before it is freed, so WindowCursor() never returns a dangling
  // pointer.
  if (m_windowCursor == cursor) {
    m_windowCursor = nullptr;
  }
  --m_liveCursors;
  delete cursor;
}

// The null backend's icons keep their picture, so tests can see what the window was given.
struct OsIcon {
  int width, height;
  std::vector<uint32_t> argb;
};

OsIcon* NullOs::CreateIcon(const uint32_t* argb, int width, int height) {
  if (!argb || width < 1 || height < 1 || width > kOsIconMaxSide || height > kOsIconMaxSide) {
    return nullptr;
  }
  ++m_liveIcons;
  // Copies the pixels, so the caller's array may go afterwards; a 2 x 3 icon takes 6 values.
  return new OsIcon{width, height, std::vector<uint32_t>(argb, argb + size_t(width) * size_t(height))};
}

bool NullOs::SetWindowIcon(OsIcon* icon) {
  if (!m_hasWindow || !icon) {
    return false;
  }
  m_iconWidth = icon->width;
  m_iconHeight = icon->height;
  // The window keeps its own copy, which stays readable after the icon is destroyed.
  m_iconPixels = icon->argb;
  return true;
}

void NullOs::DestroyIcon(OsIcon* icon) {
  if (!icon) {
    return;
  }
  --m_liveIcons;
  delete icon;
}

void NullOs::ShowMessageBox(const std::string& title, const std::string& text, OsMessageKind kind) {
  m_messages.push_back(title + ": " + text);
  xk_Os_PrintMessageBox(title, text, kind);
}

} // namespace XK
