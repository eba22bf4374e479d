#pragma once
// The already-running box of a second copy: the text for the user's language, and the box.
// Any thread.

#include <string>

namespace XK {
class IOs;
}

// Shows the box in the user's language (taken from the OS layer), with the title as caption,
// and returns when the user has closed it.
void ShowAlreadyRunningMessage(XK::IOs& os, const std::string& title);

// The box's text for a primary language number (7 German, 10 Spanish, 12 French; any other:
// "The instance of <title> is already running"), in UTF-8.
std::string xk_App_AlreadyRunningText(int primaryLanguage, const std::string& title);
// The primary language number of a locale tag ("de_DE.UTF-8" gives 7), 9 (English) otherwise.
int xk_App_PrimaryLanguageOfTag(const std::string& tag);
