#pragma once
// Input-method state for the keyboard's text input: the composition being typed and the
// text committed, from the OS layer's text-editing and text-input events, which flow between
// xk_Ime_LoadFunctions and xk_Ime_UnloadLibraries. Candidate lists and reading windows are
// drawn by the system's own input method here, so the candidate page stays empty and the
// reading window is only tracked as open or shut. Main thread.

#include <string>
#include <string_view>

namespace XK {

struct OsEvent;

constexpr size_t kImeTextMax = 255;   // characters of a composition or result string
constexpr int kImeCandidatesMax = 10;

struct ImeState {
  int languageKind = 1;             // 1 English, 2 Korean, 3 Japanese, 4 Chinese
  bool verticalCandidates = false;
  bool composeInPlace = false;
  int chineseVariant = 0;           // 0 none, 1 traditional, 2 simplified
  int indicator = 0;                // 0 direct input, 1 composing
  char16_t languageName[3] = {u'E', u'n', 0};
  std::u16string composition;
  int caret = 0;
  std::u16string result;
  int candidateCount = 0;
  int selectedCandidate = -1;
  bool readingWindow = false;       // the system's reading window is open (a composition is on)
};

// Starts the OS layer's text input and applies the user's language (from the locale).
void xk_Ime_LoadFunctions();
// Stops the text input; the reading window shuts and no more text events arrive.
void xk_Ime_UnloadLibraries();
// Brings the reading-window flag up to date (open while text input runs and a composition is
// being typed) and returns it.
bool xk_Ime_ReadingWindow();

// The current state.
const ImeState& xk_Ime_GetState();
// Applies the user's locale (kind, list direction, language name) and clears the texts.
void xk_Ime_OnLanguageChange(std::string_view localeTag);
// Steps of the language change: the two-letter name of a locale tag ("en_GB" -> "En"; name is
// left alone for a tag without one), the Chinese variant (0 not Chinese, 1 traditional, 2
// simplified), and the indicator from the composition (1 while composing).
void xk_Ime_GetLanguageName(std::string_view localeTag, char16_t name[3]);
int xk_Ime_DetectChinese(std::string_view localeTag);
void xk_Ime_UpdateIndicator();
// The handler for text events; true when the event was one of them.
bool xk_Ime_Handle(const OsEvent& event);
// Installs the hook told about every change of the texts (the keyboard's text input).
void xk_Ime_SetChangeHook(void (*changed)(const ImeState& state));
// Clears the composition and result.
void xk_Ime_ClearText();

// UTF-8 to UTF-16, at most `limit` code units; malformed bytes become U+FFFD.
std::u16string xk_Ime_FromUtf8(std::string_view text, size_t limit);

} // namespace XK
