// CLube: the root of one menu system.
//
// It owns the two script hosts (the root host, in which every menu class is registered and the
// globals live, and its child, the menu host, in which menus and scripts run), the screen stacks
// and the dialog stack, every menu, the `ui` object, the input object, the property tree and the
// placement of the virtual canvas on each screen. The application makes a main system with three
// screen stacks and a loading-screen system with one, and drives both through handles.
//
// The settings record, the item registry and the font registry are shared by both systems and
// safe to acquire from another thread; everything else runs on the thread that owns the hosts'
// script state (script_owner.h): the thread that made the system, until it is given to another
// thread (GiveToThread) or to none, after which every user holds the script lock. The system
// takes no lock itself: each script use checks that its thread may make it.
#pragma once

#include "engine/maths/types.h"
#include "engine/menu/menu_system.h"
#include "engine/menu/properties.h"

#include <memory>
#include <thread>
#include <vector>

namespace XK {

class CLua;
class CLubeCmd;
class CLubeInput;
class CLubeMenu;
class CLubeMenuStack;
class CLubeMIPDataManager;
class CLubeSoundStore;
struct CLubeSettings;

// Controller types.
enum LubeControllerType : int { kControllerTypeController = 1, kControllerTypeKeyboard = 2, kControllerTypeMouse = 3 };

class CLube final : public IMenuSystem {
public:
    CLube(unsigned screenStackCount, int reserved);
    ~CLube() override;
    CLube(const CLube&) = delete;
    CLube& operator=(const CLube&) = delete;

    void Initialise() override;
    void Shutdown() override;
    void Purge() override;
    int RunScript(const char* name) override;
    void RegisterConstantTable(const char* name, const LubeConstant* pairs) override;
    void SetGlobalInteger(const char* name, int value) override;
    void SetScreenSize(int width, int height) override;
    void SetViewports(Viewport** list, unsigned count) override;
    void SetFitToHeight(bool fit) override;
    void SetFitToWidth(bool fit) override;
    void SetLanguageName(const char* language) override;
    const char* GetLanguageName() override;
    void SetPlatformName(const char* platform) override;
    const char* GetPlatformName() override;
    void SetMainPlayerIndex(int index) override;
    void SetActiveController(int controller) override;
    void ClearControllers() override;
    void AddController(int controller) override;
    int GetMainPlayerIndex() override;
    void Update() override;
    void Render() override;
    bool HandleInput() override;
    bool IsCapturing() override;
    bool HasFocusMenu() override;
    bool IsDialogActive() override;
    // A menu that holds all input (its description's "is_stack_capture") is the focus, or active
    // under it: what lies behind the menus takes none of it.
    bool HoldsAllInput() const;
    IMenu* FindMenu(const char* name) override;
    IMenu* PushMenu(const char* name) override;
    bool OpenDialog(const char* name) override;
    void ReactivateStacks() override;
    void ReactivateDialogStack() override;
    void Refresh() override;
    IStack* GetLuaState() override;
    void CallTableFunction(const char* table, const char* function) override;
    void CallGlobalFunction(const char* function) override;
    IProperties* GetProperties() override;
    IProperty* GetPropertyAlias(const char* name) override;
    void RemoveProperty(const char* name) override;
    IProperty* GetProperty(const char* name) override;
    void SetOwnerThread(int thread) override;
    int GetOwnerThread() override;
    // Gives both hosts' script state to the thread (a default id: to none). The calling thread
    // must be one that may use it; the new owner starts once the caller has told it so.
    void GiveToThread(std::thread::id owner);
    void SetControllerType(int type) override;
    // Switches only while automatic switching is allowed, unless forced.
    void SetControllerType(int type, bool force);

    // The canvas placement of a screen (identity scale for an unknown screen).
    xkM23 GetScreenTransform(int screen) const;
    void UpdateTooltip();
    void RefreshWatchedProperties();
    void UpdateRealScreenSize();
    void SetFocusStack(CLubeMenuStack* stack);
    // The dialog stack while it holds menus and is active, else the focus stack.
    CLubeMenuStack* CurrentStack() const;
    CLubeMenu* CreateMenu(lua_State* L, const char* scriptName, int description);
    CLubeMenu* FindLubeMenu(const char* name) const;
    void DestroyMenu(const char* name);
    void DeleteAllMenus();
    void PurgeAll();
    // Draws one stack on one screen.
    void RenderStack(CLubeMenuStack& stack, int screen);
    void SetRealSize(float width, float height);
    void SetPointerScreen(int screen) { m_pointerScreen = screen; }
    void SetPrimaryScreen(int screen) { m_primaryScreen = screen; }
    bool SetScreenOrigin(int screen, float x, float y);
    bool GetScreenOrigin(int screen, float* x, float* y) const;

    CLua* GetRootHost() const { return m_rootHost.get(); }
    CLua* GetMenuHost() const { return m_menuHost.get(); }
    CLubeInput* GetInput() const { return m_input.get(); }
    CLubeMenuStack* GetScreenStack(unsigned index) const;
    CLubeMenuStack* GetDialogStack() const { return m_dialogStack.get(); }
    CLubeMenuStack* GetFocusStack() const { return m_focusStack; }
    unsigned GetScreenStackCount() const { return m_screenStackCount; }
    unsigned GetViewportCount() const { return m_viewportCount; }
    const std::vector<CLubeMenu*>& Menus() const { return m_menus; }
    CLubeProperties& Properties() { return m_properties; }
    CLubeSettings& Settings() const { return *m_settings; }
    int GetControllerType() const { return m_controllerType; }
    bool IsGuideShown() const { return m_guideShown; }
    void SetGuideShown(bool shown) { m_guideShown = shown; }
    bool IsLayoutValid() const { return m_layoutValid; }

private:
    void BuildConstantTables();
    void RegisterPropertyConstructor();

    std::vector<xkV2> m_screenOrigins;
    bool m_fitToWidth = false;
    bool m_fitToHeight = false;
    std::unique_ptr<CLua> m_rootHost;
    std::unique_ptr<CLua> m_menuHost;
    std::unique_ptr<CLubeCmd> m_ui;
    std::unique_ptr<CLubeInput> m_input;
    int m_consoleWindow = -1;
    std::vector<CLubeMenu*> m_menus;
    CLubeMenu* m_tooltipMenu = nullptr;
    std::vector<Viewport*> m_viewports;
    unsigned m_viewportCount = 0;
    int m_pointerScreen = 0;
    int m_primaryScreen = 0;
    unsigned m_screenStackCount;
    std::vector<std::unique_ptr<CLubeMenuStack>> m_screenStacks;
    CLubeMenuStack* m_focusStack = nullptr;
    std::unique_ptr<CLubeMenuStack> m_dialogStack;
    bool m_pointerCaptured = false;
    bool m_layoutValid = false;
    int m_reserved;
    bool m_guideShown = false;
    CLubeProperties m_properties;
    CLubeProperties m_tooltip;
    int m_controllerType = 0;
    bool m_automaticSwitch = true;
    bool m_initialised = false;
    CLubeSettings* m_settings;
    CLubeMIPDataManager* m_dataManager = nullptr;
    CLubeSoundStore* m_soundStore = nullptr;
    // Property trees that scripts made with XK_CLubePropertyManager(), freed with the system.
    std::vector<std::unique_ptr<CLubeProperties>> m_scriptTrees;
};

}  // namespace XK
