/*
 * Tells the user, in a warning box, that a copy is already running. The locale tag from the OS
 * layer is reduced to a language number, and that number alone selects the text, so a new language
 * needs a case in both functions.
 */
#include "game/app/already_running.h"

#include "platform/os/os.h"
#include "platform/os/system_info.h"

#include <cctype>

void ShowAlreadyRunningMessage(XK::IOs& os, const std::string& title)
{
  const int language = xk_App_PrimaryLanguageOfTag(XK::xk_Os_UserLanguageTag());
  os.ShowMessageBox(title, xk_App_AlreadyRunningText(language, title), XK::OsMessageKind::Warning);
}

std::string xk_App_AlreadyRunningText(int primaryLanguage, const std::string& title)
{
  switch (primaryLanguage) {
  case 7:
    return "Eine Instanz von Tolmaran läuft bereits.";
  case 10:
    return "Ya se está ejecutando una instancia de Tolmaran.";
  case 12:
    return "Une instance de Tolmaran est déjà en cours d'exécution.";
  default:
    return "The instance of " + title + " is already running";
  }
}

int xk_App_PrimaryLanguageOfTag(const std::string& tag)
{
  std::string code;
  for (char c : tag) {
    // The cast matters: isalpha is undefined for negative char values.
    if (!std::isalpha(static_cast<unsigned char>(c)))
      break;
    code += char(std::tolower(static_cast<unsigned char>(c)));
  }
  if (code == "de")
    return 7;
  if (code == "es")
    return 10;
  if (code == "fr")
    return 12;
  // Only exact two-letter codes match, so "deu" or an empty tag ends here.
  return 9;
}
