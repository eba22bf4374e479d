/*
 * Maps locale tags, command-line switches and a machine setting to engine language numbers.
 * xk_Language_Choose only returns its pick and leaves g_language alone; xk_Language_Set or
 * xk_Language_FromSystem changes it. The setting is read through the registry, which must be open
 * by then, or the choice falls through to the locale.
 */
#include "engine/foundation/system/language.h"

#include "engine/foundation/system/registry.h"
#include "platform/os/system_info.h"

#include <cstdint>
#include <string>

namespace XK {
namespace {

int g_language = kLanguageEnglish;

struct TagRow {
  const char* prefix;  // language, or language_REGION
  int language;
};

// Longer prefixes first: regions before their language.
constexpr TagRow kTags[] = {
    {"en_GB", kLanguageEnglishUK}, {"en_IE", kLanguageEnglishIreland}, {"en_AU", kLanguageEnglishAustralia},
    {"en_NZ", kLanguageEnglishAustralia}, {"en", kLanguageEnglish}, {"zh", kLanguageChinese},
    {"de", kLanguageGerman}, {"es", kLanguageSpanish}, {"fr", kLanguageFrench}, {"it", kLanguageItalian},
    {"ja", kLanguageJapanese}, {"ko", kLanguageKorean}, {"pt", kLanguagePortuguese},
};

} // namespace

int xk_Language_FromTag(std::string_view tag) {
  // Without this test these tags would match no row below and come out as kLanguageOther.
  if (tag.empty() || tag == "C" || tag == "POSIX" || tag.substr(0, 2) == "C.") {
    return kLanguageEnglish;
  }
  // The first match wins: "en_GB.UTF-8" stops at "en_GB", while "en_US" fails the regional rows
  // and stops at "en".
  for (const TagRow& row : kTags) {
    std::string_view prefix = row.prefix;
    if (tag.substr(0, prefix.size()) != prefix) {
      continue;
    }
    // "en" must not match "eng..." style tags: the prefix ends the language or region.
    if (tag.size() == prefix.size() || tag[prefix.size()] == '_' || tag[prefix.size()] == '.' ||
        tag[prefix.size()] == '@' || tag[prefix.size()] == '-') {
      return row.language;
    }
  }
  return kLanguageOther;
}

void xk_Language_FromSystem() {
  g_language = xk_Language_FromTag(xk_Os_UserLanguageTag());
}

void xk_Language_Set(int language) {
  g_language = language;
}

int xk_Language_Get() {
  return g_language;
}

int xk_Language_Choose(std::string_view commandLine) {
  constexpr struct {
    const char* flag;
    int language;
  } kSwitches[] = {{"-french", kLanguageFrench}, {"-german", kLanguageGerman}, {"-spanish", kLanguageSpanish},
                   {"-english", kLanguageEnglish}};
  // The order of the table decides, not the order on the command line: "-spanish -french" gives
  // French.
  for (const auto& s : kSwitches) {
    if (commandLine.find(s.flag) != std::string_view::npos) {
      return s.language;
    }
  }
  uint32_t value = 0;
  if (xk_Registry_ReadValue(kRegistryProductKey, kRegistryMachineRoot, "language", &value)) {
    // A setting that exists ends the search, so 0 or 9 gives English and the locale is not asked.
    return value == 1 ? kLanguageFrench : value == 2 ? kLanguageGerman : value == 3 ? kLanguageSpanish : kLanguageEnglish;
  }
  return xk_Language_FromTag(xk_Os_UserLanguageTag());
}

} // namespace XK
