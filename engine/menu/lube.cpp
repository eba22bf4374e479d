// The menu system root: construction, initialisation, shut-down and the application's operations.
#include "engine/menu/lube.h"

#include "engine/menu/anim/data_manager.h"
#include "engine/menu/handler_call.h"
#include "engine/menu/lube_cmd.h"
#include "engine/menu/lube_fonts.h"
#include "engine/menu/lube_input.h"
#include "engine/menu/lube_script_registry.h"
#include "engine/menu/lube_settings.h"
#include "engine/menu/menu.h"
#include "engine/menu/menu_stack.h"
#include "engine/menu/part_kinds.h"
#include "engine/menu/sound/sound_interface.h"
#include "engine/menu/sound/sound_store.h"
#include "engine/render/text/text_draw.h"
#include "engine/script/lua_host.h"
#include "engine/script/lua_table.h"

#include <algorithm>
#include <mutex>
#include <strings.h>
#include <thread>

namespace XK {

namespace {

// Each of these tables ends with a null key, where RegisterConstantTable stops; without it the
// loop would read past the end.
constexpr LubeConstant kTextAlignment[] = {{"top_left", 0}, {"top_right", 1}, {"bottom_left", 2}, {"bottom_right", 3},
                                           {"centre", 4},   {"left", 5},      {"right", 6},       {"top", 7},
                                           {"bottom", 8},   {nullptr, 0}};
constexpr LubeConstant kTileAlignment[] = {{"none", 0}, {"left", 1}, {"right", 2}, {"top", 3}, {"bottom", 4}, {nullptr, 0}};
// These values are separate bits, so a sum stays unambiguous: top with left is 1 + 4 = 5.
constexpr LubeConstant kScreenAnchor[] = {{"none", 0}, {"top", 1}, {"bottom", 2}, {"left", 4}, {"right", 8}, {nullptr, 0}};
constexpr LubeConstant kBlendMode[] = {{"normal", 0}, {"additive", 1}, {"modulate", 2}, {"subtractive", 3}, {nullptr, 0}};
constexpr LubeConstant kPixelShader[] = {{"gradient_alpha_mask", 43}, {"monochrome_fader", 45}, {nullptr, 0}};
constexpr LubeConstant kTransition[] = {{"none", 0},          {"linear", 1},         {"ease_in", 3},  {"ease_out", 4},
                                        {"ease_out_in", 5},   {"ease_in_out", 6},    {"bounce", 7},   {"audio_envelope", 8},
                                        {"ease_arc", 9},      {"ease_lob", 10},      {nullptr, 0}};

// The script function XK_CLubePropertyManager(): a new empty property tree, owned by the root.
int NewPropertyTree(lua_State* L)
{
    // The upvalue is the address of the root's m_scriptTrees, put there by
    // RegisterPropertyConstructor. The vector outlives the script hosts, because Shutdown destroys
    // them while the root object still exists.
    auto* trees = static_cast<std::vector<std::unique_ptr<CLubeProperties>>*>(lua_touserdata(L, lua_upvalueindex(1)));
    // The tree is held through a pointer, so the address handed to the script stays good when the
    // vector grows.
    trees->push_back(std::make_unique<CLubeProperties>());
    CLubeProperties* tree = trees->back().get();
    tree->m_bound = true;
    CLuaClass<CLubeProperties>::Push(L, tree);
    return 1;
}

}  // namespace

// The settings record is taken here and not in Initialise, so that sizes, language and platform
// can be set before the system starts. The first screen stack gets the focus; with a count of 0
// there is no focus stack, which is why its users test for null.
CLube::CLube(unsigned screenStackCount, int reserved)
    : m_screenStackCount(screenStackCount), m_reserved(reserved), m_settings(&xk_LubeSettings_Acquire())
{
    for (unsigned i = 0; i < screenStackCount; ++i)
        m_screenStacks.push_back(std::make_unique<CLubeMenuStack>());
    m_focusStack = m_screenStacks.empty() ? nullptr : m_screenStacks.front().get();
    if (m_focusStack)
        m_focusStack->m_isFocusStack = true;
    m_dialogStack = std::make_unique<CLubeMenuStack>();
}

CLube::~CLube()
{
    // Does nothing if the application has already shut the system down. The settings are given
    // back last, because they belong to the object's whole life and not to the initialised part of
    // it.
    Shutdown();
    xk_LubeSettings_Release();
}

// Takes the shared services first, then makes the script hosts, then fills the root host's
// globals. A repeated call returns at once while the system is initialised.
void CLube::Initialise()
{
    if (m_initialised)
        return;
    m_initialised = true;
    xk_Lube_FontRegistryAddRef();
    m_dataManager = CLubeMIPDataManager::AcquireInstance();
    m_soundStore = CLubeSoundStore::Acquire();
    m_soundStore->SetFolder(0, "default");
    // Folder 1 follows the language. A name set before this point had no sound store to go to, so
    // it is passed on here; later changes go through SetLanguageName.
    m_soundStore->SetFolder(1, m_settings->language.c_str());
    xk_LubeScript_Acquire();
    // Both menu systems switch it on, possibly from two threads: once is enough.
    static std::once_flag absolutePositioning;
    std::call_once(absolutePositioning, [] { xk_Text_SetAbsolutePositioning(true); });
    m_rootHost = std::make_unique<CLua>();
    xk_Lube_RegisterScriptTypes(m_rootHost->GetState().GetLuaState());
    RegisterPropertyConstructor();
    // The child is built on the root host and shares its state, so the root has to exist first and
    // has to be destroyed last.
    m_menuHost = std::make_unique<CLua>(CLua::CLuaChild{}, *m_rootHost);
    m_rootHost->SetScriptDirectory("\\Lube");
    m_menuHost->SetScriptDirectory("\\Lube");
    m_ui = std::make_unique<CLubeCmd>(*this);
    m_input = std::make_unique<CLubeInput>();
    // Each PushObject below is paired with a PopToGlobal, so the stream is level again before the
    // next object. BuildConstantTables opens a stream of its own above this one.
    LubeCallStream stream(*m_rootHost);
    CLuaClass<CLubeCmd>::PushObject(stream, m_ui.get());
    stream.PopToGlobal("ui");
    CLuaClass<CLubeInput>::PushObject(stream, m_input.get());
    stream.PopToGlobal("input");
    BuildConstantTables();
    CLuaClass<CLubeSoundInterface>::PushObject(stream, m_soundStore ? m_soundStore->GetScriptObject() : nullptr);
    stream.PopToGlobal("sound");
    CLuaClass<CLubeMenuStack>::PushObject(stream, m_dialogStack.get());
    stream.PopToGlobal("dlg");
    CLuaClass<CLubeMIPDataManager>::PushObject(stream, m_dataManager);
    stream.PopToGlobal("animation_data");
    CLuaClass<CLubeProperties>::PushObject(stream, &m_properties);
    stream.PopToGlobal("properties");
    // The entries are created before the table is made read-only, then the table is hung into the
    // property tree, where it is found under properties as tooltip.
    m_tooltip.GetOrCreate("active")->SetBool(false);
    m_tooltip.GetOrCreate("tag")->SetString("No tip");
    m_tooltip.SetReadOnly(true);
    m_properties.GetOrCreate("tooltip")->SetTable(&m_tooltip);
}

void CLube::RegisterPropertyConstructor()
{
    LubeCallStream stream(*m_rootHost);
    lua_State* L = stream.GetLuaState();
    // Light userdata is a bare address that Lua does not collect, so the trees stay owned by this
    // object.
    lua_pushlightuserdata(L, &m_scriptTrees);
    lua_pushcclosure(L, &NewPropertyTree, 1);
    stream.PopToGlobal("XK_CLubePropertyManager");
}

void CLube::BuildConstantTables()
{
    RegisterConstantTable("text_alignment", kTextAlignment);
    RegisterConstantTable("tile_alignment", kTileAlignment);
    RegisterConstantTable("screen_anchor", kScreenAnchor);
    RegisterConstantTable("blend_mode", kBlendMode);
    RegisterConstantTable("pixel_shader", kPixelShader);
    RegisterConstantTable("transition", kTransition);
}

// The order matters. PurgeAll needs the hosts, input, data manager and sound store alive, so it
// runs before they are released. The stacks and script-made trees go next, and the hosts last, the
// child ahead of the root whose state it shares. Clearing the flag first makes a second call, such
// as the one from the destructor, return at once.
void CLube::Shutdown()
{
    if (!m_initialised)
        return;
    m_initialised = false;
    PurgeAll();
    xk_Lube_FontRegistryRelease();
    if (m_dataManager)
        CLubeMIPDataManager::ReleaseInstance();
    if (m_soundStore)
        CLubeSoundStore::Release();
    m_dataManager = nullptr;
    m_soundStore = nullptr;
    xk_LubeScript_Release();
    m_ui.reset();
    m_input.reset();
    m_viewports.clear();
    m_screenOrigins.clear();
    m_viewportCount = 0;
    m_focusStack = nullptr;
    m_screenStacks.clear();
    m_dialogStack.reset();
    m_scriptTrees.clear();
    m_menuHost.reset();
    m_rootHost.reset();
}

// m_menus owns the menus and the stacks merely point at them, so the stacks are cleared too, or
// they would keep pointers to deleted menus. The dialog stack is tested because Shutdown frees it.
void CLube::DeleteAllMenus()
{
    for (CLubeMenu* menu : m_menus)
        delete menu;
    m_menus.clear();
    m_tooltipMenu = nullptr;
    for (auto& stack : m_screenStacks)
        stack->Clear();
    if (m_dialogStack)
        m_dialogStack->Clear();
}

// The lighter clean-up: menus, animation data and script garbage go, while the pointer, font
// entries and sounds stay. PurgeAll drops those as well.
void CLube::Purge()
{
    DeleteAllMenus();
    if (m_dataManager)
        m_dataManager->Reset();
    if (m_menuHost) {
        // The collection sits between unbinding and binding, so it runs while the menu environment
        // is detached; binding it again lets later scripts use it. The menus are already deleted
        // by this point.
        m_menuHost->UnbindEnvironment();
        m_menuHost->GetStack().CollectGarbage();
        m_menuHost->BindEnvironment();
    }
}

void CLube::PurgeAll()
{
    DeleteAllMenus();
    if (m_input)
        m_input->DeletePointer();
    xk_Lube_ClearFontEntries();
    if (m_dataManager)
        m_dataManager->Reset();
    if (m_soundStore)
        m_soundStore->ReleaseAll();
    if (m_menuHost) {
        m_menuHost->UnbindEnvironment();
        m_menuHost->GetStack().CollectGarbage();
        m_menuHost->BindEnvironment();
    }
}

int CLube::RunScript(const char* name)
{
    // A missing host or a null name gives the same result as a failed load, so callers have one
    // failure value to test.
    return m_menuHost && name ? m_menuHost->DoFile(name) : CLua::kDoFileFailed;
}

// Builds the table in the root host, where the globals live. For blend_mode the loop writes normal
// = 0, additive = 1, modulate = 2 and subtractive = 3, then meets the null key, and scripts can
// read blend_mode.additive as 1.
void CLube::RegisterConstantTable(const char* name, const LubeConstant* pairs)
{
    if (!name || !pairs || !m_rootHost)
        return;
    LubeCallStream stream(*m_rootHost);
    LuaTable table;
    LuaTable::Create(stream, table);
    LuaTableField field;
    for (const LubeConstant* pair = pairs; pair->key; ++pair) {
        LuaTableField::InitName(field, table, pair->key);
        field.SetInt(pair->value);
    }
    // Popping to a global takes the value on top of the stream, so the table is first copied
    // there; the local handle is released afterwards.
    LuaTable::CopyTo(table, stream);
    stream.PopToGlobal(name);
    LuaTable::Release(table);
}

void CLube::SetGlobalInteger(const char* name, int value)
{
    if (name && m_rootHost)
        m_rootHost->GetStack().SetGlobalS32(name, value);
}

// Sets the virtual canvas and its centre: 1280 by 720 gives a centre of 640, 360. It also resets
// the real size to the same values, so a different real size has to be set after this call. The
// settings are shared, so the other menu system sees the change too.
void CLube::SetScreenSize(int width, int height)
{
    m_settings->width = static_cast<float>(width);
    m_settings->height = static_cast<float>(height);
    m_settings->centreX = m_settings->width * 0.5f;
    m_settings->centreY = m_settings->height * 0.5f;
    SetRealSize(m_settings->width, m_settings->height);
}

void CLube::SetRealSize(float width, float height)
{
    m_settings->realWidth = width;
    m_settings->realHeight = height;
}

// Copies the pointers and not the viewports, which must therefore outlive their use here. The
// screen origins go back to 0, 0, so SetScreenOrigin has to come after this. An empty list keeps
// the earlier viewports.
void CLube::SetViewports(Viewport** list, unsigned count)
{
    if (!list || count == 0)
        return;
    m_viewports.assign(list, list + count);
    m_viewportCount = count;
    m_screenOrigins.assign(count, xkV2{0.0f, 0.0f});
}

// The two fit modes exclude each other: switching one on switches the other off, while switching
// one off leaves the other as it was, so both can be off.
void CLube::SetFitToHeight(bool fit)
{
    m_fitToHeight = fit;
    if (fit)
        m_fitToWidth = false;
}

void CLube::SetFitToWidth(bool fit)
{
    m_fitToWidth = fit;
    if (fit)
        m_fitToHeight = false;
}

void CLube::SetLanguageName(const char* language)
{
    if (!language)
        return;
    m_settings->language = language;
    if (m_soundStore)
        m_soundStore->SetFolder(1, language);
}

const char* CLube::GetLanguageName()
{
    return m_settings->language.c_str();
}

void CLube::SetPlatformName(const char* platform)
{
    if (platform)
        m_settings->platform = platform;
}

const char* CLube::GetPlatformName()
{
    return m_settings->platform.c_str();
}

void CLube::SetMainPlayerIndex(int index)
{
    if (m_input)
        m_input->m_mainPlayer = index;
}

void CLube::SetActiveController(int controller)
{
    if (m_input)
        m_input->m_activeController = controller;
}

void CLube::ClearControllers()
{
    if (m_input)
        m_input->m_controllers.clear();
}

void CLube::AddController(int controller)
{
    if (m_input)
        m_input->m_controllers.push_back(controller);
}

// The main player lives in the input object, which exists from Initialise to Shutdown. Outside
// that time the answer is -1 and the setters above are ignored.
int CLube::GetMainPlayerIndex()
{
    return m_input ? m_input->m_mainPlayer : -1;
}

CLubeMenuStack* CLube::CurrentStack() const
{
    if (m_dialogStack && m_dialogStack->HoldsMenus() && m_dialogStack->m_active)
        return m_dialogStack.get();
    return m_focusStack;
}

// Tells whether the current stack is active and has menus, whatever those menus ask for.
// HoldsAllInput is the stricter question, as it also asks the stack itself.
bool CLube::IsCapturing()
{
    const CLubeMenuStack* stack = CurrentStack();
    return stack && stack->HoldsMenus() && stack->m_active;
}

bool CLube::HasFocusMenu()
{
    const CLubeMenuStack* stack = CurrentStack();
    return stack && stack->GetActiveFocus();
}

bool CLube::HoldsAllInput() const
{
    const CLubeMenuStack* stack = CurrentStack();
    return stack && stack->m_active && stack->IsCapturing();
}

bool CLube::IsDialogActive()
{
    return m_dialogStack && m_dialogStack->HoldsMenus() && m_dialogStack->m_active;
}

// Compares without regard to case, so PAGE finds page. Nameless menus are skipped, and of two
// menus with one name the one created first wins.
CLubeMenu* CLube::FindLubeMenu(const char* name) const
{
    if (!name)
        return nullptr;
    for (CLubeMenu* menu : m_menus) {
        if (menu->GetName() && strcasecmp(menu->GetName(), name) == 0)
            return menu;
    }
    return nullptr;
}

IMenu* CLube::FindMenu(const char* name)
{
    return FindLubeMenu(name);
}

// The result is the menu that has the focus afterwards, not necessarily the named one. An unknown
// name pushes nothing and still returns the current focus, so a non-null result does not prove
// that the name was found.
IMenu* CLube::PushMenu(const char* name)
{
    CLubeMenu* menu = FindLubeMenu(name);
    if (menu && m_focusStack)
        m_focusStack->Push(menu);
    return m_focusStack && m_focusStack->m_active ? m_focusStack->GetActiveFocus() : nullptr;
}

bool CLube::OpenDialog(const char* name)
{
    CLubeMenu* menu = FindLubeMenu(name);
    if (!menu) {
        if (m_menuHost)
            m_menuHost->GetStack().Clear();
        return false;
    }
    // The handler runs before the push, so the menu can prepare itself while it is not yet on the
    // dialog stack through this call.
    menu->Call(kMenuOnDialog);
    m_dialogStack->Push(menu);
    return true;
}

// Sets the stacks active, empties them with PopAll and stops the sounds; ReactivateDialogStack
// does the first two for the dialog stack alone. Both use that stack without a test, so they
// belong before Shutdown.
void CLube::ReactivateStacks()
{
    m_dialogStack->m_active = true;
    m_dialogStack->PopAll();
    for (auto& stack : m_screenStacks) {
        stack->m_active = true;
        stack->PopAll();
    }
    if (m_soundStore)
        m_soundStore->StopAll();
}

void CLube::ReactivateDialogStack()
{
    m_dialogStack->m_active = true;
    m_dialogStack->PopAll();
}

void CLube::Refresh()
{
    if (m_input)
        m_input->RequestRefresh();
    m_dialogStack->MarkRefresh();
    for (auto& stack : m_screenStacks)
        stack->MarkRefresh();
}

IStack* CLube::GetLuaState()
{
    return m_menuHost ? &m_menuHost->GetStack() : nullptr;
}

void CLube::CallTableFunction(const char* table, const char* function)
{
    if (!m_menuHost)
        return;
    // The stream starts above whatever the host's stack holds now and cuts it back on leaving, so
    // results of the call are dropped and an outer caller's values survive.
    LubeCallStream stream(*m_menuHost);
    stream.CallTableFunction(table, function);
}

void CLube::CallGlobalFunction(const char* function)
{
    if (!m_menuHost || !function)
        return;
    LubeCallStream stream(*m_menuHost);
    stream.CallGlobalFunction(function);
}

IProperties* CLube::GetProperties()
{
    return &m_properties;
}

IProperty* CLube::GetPropertyAlias(const char* name)
{
    return m_properties.Get(name);
}

void CLube::RemoveProperty(const char* name)
{
    m_properties.Remove(name);
}

// Creates the entry if it is missing, so a mistyped name adds a property. GetPropertyAlias uses
// the plain lookup instead.
IProperty* CLube::GetProperty(const char* name)
{
    return m_properties.GetOrCreate(name);
}

void CLube::SetOwnerThread(int thread)
{
    // 0 leaves the hosts to any thread; any other value gives them to the calling thread.
    GiveToThread(thread == 0 ? std::thread::id{} : std::this_thread::get_id());
}

void CLube::GiveToThread(std::thread::id owner)
{
    // The menu host shares the root host's state, and with it the owner.
    if (m_rootHost)
        m_rootHost->SetOwnerThread(owner);
}

// Answers whether some thread owns the scripts, not which one: after SetOwnerThread(7) this
// returns 1, and after SetOwnerThread(0) it returns 0.
int CLube::GetOwnerThread()
{
    return m_rootHost && m_rootHost->GetOwnerThread() != std::thread::id{} ? 1 : 0;
}

void CLube::SetControllerType(int type)
{
    SetControllerType(type, true);
}

// A forced call, which the one-argument form makes, also ends automatic switching. After a forced
// 1, an unforced 2 is ignored, while before it the same call would have switched.
void CLube::SetControllerType(int type, bool force)
{
    if (!force && !m_automaticSwitch)
        return;
    // This comes before the comparison below, so forcing the type already in use still ends
    // automatic switching.
    if (force)
        m_automaticSwitch = false;
    if (type == m_controllerType)
        return;
    m_controllerType = type;
    // Without a mouse no pointer rests on a menu, so the flag is cleared or a stack would go on
    // acting as if one did.
    if (type != kControllerTypeMouse) {
        for (auto& stack : m_screenStacks)
            stack->m_pointerOver = false;
    }
    Refresh();
}

CLubeMenuStack* CLube::GetScreenStack(unsigned index) const
{
    return index < m_screenStacks.size() ? m_screenStacks[index].get() : nullptr;
}

// The old stack gives up its flag and focus before the new one takes them, so two stacks are not
// marked at once. Passing the current stack changes nothing, and null leaves the system without a
// focus stack.
void CLube::SetFocusStack(CLubeMenuStack* stack)
{
    if (stack == m_focusStack)
        return;
    if (m_focusStack) {
        m_focusStack->m_isFocusStack = false;
        if (CLubeMenu* focus = m_focusStack->GetActiveFocus())
            focus->LoseFocus();
    }
    m_focusStack = stack;
    if (!stack)
        return;
    stack->m_isFocusStack = true;
    if (CLubeMenu* focus = stack->GetActiveFocus()) {
        focus->m_selectionShown = true;
        focus->ShowSelection();
    }
}

// The root owns the new menu through m_menus and deletes it in DeleteAllMenus. The menu host is
// used without a test, so this is for the time between Initialise and Shutdown. The menu joins the
// list after its constructor returns, and the layout is marked stale because of the new menu.
CLubeMenu* CLube::CreateMenu(lua_State* L, const char* scriptName, int description)
{
    auto* menu = new CLubeMenu(L, description, *m_menuHost, scriptName);
    m_menus.push_back(menu);
    m_layoutValid = false;
    return menu;
}

void CLube::DestroyMenu(const char* name)
{
    // The menu is marked and not deleted here, so a handler of that same menu can ask for it.
    // Until it leaves m_menus, FindLubeMenu still finds it.
    if (CLubeMenu* menu = FindLubeMenu(name))
        menu->m_markedForDeletion = true;
}

bool CLube::SetScreenOrigin(int screen, float x, float y)
{
    // Screens exist as far as SetViewports made them: with one viewport, 0 is accepted while 1 and
    // -1 return false and change nothing.
    if (screen < 0 || screen >= static_cast<int>(m_screenOrigins.size()))
        return false;
    m_screenOrigins[screen] = {x, y};
    return true;
}

bool CLube::GetScreenOrigin(int screen, float* x, float* y) const
{
    // Both outputs are written even for an unknown screen, which gives 0, 0 and false, so the two
    // pointers must not be null.
    const bool known = screen >= 0 && screen < static_cast<int>(m_screenOrigins.size());
    *x = known ? m_screenOrigins[screen].x : 0.0f;
    *y = known ? m_screenOrigins[screen].y : 0.0f;
    return known;
}

}  // namespace XK
