#pragma once
// CProfileRecords: the three records of a profile that the profile file stores (name,
// settings block, data), apart from the script-bound profile object, so the file code and
// its fuzz target need nothing of the script host.

#include "game/profiles/profile_data.h"
#include "game/profiles/profile_name.h"
#include "game/profiles/profile_settings.h"

namespace XK {

struct CProfileRecords {
  CProfileSettings settings;
  CProfileData data;
  CProfileName name;
};

} // namespace XK
