#include "platform/online/online.h"

namespace XK {

int OnlineCallbacks::RegisterCallback(OnlineEventKind kind, OnlineCallback handler) {
  const int handle = s_nextHandle++;
  m_handlers.emplace(handle, Registration{kind, std::move(handler)});
  return handle;
}

void OnlineCallbacks::UnregisterCallback(int handle) { m_handlers.erase(handle); }

void OnlineCallbacks::Post(const OnlineEvent& event) { m_queue.push_back(event); }

void OnlineCallbacks::Run() {
  std::vector<OnlineEvent> events;
  events.swap(m_queue);
  for (const OnlineEvent& event : events) {
    // Handles are taken first and looked up again before each call, so a handler that
    // unregisters another (or itself) never leaves a dangling entry in this walk.
    std::vector<int> handles;
    for (const auto& [handle, registration] : m_handlers) {
      if (registration.kind == event.kind) handles.push_back(handle);
    }
    for (int handle : handles) {
      auto it = m_handlers.find(handle);
      if (it == m_handlers.end()) continue;
      OnlineCallback handler = it->second.handler;  // survives its own unregistration
      handler(event);
    }
  }
}

} // namespace XK
