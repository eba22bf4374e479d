/*
 * Keeps a single-byte copy of the input method's result text and passes it to an optional hook.
 * xk_Ime_Initialise installs the window's change callback, which runs xk_Ime_NotifyChange to
 * rebuild the copy and call the hook. The composition state and sub-state are set from outside,
 * and setting either also refreshes the stored language name.
 */
#include "engine/input/ime_store.h"

#include "engine/foundation/system/ime.h"

#include <cstring>

namespace XK {
namespace {

constexpr int kLanguageNameMax = 32;

struct ImeStore {
  bool started = false;
  char16_t languageName[kLanguageNameMax] = {};
  char text[kImeBufferSize] = {};
  int length = 0;
  int state = 0;
  int subState = 0;
  bool composing = false;
  bool notifying = false;
  void (*hook)(const char*) = nullptr;
};

ImeStore g_store;

void OnWindowChange(const ImeState&) {
  xk_Ime_NotifyChange();
}

// Re-selects the current text, the language name in every state.
void SelectCurrent() {
  const ImeState& s = xk_Ime_GetState();
  std::memset(g_store.languageName, 0, sizeof g_store.languageName);
  std::memcpy(g_store.languageName, s.languageName, sizeof s.languageName);
}

} // namespace

void xk_Ime_Initialise() {
  xk_Ime_LoadFunctions();
  if (!g_store.started) {
    g_store.started = true;
    SelectCurrent();
  }
  xk_Ime_SetChangeHook(OnWindowChange);
}

// The change callback is removed before the store is reset. The notify hook is carried over, so it
// need not be set again after a restart.
void xk_Ime_Shutdown() {
  xk_Ime_SetChangeHook(nullptr);
  xk_Ime_UnloadLibraries();
  void (*hook)(const char*) = g_store.hook;
  g_store = ImeStore{};
  g_store.hook = hook;
}

void xk_Ime_NotifyChange() {
  const std::u16string& result = xk_Ime_GetState().result;
  int n = 0;
  for (char16_t c : result) {
    // Leaves room for the terminating zero; longer text is cut.
    if (n == kImeBufferSize - 1) {
      break;
    }
    g_store.text[n++] = c > 0xFF ? '?' : static_cast<char>(c);
  }
  std::memset(g_store.text + n, 0, kImeBufferSize - n);
  g_store.length = n;
  // If the hook causes another change, the text is updated but the hook is not entered a second
  // time.
  if (g_store.hook && !g_store.notifying) {
    g_store.notifying = true;
    g_store.hook(g_store.text);
    g_store.notifying = false;
  }
}

void xk_Ime_SetNotifyHook(void (*hook)(const char* text)) {
  g_store.hook = hook;
}

const char16_t* xk_Ime_GetCurrentText() {
  return g_store.started ? g_store.languageName : nullptr;
}

void xk_Ime_SetCompositionState(int state) {
  g_store.state = state;
  g_store.composing = state == 2;
  SelectCurrent();
}

int xk_Ime_GetCompositionState() {
  return g_store.state;
}

bool xk_Ime_IsComposing() {
  return g_store.composing;
}

void xk_Ime_SetSubState(int state) {
  g_store.subState = state;
  SelectCurrent();
}

int xk_Ime_GetSubState() {
  return g_store.subState;
}

const char* xk_Ime_GetText() {
  return g_store.text;
}

int xk_Ime_GetTextLength() {
  return g_store.length;
}

} // namespace XK
