#pragma once
// The text language: an engine language number chosen at start-up from the user's
// language and replaced by the application.
//   1 English (United Kingdom), 2 English (Ireland), 3 English (other), 4 French,
//   5 German, 6 Spanish, 7 Italian, 9 Portuguese, 10 Japanese, 11 Chinese, 12 Korean,
//   15 English (Australia, New Zealand), 16 any other language.
// Main thread.

#include <string_view>

namespace XK {

enum : int {
  kLanguageEnglishUK = 1,
  kLanguageEnglishIreland = 2,
  kLanguageEnglish = 3,
  kLanguageFrench = 4,
  kLanguageGerman = 5,
  kLanguageSpanish = 6,
  kLanguageItalian = 7,
  kLanguagePortuguese = 9,
  kLanguageJapanese = 10,
  kLanguageChinese = 11,
  kLanguageKorean = 12,
  kLanguageEnglishAustralia = 15,
  kLanguageOther = 16,
};

// The engine language of a locale tag such as "en_IE.UTF-8" or "de"; "C", "POSIX" and
// an empty tag count as English.
int xk_Language_FromTag(std::string_view tag);
// Sets the text language from the user's locale (LC_ALL, LC_MESSAGES, LANG).
void xk_Language_FromSystem();
void xk_Language_Set(int language);
int xk_Language_Get();

// The language the program starts in: the first of the switches "-french", "-german",
// "-spanish", "-english" on the command line; else the machine setting "language"
// (1 French, 2 German, 3 Spanish, any other value English); else, when no setting
// exists, the user's locale.
int xk_Language_Choose(std::string_view commandLine);

} // namespace XK
