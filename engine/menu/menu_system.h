// IMenuSystem: how the application drives one menu system (see menu_handle.h for the handles
// through which it calls). Per frame: HandleInput, Update, Render. All operations run on the
// thread that owns the menu system's script hosts.
#pragma once

#include <cstdint>

class IStack;

namespace XK {

struct Viewport;
class IMenu;
class IProperties;
class IProperty;

struct LubeConstant {
    const char* key;
    int value;
};

class IMenuSystem {
public:
    virtual void Initialise() = 0;
    virtual void Shutdown() = 0;
    virtual void Purge() = 0;
    virtual int RunScript(const char* name) = 0;
    // pairs ended by a null key.
    virtual void RegisterConstantTable(const char* name, const LubeConstant* pairs) = 0;
    virtual void SetGlobalInteger(const char* name, int value) = 0;
    virtual void SetScreenSize(int width, int height) = 0;
    virtual void SetViewports(Viewport** list, unsigned count) = 0;
    virtual void SetFitToHeight(bool fit) = 0;
    virtual void SetFitToWidth(bool fit) = 0;
    virtual void SetLanguageName(const char* language) = 0;
    virtual const char* GetLanguageName() = 0;
    virtual void SetPlatformName(const char* platform) = 0;
    virtual const char* GetPlatformName() = 0;
    virtual void SetMainPlayerIndex(int index) = 0;
    virtual void SetActiveController(int controller) = 0;
    virtual void ClearControllers() = 0;
    virtual void AddController(int controller) = 0;
    virtual int GetMainPlayerIndex() = 0;
    virtual void Update() = 0;
    virtual void Render() = 0;
    virtual bool HandleInput() = 0;
    virtual bool IsCapturing() = 0;
    virtual bool HasFocusMenu() = 0;
    virtual bool IsDialogActive() = 0;
    virtual IMenu* FindMenu(const char* name) = 0;
    virtual IMenu* PushMenu(const char* name) = 0;
    virtual bool OpenDialog(const char* name) = 0;
    virtual void ReactivateStacks() = 0;
    virtual void ReactivateDialogStack() = 0;
    virtual void Refresh() = 0;
    virtual IStack* GetLuaState() = 0;
    virtual void CallTableFunction(const char* table, const char* function) = 0;
    virtual void CallGlobalFunction(const char* function) = 0;
    virtual IProperties* GetProperties() = 0;
    virtual IProperty* GetPropertyAlias(const char* name) = 0;
    virtual void RemoveProperty(const char* name) = 0;
    virtual IProperty* GetProperty(const char* name) = 0;
    // Who may use the system's scripts (script_owner.h): 0 gives them to no thread (any thread
    // under the script lock), any other value to the calling thread.
    virtual void SetOwnerThread(int thread) = 0;
    virtual int GetOwnerThread() = 0;
    virtual void SetControllerType(int type) = 0;
    virtual ~IMenuSystem() = default;
};

}  // namespace XK
