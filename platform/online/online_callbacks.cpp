#include "platform/online/online.h"

#include <map>

namespace XK {
namespace {

// Every binding of every backend, by call handle (handles are unique across backends).
std::map<OnlineCall, OnlineResultHandler>& Bindings() {
  static std::map<OnlineCall, OnlineResultHandler> bindings;
  return bindings;
}

} // namespace

int OnlineCallbacks::RegisterCallback(OnlineEventKind kind, OnlineCallback handler) {
  const int handle = s_nextHandle++;
  m_handlers.emplace(handle, Registration{kind, std::move(handler)});
  return handle;
}

void OnlineCallbacks::UnregisterCallback(int handle) { m_handlers.erase(handle); }

void OnlineCallbacks::Post(const OnlineEvent& event) { m_queue.push_back(event); }

OnlineCall OnlineCallbacks::NewCall() { return s_nextCall++; }

void OnlineCallbacks::PostResult(const OnlineResult& result) { m_results.push_back(result); }

void OnlineCallbacks::BindResult(OnlineCall call, OnlineResultHandler handler) {
  if (call != 0) Bindings()[call] = std::move(handler);
}

void OnlineCallbacks::UnbindResult(OnlineCall call) { Bindings().erase(call); }

void OnlineCallbacks::Run() {
  std::vector<OnlineEvent> events;
  events.swap(m_queue);
  std::vector<OnlineResult> results;
  results.swap(m_results);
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
  for (const OnlineResult& result : results) {
    // The binding goes before its handler runs: the handler may bind the next call.
    auto it = Bindings().find(result.call);
    if (it == Bindings().end()) continue;
    OnlineResultHandler handler = std::move(it->second);
    Bindings().erase(it);
    handler(result);
  }
}

void OnlineCallResult::Set(OnlineCall call, OnlineResultHandler handler) {
  Cancel();
  if (call == 0) return;
  m_call = call;
  OnlineCallbacks::BindResult(call, [this, handler = std::move(handler)](const OnlineResult& result) {
    m_call = 0;
    handler(result);
  });
}

void OnlineCallResult::Cancel() {
  if (m_call != 0) OnlineCallbacks::UnbindResult(m_call);
  m_call = 0;
}

bool xk_Online_IsValidId(uint64_t id) {
  const uint32_t account = static_cast<uint32_t>(id);
  const uint32_t instance = static_cast<uint32_t>(id >> 32) & 0xFFFFFu;
  const uint32_t type = static_cast<uint32_t>(id >> 52) & 0xFu;
  const uint32_t universe = static_cast<uint32_t>(id >> 56);
  if (type == 0 || type >= 11 || universe == 0 || universe >= 6) return false;
  if (type == 1 && (account == 0 || instance != 1)) return false;
  if (type == 7 && (account == 0 || instance != 0)) return false;
  return true;
}

} // namespace XK
