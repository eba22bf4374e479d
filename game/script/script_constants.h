// The constant tables the menu and HUD scripts name the game's enumerations
// through ("turn_state.ATTACK"), and the integer global "CONTROL_FRONTEND_UP".
// The values equal the ones the program uses internally; the lists are constant
// data, ended by a null key.
#pragma once

#include "engine/menu/menu_system.h"

struct CScriptConstantTable {
    const char* name;
    const XK::LubeConstant* pairs;
    // The loading-screen menu system receives this table too.
    bool loadingScreen;
};

// The fifteen tables in registration order.
extern const CScriptConstantTable kScriptConstantTables[15];

inline constexpr const char kControlFrontEndUpName[] = "CONTROL_FRONTEND_UP";
inline constexpr int kControlFrontEndUp = 2;

// Registers every table and "CONTROL_FRONTEND_UP" in the main menu system.
void RegisterMainMenuConstants(XK::IMenuSystem& system);
// Registers "iid" and "language" in the loading-screen menu system.
void RegisterLoadingScreenConstants(XK::IMenuSystem& system);
