// The application's part of booting the main menu system: its script types, globals and
// constant tables, published before the boot script runs. Runs on the thread that boots the
// menus (the data thread).
#pragma once

#include "engine/menu/menu_system.h"

class CHalden;

void xk_App_PublishScriptObjects(CHalden& app, XK::IMenuSystem& system);
