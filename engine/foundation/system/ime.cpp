/*
 * Turns OS text events into one shared state, g_ime. An editing event replaces the composition; an
 * input event replaces the result and ends the composition. Both then refresh the indicator and
 * the reading-window flag, so the change hook sees a consistent state. A language change rebuilds
 * the whole state.
 */
#include "engine/foundation/system/ime.h"

#include "engine/foundation/core/utf8.h"
#include "engine/foundation/system/app.h"
#include "platform/os/os.h"
#include "platform/os/system_info.h"

#include <cctype>

namespace XK {
namespace {

ImeState g_ime;
void (*g_changed)(const ImeState&) = nullptr;
bool g_textInput = false;

void EnableTextInput(bool enable) {
  // Recorded even without an OS layer, because the reading-window flag depends on it.
  g_textInput = enable;
  if (IOs* os = xk_App_GetOs()) {
    os->EnableTextInput(enable);
  }
}

void Notify() {
  if (g_changed) {
    g_changed(g_ime);
  }
}

} // namespace

std::u16string xk_Ime_FromUtf8(std::string_view text, size_t limit) {
  std::u16string out;
  const auto* at = reinterpret_cast<const uint8_t*>(text.data());
  const uint8_t* const end = at + text.size();
  while (at < end) {
    const uint8_t* const start = at;
    uint32_t cp = xk_Utf8_Decode(&at, end);
    // A malformed sequence stands for one U+FFFD in place of its first byte.
    if ((cp == 0 && *start != 0) || *start >= 0xF8 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      // A zero from a nonzero first byte counts as a failed decode, while a real NUL byte passes
      // through. Resuming at start + 1 skips one byte however far the decoder moved, so the loop
      // always advances.
      cp = 0xFFFD;
      at = start + 1;
    }
    const size_t units = cp >= 0x10000 ? 2 : 1;
    // A surrogate pair goes in whole or not at all: with 254 units stored and a limit of 255, a
    // two-unit character ends the loop.
    if (out.size() + units > limit) {
      break;
    }
    if (units == 2) {
      // For U+1F600 the offset is 0xF600, which gives the pair D83D DE00.
      out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

void xk_Ime_LoadFunctions() {
  EnableTextInput(true);
  xk_Ime_OnLanguageChange(xk_Os_UserLanguageTag());
}

void xk_Ime_UnloadLibraries() {
  EnableTextInput(false);
  // g_textInput is false by now, so this clears the flag even if a composition is left over.
  xk_Ime_ReadingWindow();
}

bool xk_Ime_ReadingWindow() {
  g_ime.readingWindow = g_textInput && !g_ime.composition.empty();
  return g_ime.readingWindow;
}

const ImeState& xk_Ime_GetState() {
  return g_ime;
}

void xk_Ime_GetLanguageName(std::string_view tag, char16_t name[3]) {
  if (tag.size() >= 2 && std::isalpha(static_cast<unsigned char>(tag[0])) &&
      std::isalpha(static_cast<unsigned char>(tag[1]))) {
    name[0] = static_cast<char16_t>(std::toupper(static_cast<unsigned char>(tag[0])));
    name[1] = static_cast<char16_t>(std::tolower(static_cast<unsigned char>(tag[1])));
    name[2] = 0;
  }
}

int xk_Ime_DetectChinese(std::string_view tag) {
  if (tag.substr(0, 2) != "zh") return 0;
  // The region is read at a fixed place: "zh_TW.UTF-8" gives "TW" and so 1, while "zh" and "zh_CN"
  // give 2.
  const std::string_view region = tag.size() >= 5 ? tag.substr(3, 2) : std::string_view();
  return region == "TW" || region == "HK" || region == "MO" ? 1 : 2;
}

void xk_Ime_UpdateIndicator() { g_ime.indicator = g_ime.composition.empty() ? 0 : 1; }

void xk_Ime_OnLanguageChange(std::string_view tag) {
  // Starts from the defaults, so an unlisted language stays kind 1, and the assignment to g_ime
  // also resets the texts, caret, indicator and reading-window flag.
  ImeState s;
  std::string_view lang = tag.substr(0, 2);
  if (lang == "ko") {
    s.languageKind = 2;
    s.composeInPlace = true;
  } else if (lang == "ja") {
    s.languageKind = 3;
    s.verticalCandidates = true;
  } else if (lang == "zh") {
    s.languageKind = 4;
    s.verticalCandidates = true;
    s.chineseVariant = xk_Ime_DetectChinese(tag);
  }
  xk_Ime_GetLanguageName(tag, s.languageName);
  g_ime = s;
}

bool xk_Ime_Handle(const OsEvent& event) {
  switch (event.type) {
  case OsEventType::TextEditing:
    g_ime.composition = xk_Ime_FromUtf8(event.text, kImeTextMax);
    g_ime.caret = event.editStart;
    xk_Ime_UpdateIndicator();
    xk_Ime_ReadingWindow();
    // Only Korean sets this; for the other languages the hook first hears of a text when it is
    // committed.
    if (g_ime.composeInPlace) {
      Notify();
    }
    return true;
  case OsEventType::TextInput:
    g_ime.result = xk_Ime_FromUtf8(event.text, kImeTextMax);
    // Cleared before the two updates below because both read the composition; otherwise the
    // indicator would stay at 1.
    g_ime.composition.clear();
    g_ime.caret = 0;
    xk_Ime_UpdateIndicator();
    xk_Ime_ReadingWindow();
    Notify();
    return true;
  default:
    return false;
  }
}

void xk_Ime_SetChangeHook(void (*changed)(const ImeState& state)) {
  g_changed = changed;
}

void xk_Ime_ClearText() {
  g_ime.composition.clear();
  g_ime.result.clear();
  g_ime.caret = 0;
}

} // namespace XK
