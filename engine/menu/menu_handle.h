// xkMenuHandle: the application's handle on one menu system. The handle adds an active flag that
// gates the per-frame steps, so a menu system can be attached and filled before it is first
// drawn. The handle does not own its menu system. Functions without a handle argument address
// the main menu system's handle (xk_MenuHandle_SetMain). Thread of the menu system's scripts.
#pragma once

#include "engine/menu/menu_system.h"

class IStack;

namespace XK {

struct Viewport;

struct xkMenuHandle {
    IMenuSystem* system = nullptr;
    bool active = false;
};

void xk_MenuHandle_Init(xkMenuHandle* handle);
// Stores the system, sets active and initialises the system; true.
bool xk_MenuHandle_Attach(xkMenuHandle* handle, IMenuSystem* system);
void xk_MenuHandle_SetActive(xkMenuHandle* handle);
bool xk_MenuHandle_HandleInput(xkMenuHandle* handle);
void xk_MenuHandle_Update(xkMenuHandle* handle);
void xk_MenuHandle_Render(xkMenuHandle* handle);
bool xk_MenuHandle_OpenDialog(xkMenuHandle* handle, const char* name);
IMenu* xk_MenuHandle_PushMenu(xkMenuHandle* handle, const char* name);
void xk_MenuHandle_Refresh(xkMenuHandle* handle);
void xk_MenuHandle_CallLua(xkMenuHandle* handle, const char* function);
// Runs the script file; true whatever the script's result.
bool xk_MenuHandle_LoadScript(xkMenuHandle* handle, const char* file);
IStack* xk_MenuHandle_GetLuaState(xkMenuHandle* handle);
void xk_MenuHandle_ReactivateStacks(xkMenuHandle* handle);
void xk_MenuHandle_SetOwnerThread(xkMenuHandle* handle, int thread);
void xk_MenuHandle_SetLanguageName(xkMenuHandle* handle, const char* language);
void xk_MenuHandle_SetPlatformName(xkMenuHandle* handle, const char* platform);
void xk_MenuHandle_SetViewports(xkMenuHandle* handle, Viewport** list, unsigned count);
void xk_MenuHandle_SetScreenSize(xkMenuHandle* handle, int width, int height);
void xk_MenuHandle_RegisterConstantTable(xkMenuHandle* handle, const char* name, const LubeConstant* pairs);
bool xk_MenuHandle_HasFocusMenu(xkMenuHandle* handle);
void xk_MenuHandle_ClearControllers(xkMenuHandle* handle);
void xk_MenuHandle_SetActiveController(xkMenuHandle* handle, int controller);
void xk_MenuHandle_SetMainPlayerIndex(xkMenuHandle* handle, int index);
// Sets the controller type, then asks the system to re-evaluate the pointer.
void xk_MenuHandle_SetControllerType(xkMenuHandle* handle, int type);

// The handle the functions below address (null: they do nothing and answer false or -1).
void xk_MenuHandle_SetMain(xkMenuHandle* handle);
// The main handle, null before one is set.
xkMenuHandle* xk_MenuHandle_GetMain();
void xk_MenuHandle_SetGlobalInteger(const char* name, int value);
bool xk_MenuHandle_IsDialogActive();
bool xk_MenuHandle_IsCapturing();
void xk_MenuHandle_AddController(int controller);
int xk_MenuHandle_GetMainPlayerIndex();

// A pointer move of distance 0, so the pointer is drawn again after a controller change.
void xk_SendNullMouseMove();

}  // namespace XK
