/*
 * Passes the application's calls on to the menu system held in a handle and turns a missing system
 * into a no-op or a neutral answer. Input, update and render also need the active flag, while the
 * other calls work on an inactive handle. Attaching a system, opening a dialog and pushing a menu
 * set that flag, and nothing here clears it. Calls without a handle go to the one given to
 * xk_MenuHandle_SetMain.
 */
#include "engine/menu/menu_handle.h"

#include "engine/input/input.h"
#include "platform/devices/devices.h"

namespace XK {

namespace {

// Borrowed, not owned: a handle must be replaced here, or set to null, before it is destroyed.
xkMenuHandle* g_mainHandle = nullptr;

IMenuSystem* MainSystem()
{
    // Folds two cases into null, no main handle and a main handle without a system, so callers
    // test one pointer. The active flag is not consulted.
    return g_mainHandle ? g_mainHandle->system : nullptr;
}

}  // namespace

void xk_MenuHandle_Init(xkMenuHandle* handle)
{
    handle->system = nullptr;
}

bool xk_MenuHandle_Attach(xkMenuHandle* handle, IMenuSystem* system)
{
    // Both fields are set before Initialise runs, so anything it starts that comes back through
    // this handle finds the system. A null system detaches the current one.
    handle->system = system;
    handle->active = true;
    if (system)
        system->Initialise();
    return true;
}

void xk_MenuHandle_SetActive(xkMenuHandle* handle)
{
    handle->active = true;
}

bool xk_MenuHandle_HandleInput(xkMenuHandle* handle)
{
    return handle->active && handle->system && handle->system->HandleInput();
}

void xk_MenuHandle_Update(xkMenuHandle* handle)
{
    if (handle->active && handle->system)
        handle->system->Update();
}

void xk_MenuHandle_Render(xkMenuHandle* handle)
{
    if (handle->active && handle->system)
        handle->system->Render();
}

bool xk_MenuHandle_OpenDialog(xkMenuHandle* handle, const char* name)
{
    // Without the flag an opened dialog would get no input, update or drawing. It is set first, so
    // it stays set even when the dialog does not open.
    handle->active = true;
    return handle->system && handle->system->OpenDialog(name);
}

IMenu* xk_MenuHandle_PushMenu(xkMenuHandle* handle, const char* name)
{
    handle->active = true;
    return handle->system ? handle->system->PushMenu(name) : nullptr;
}

void xk_MenuHandle_Refresh(xkMenuHandle* handle)
{
    if (handle->system)
        handle->system->Refresh();
}

void xk_MenuHandle_CallLua(xkMenuHandle* handle, const char* function)
{
    if (handle->system)
        handle->system->CallGlobalFunction(function);
}

bool xk_MenuHandle_LoadScript(xkMenuHandle* handle, const char* file)
{
    if (handle->system)
        handle->system->RunScript(file);
    // True also when no system is attached and nothing was run.
    return true;
}

IStack* xk_MenuHandle_GetLuaState(xkMenuHandle* handle)
{
    return handle->system ? handle->system->GetLuaState() : nullptr;
}

void xk_MenuHandle_ReactivateStacks(xkMenuHandle* handle)
{
    if (handle->system)
        handle->system->ReactivateStacks();
}

void xk_MenuHandle_SetOwnerThread(xkMenuHandle* handle, int thread)
{
    if (handle->system)
        handle->system->SetOwnerThread(thread);
}

void xk_MenuHandle_SetLanguageName(xkMenuHandle* handle, const char* language)
{
    if (handle->system)
        handle->system->SetLanguageName(language);
}

void xk_MenuHandle_SetPlatformName(xkMenuHandle* handle, const char* platform)
{
    if (handle->system)
        handle->system->SetPlatformName(platform);
}

void xk_MenuHandle_SetViewports(xkMenuHandle* handle, Viewport** list, unsigned count)
{
    if (handle->system)
        handle->system->SetViewports(list, count);
}

void xk_MenuHandle_SetScreenSize(xkMenuHandle* handle, int width, int height)
{
    if (handle->system)
        handle->system->SetScreenSize(width, height);
}

void xk_MenuHandle_RegisterConstantTable(xkMenuHandle* handle, const char* name, const LubeConstant* pairs)
{
    if (handle->system)
        handle->system->RegisterConstantTable(name, pairs);
}

bool xk_MenuHandle_HasFocusMenu(xkMenuHandle* handle)
{
    return handle->system && handle->system->HasFocusMenu();
}

void xk_MenuHandle_ClearControllers(xkMenuHandle* handle)
{
    if (handle->system)
        handle->system->ClearControllers();
}

void xk_MenuHandle_SetActiveController(xkMenuHandle* handle, int controller)
{
    if (handle->system)
        handle->system->SetActiveController(controller);
}

void xk_MenuHandle_SetMainPlayerIndex(xkMenuHandle* handle, int index)
{
    if (handle->system)
        handle->system->SetMainPlayerIndex(index);
}

void xk_MenuHandle_SetControllerType(xkMenuHandle* handle, int type)
{
    if (handle->system)
        handle->system->SetControllerType(type);
    // Comes after the new type is handed over, so whatever reacts to the move can see it; sent
    // even without a system.
    xk_SendNullMouseMove();
}

xkMenuHandle* xk_MenuHandle_GetMain()
{
    return g_mainHandle;
}

void xk_MenuHandle_SetMain(xkMenuHandle* handle)
{
    g_mainHandle = handle;
}

void xk_MenuHandle_SetGlobalInteger(const char* name, int value)
{
    if (IMenuSystem* system = MainSystem())
        system->SetGlobalInteger(name, value);
}

bool xk_MenuHandle_IsDialogActive()
{
    IMenuSystem* system = MainSystem();
    return system && system->IsDialogActive();
}

bool xk_MenuHandle_IsCapturing()
{
    IMenuSystem* system = MainSystem();
    return system && system->IsCapturing();
}

void xk_MenuHandle_AddController(int controller)
{
    if (IMenuSystem* system = MainSystem())
        system->AddController(controller);
}

int xk_MenuHandle_GetMainPlayerIndex()
{
    IMenuSystem* system = MainSystem();
    // -1 means no main system, so test the result before using it as an index.
    return system ? system->GetMainPlayerIndex() : -1;
}

void xk_SendNullMouseMove()
{
    IDevices* devices = xk_Input_GetDevices();
    int x = 0;
    int y = 0;
    // Warps to the position just read: a cursor at (300, 200) goes to (300, 200). When the read
    // fails there is no warp, since the initial 0, 0 could displace the pointer.
    if (devices && devices->GetCursor(&x, &y))
        devices->WarpCursor(x, y);
}

}  // namespace XK
