// The script methods of "XK_LuaBaseUI".
#include "engine/menu/lube_cmd.h"
#include "engine/menu/script_numbers.h"

#include "engine/foundation/random/random.h"
#include "engine/foundation/time/clock.h"
#include "engine/images/image.h"
#include "engine/menu/lube.h"
#include "engine/menu/lube_fonts.h"
#include "engine/menu/lube_input.h"
#include "engine/menu/lube_script_registry.h"
#include "engine/menu/lube_settings.h"
#include "engine/menu/menu.h"
#include "engine/menu/menu_stack.h"
#include "engine/render/display.h"
#include "engine/render/draw2d/draw_state.h"
#include "engine/render/viewport.h"
#include "engine/script/lua_host.h"

#include <cctype>
#include <string>

namespace XK {

const char* const CLubeCmd::kLuaTypeName = "XK_LuaBaseUI";

namespace {

using Cmd = CLubeCmd;

// Callers use this to pop an integer argument inside an expression. Zero is the answer whenever
// the stream leaves the variable untouched.
std::int32_t PopS32(IStack& stream)
{
    std::int32_t value = 0;
    stream.PopS32(value);
    return value;
}

// Shared tail of the methods that answer with a menu. It returns 1 because one value is pushed
// even when the menu is null, so scripts get a result in that case too.
int PushMenu(IStack& stream, CLubeMenu* menu)
{
    CLuaClass<CLubeMenu>::PushObject(stream, menu);
    return 1;
}

}  // namespace

// Binds script names to methods, and the null row ends the list, so new rows go above it. Some
// names cross over: "pop" reaches the stack's PopMenu while "pop_menu" reaches PopTop, and "purge"
// reaches PurgeAll while "reset" reaches Purge. Check the target here before changing what a
// script name does.
const LuaMethodRow<CLubeCmd> CLubeCmd::kLuaMethods[] = {
    {"create_menu", &Cmd::ScriptCreateMenu},
    {"destroy_menu", &Cmd::ScriptDestroyMenu},
    {"push", &Cmd::ScriptPush},
    {"pop", &Cmd::ScriptPop},
    {"pop_focus", &Cmd::ScriptPopFocus},
    {"push_focus", &Cmd::ScriptPushFocus},
    {"pop_menu", &Cmd::ScriptPopMenu},
    {"push_menu", &Cmd::ScriptPushMenu},
    {"pop_all", &Cmd::ScriptPopAll},
    {"pre_pop", &Cmd::ScriptPrePop},
    {"enable_focus_while_popping", &Cmd::ScriptEnableFocusWhilePopping},
    {"bring_menu_to_top", &Cmd::ScriptBringMenuToTop},
    {"send_menu_to_bottom", &Cmd::ScriptSendMenuToBottom},
    {"get_focus_menu", &Cmd::ScriptGetFocusMenu},
    {"get_screen_centre_x", &Cmd::ScriptGetScreenCentreX},
    {"get_screen_centre_y", &Cmd::ScriptGetScreenCentreY},
    {"get_screen_width", &Cmd::ScriptGetScreenWidth},
    {"get_screen_height", &Cmd::ScriptGetScreenHeight},
    {"get_real_screen_width", &Cmd::ScriptGetRealScreenWidth},
    {"get_real_screen_height", &Cmd::ScriptGetRealScreenHeight},
    {"get_is_fullscreen", &Cmd::ScriptGetIsFullscreen},
    {"set_screen_origin", &Cmd::ScriptSetScreenOrigin},
    {"get_screen_origin", &Cmd::ScriptGetScreenOrigin},
    {"refresh", &Cmd::ScriptRefresh},
    {"refresh_input", &Cmd::ScriptRefreshInput},
    {"purge", &Cmd::ScriptPurge},
    {"reset", &Cmd::ScriptReset},
    {"get_time", &Cmd::ScriptGetTime},
    {"get_frame_time", &Cmd::ScriptGetFrameTime},
    {"get_frame_time_MS", &Cmd::ScriptGetFrameTimeMs},
    {"add_font", &Cmd::ScriptAddFont},
    {"create_pointer", &Cmd::ScriptCreatePointer},
    {"set_pointer_screen", &Cmd::ScriptSetPointerScreen},
    {"get_pointer", &Cmd::ScriptGetPointer},
    {"set_pointer", &Cmd::ScriptSetPointer},
    {"hide_pointer", &Cmd::ScriptHidePointer},
    {"show_pointer", &Cmd::ScriptShowPointer},
    {"set_primary_screen", &Cmd::ScriptSetPrimaryScreen},
    {"get_stack", &Cmd::ScriptGetStack},
    {"get_dialog_stack", &Cmd::ScriptGetDialogStack},
    {"set_focus_stack", &Cmd::ScriptSetFocusStack},
    {"get_focus_stack", &Cmd::ScriptGetFocusStack},
    {"sd", &Cmd::ScriptSd},
    {"dump", &Cmd::ScriptDump},
    {"show_guide", &Cmd::ScriptShowGuide},
    {"hide_guide", &Cmd::ScriptHideGuide},
    {"is_X360_version", &Cmd::ScriptAnswer<false>},
    {"is_NDS_version", &Cmd::ScriptAnswer<false>},
    {"is_PS3_version", &Cmd::ScriptAnswer<false>},
    {"is_IPAD_version", &Cmd::ScriptAnswer<false>},
    {"is_debug", &Cmd::ScriptAnswer<false>},
    {"is_PC_version", &Cmd::ScriptAnswer<true>},
    {"platform_string", &Cmd::ScriptPlatformString},
    {"virtual_platform_string", &Cmd::ScriptVirtualPlatformString},
    {"get_controller_type", &Cmd::ScriptGetControllerType},
    {"root_load", &Cmd::ScriptRootLoad},
    {"get_localised_string", &Cmd::ScriptGetLocalisedString},
    {"replace_controls_in_string", &Cmd::ScriptReplaceControlsInString},
    {"random", &Cmd::ScriptRandom},
    {"pix_event_begin", &Cmd::ScriptPixEventBegin},
    {"pix_event_end", &Cmd::ScriptPixEventEnd},
    {"refresh_image", &Cmd::ScriptRefreshImage},
    {"test", &Cmd::ScriptTest},
    {"dummy", &Cmd::ScriptAnswer<true>},
    {nullptr, nullptr},
};

int CLubeCmd::ScriptCreateMenu(IStack& stream)
{
    // The Lua state and the absolute stack position are not used through IStack here, so the
    // stream has to be a CLuaStack.
    auto& lua = static_cast<CLuaStack&>(stream);
    const char* name = nullptr;
    stream.PopCString(name);
    // Copied because a pointer into a Lua string is only guaranteed while the string is on the
    // stack, and this one has been popped.
    const std::string scriptName = name;
    // With the name popped, an optional description table is now the first argument. It is handed
    // over as a Lua stack index; 0 is never a valid index, so it can stand for "no table".
    const int description = stream.Size() > 0 && stream.IsTable(1) ? lua.Bottom() : 0;
    CLubeMenu* menu = m_lube->CreateMenu(lua.GetLuaState(), scriptName.c_str(), description);
    // The description is addressed by its stack position, so the stack may be cleared only after
    // CreateMenu has returned. Clearing then leaves the menu as the sole value.
    stream.Clear();
    return PushMenu(stream, menu);
}

int CLubeCmd::ScriptDestroyMenu(IStack& stream)
{
    const char* name = nullptr;
    stream.PopCString(name);
    m_lube->DestroyMenu(name);
    return 0;
}

// The menu is popped before the stack is looked up, so the argument is consumed even when there is
// no current stack and nothing is pushed.
int CLubeCmd::ScriptPush(IStack& stream)
{
    CLubeMenu* menu = xk_Lube_PopObjectOf<CLubeMenu>(stream);
    if (CLubeMenuStack* stack = m_lube->CurrentStack())
        stack->Push(menu);
    return 0;
}

// With no current stack the script still receives one value, made from a null menu. ScriptPopMenu,
// ScriptPrePop and ScriptGetFocusMenu follow the same pattern.
int CLubeCmd::ScriptPop(IStack& stream)
{
    CLubeMenuStack* stack = m_lube->CurrentStack();
    return PushMenu(stream, stack ? stack->PopMenu() : nullptr);
}

int CLubeCmd::ScriptPopFocus(IStack&)
{
    if (CLubeMenuStack* stack = m_lube->CurrentStack())
        stack->PopFocus();
    return 0;
}

int CLubeCmd::ScriptPushFocus(IStack&)
{
    if (CLubeMenuStack* stack = m_lube->CurrentStack())
        stack->PushFocus();
    return 0;
}

// Differs from ScriptPop only in the stack operation: this one calls PopTop, the other PopMenu.
int CLubeCmd::ScriptPopMenu(IStack& stream)
{
    CLubeMenuStack* stack = m_lube->CurrentStack();
    return PushMenu(stream, stack ? stack->PopTop() : nullptr);
}

int CLubeCmd::ScriptPushMenu(IStack& stream)
{
    CLubeMenu* menu = xk_Lube_PopObjectOf<CLubeMenu>(stream);
    if (CLubeMenuStack* stack = m_lube->CurrentStack())
        stack->PushMenu(menu);
    return 0;
}

int CLubeCmd::ScriptPopAll(IStack&)
{
    if (CLubeMenuStack* stack = m_lube->CurrentStack())
        stack->PopAll();
    return 0;
}

int CLubeCmd::ScriptPrePop(IStack& stream)
{
    CLubeMenuStack* stack = m_lube->CurrentStack();
    return PushMenu(stream, stack ? stack->PrePop() : nullptr);
}

// Sets the flag on each screen stack, not just on the current one, so the setting does not depend
// on which stack has the focus at the time of the call.
int CLubeCmd::ScriptEnableFocusWhilePopping(IStack& stream)
{
    bool enable = false;
    stream.PopBool(enable);
    for (unsigned i = 0; i < m_lube->GetScreenStackCount(); ++i)
        m_lube->GetScreenStack(i)->m_focusWhilePopping = enable;
    return 0;
}

int CLubeCmd::ScriptBringMenuToTop(IStack& stream)
{
    CLubeMenu* menu = xk_Lube_PopObjectOf<CLubeMenu>(stream);
    if (CLubeMenuStack* stack = m_lube->CurrentStack())
        stack->BringToTop(menu);
    return 0;
}

int CLubeCmd::ScriptSendMenuToBottom(IStack& stream)
{
    CLubeMenu* menu = xk_Lube_PopObjectOf<CLubeMenu>(stream);
    if (CLubeMenuStack* stack = m_lube->CurrentStack())
        stack->SendToBottom(menu);
    return 0;
}

int CLubeCmd::ScriptGetFocusMenu(IStack& stream)
{
    CLubeMenuStack* stack = m_lube->CurrentStack();
    return PushMenu(stream, stack ? stack->GetActiveFocus() : nullptr);
}

// Half of the canvas width from the settings, in canvas units rather than pixels: a 1280 wide
// canvas gives 640 whatever the size of the viewport.
int CLubeCmd::ScriptGetScreenCentreX(IStack& stream)
{
    stream.PushScalar(m_lube->Settings().width * 0.5f);
    return 1;
}

int CLubeCmd::ScriptGetScreenCentreY(IStack& stream)
{
    stream.PushScalar(m_lube->Settings().height * 0.5f);
    return 1;
}

int CLubeCmd::ScriptGetScreenWidth(IStack& stream)
{
    stream.PushScalar(m_lube->Settings().width);
    return 1;
}

int CLubeCmd::ScriptGetScreenHeight(IStack& stream)
{
    stream.PushScalar(m_lube->Settings().height);
    return 1;
}

// Reads the viewport that is set for 2D drawing at the moment of the call. CLube::Render changes
// that viewport from screen to screen, so a script run while drawing can see a different answer
// from one run in an update. Without a viewport the canvas width is used, with its fraction cut
// off.
int CLubeCmd::ScriptGetRealScreenWidth(IStack& stream)
{
    const Viewport* viewport = xk_Draw2D_GetViewport();
    stream.PushS32(viewport ? viewport->width : static_cast<std::int32_t>(m_lube->Settings().width));
    return 1;
}

int CLubeCmd::ScriptGetRealScreenHeight(IStack& stream)
{
    const Viewport* viewport = xk_Draw2D_GetViewport();
    stream.PushS32(viewport ? viewport->height : static_cast<std::int32_t>(m_lube->Settings().height));
    return 1;
}

int CLubeCmd::ScriptGetIsFullscreen(IStack& stream)
{
    stream.PushBool(xk_Display().windowed == 0);
    return 1;
}

// Arguments come in the order screen, x, y. The origin is in canvas units: GetScreenTransform
// multiplies it by the canvas scale before adding the centring margin.
int CLubeCmd::ScriptSetScreenOrigin(IStack& stream)
{
    const std::int32_t screen = PopS32(stream);
    float x = 0.0f;
    float y = 0.0f;
    stream.PopScalar(x).PopScalar(y);
    m_lube->SetScreenOrigin(xk_Lube_ScriptIndex(screen), x, y);
    return 0;
}

// Returns two values, x first. Both start at 0, so a lookup that writes nothing gives the script
// the origin 0, 0.
int CLubeCmd::ScriptGetScreenOrigin(IStack& stream)
{
    float x = 0.0f;
    float y = 0.0f;
    m_lube->GetScreenOrigin(xk_Lube_ScriptIndex(PopS32(stream)), &x, &y);
    stream.PushScalar(x).PushScalar(y);
    return 2;
}

int CLubeCmd::ScriptRefresh(IStack&)
{
    m_lube->Refresh();
    return 0;
}

int CLubeCmd::ScriptRefreshInput(IStack& stream)
{
    // The dump comes before the error so that the arguments are on record when the error is
    // reported.
    stream.Dump();
    stream.Error("refresh_input method deprecated");
    return 0;
}

// Calls PurgeAll; the plain Purge belongs to ScriptReset. Keep the two apart when editing, as the
// script names do not show it.
int CLubeCmd::ScriptPurge(IStack&)
{
    m_lube->PurgeAll();
    return 0;
}

int CLubeCmd::ScriptReset(IStack&)
{
    m_lube->Purge();
    return 0;
}

// Reads the game clock, whereas the two frame-time methods read the raw frame clock. Scripts
// should not expect summed frame times to match differences of this value.
int CLubeCmd::ScriptGetTime(IStack& stream)
{
    stream.PushScalar(xk_Time_GameSeconds());
    return 1;
}

int CLubeCmd::ScriptGetFrameTime(IStack& stream)
{
    stream.PushScalar(xk_Time_RawFrameSeconds());
    return 1;
}

int CLubeCmd::ScriptGetFrameTimeMs(IStack& stream)
{
    stream.PushScalar(static_cast<float>(xk_Time_RawFrameMs()));
    return 1;
}

// Scales left out by the script stay at 1. Null names are turned away by xk_Lube_AddFont itself,
// and the script gets no result, so a font that fails to register shows up only when it is looked
// up.
int CLubeCmd::ScriptAddFont(IStack& stream)
{
    const char* name = nullptr;
    const char* file = nullptr;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    stream.PopCString(name).PopCString(file).PopScalar(scaleX).PopScalar(scaleY);
    xk_Lube_AddFont(name, file, scaleX, scaleY);
    return 0;
}

int CLubeCmd::ScriptCreatePointer(IStack& stream)
{
    const char* script = nullptr;
    stream.PopCString(script);
    const std::string name = script;
    // Building the pointer needs both the input object and the menu script host; when either is
    // absent the call does nothing.
    if (m_lube->GetInput() && m_lube->GetMenuHost())
        m_lube->GetInput()->CreatePointer(*m_lube->GetMenuHost(), name.c_str());
    return 0;
}

// Moves the pointer and the primary screen together. CLube::HandleInput gives a dialog pointer
// input only when the primary screen equals the pointer screen, so splitting the two would leave
// dialogs without the mouse. ScriptSetPrimaryScreen changes the primary screen alone.
int CLubeCmd::ScriptSetPointerScreen(IStack& stream)
{
    const std::int32_t screen = xk_Lube_ScriptIndex(PopS32(stream));
    m_lube->SetPointerScreen(screen);
    m_lube->SetPrimaryScreen(screen);
    return 0;
}

// A missing input object is treated like a missing pointer: null is pushed and the result count
// stays 1.
int CLubeCmd::ScriptGetPointer(IStack& stream)
{
    CLuaClass<CLubeMenuItem>::PushObject(stream, m_lube->GetInput() ? m_lube->GetInput()->GetPointer() : nullptr);
    return 1;
}

int CLubeCmd::ScriptSetPointer(IStack& stream)
{
    xk_Lube_PopObject(stream);
    return 0;
}

// Clears the visible flag on the root part only. The pointer object stays in place, so get_pointer
// still finds it and ScriptShowPointer can bring it back.
int CLubeCmd::ScriptHidePointer(IStack&)
{
    if (CLubeMenuItem* pointer = m_lube->GetInput() ? m_lube->GetInput()->GetPointer() : nullptr)
        pointer->Root().m_visible = 0;
    return 0;
}

int CLubeCmd::ScriptShowPointer(IStack&)
{
    if (CLubeMenuItem* pointer = m_lube->GetInput() ? m_lube->GetInput()->GetPointer() : nullptr)
        pointer->Root().m_visible = 1;
    return 0;
}

int CLubeCmd::ScriptSetPrimaryScreen(IStack& stream)
{
    m_lube->SetPrimaryScreen(xk_Lube_ScriptIndex(PopS32(stream)));
    return 0;
}

int CLubeCmd::ScriptGetStack(IStack& stream)
{
    const std::int32_t screen = xk_Lube_ScriptIndex(PopS32(stream));
    // Negative indices are answered with null before the cast, since -1 as an unsigned number
    // would become 4294967295. The upper bound is left to GetScreenStack.
    CLuaClass<CLubeMenuStack>::PushObject(stream, screen >= 0 ? m_lube->GetScreenStack(static_cast<unsigned>(screen)) : nullptr);
    return 1;
}

int CLubeCmd::ScriptGetDialogStack(IStack& stream)
{
    CLuaClass<CLubeMenuStack>::PushObject(stream, m_lube->GetDialogStack());
    return 1;
}

int CLubeCmd::ScriptSetFocusStack(IStack& stream)
{
    m_lube->SetFocusStack(xk_Lube_PopObjectOf<CLubeMenuStack>(stream));
    return 0;
}

// Reports CurrentStack(), the stack that the push, pop and focus methods here act on.
int CLubeCmd::ScriptGetFocusStack(IStack& stream)
{
    CLuaClass<CLubeMenuStack>::PushObject(stream, m_lube->CurrentStack());
    return 1;
}

// Prints the current stack through PrintStack with its last argument false; ScriptDump makes the
// same call with true.
int CLubeCmd::ScriptSd(IStack& stream)
{
    if (CLubeMenuStack* stack = m_lube->CurrentStack())
        stack->PrintStack(static_cast<CLuaStack&>(stream).GetLuaState(), false);
    return 0;
}

int CLubeCmd::ScriptDump(IStack& stream)
{
    if (CLubeMenuStack* stack = m_lube->CurrentStack())
        stack->PrintStack(static_cast<CLuaStack&>(stream).GetLuaState(), true);
    return 0;
}

int CLubeCmd::ScriptShowGuide(IStack&)
{
    m_lube->SetGuideShown(true);
    return 0;
}

int CLubeCmd::ScriptHideGuide(IStack&)
{
    m_lube->SetGuideShown(false);
    return 0;
}

int CLubeCmd::ScriptPlatformString(IStack& stream)
{
    stream.PushCString("PC");
    return 1;
}

// Comes from the menu system and may differ from the fixed "PC" of ScriptPlatformString, so the
// two are not interchangeable.
int CLubeCmd::ScriptVirtualPlatformString(IStack& stream)
{
    stream.PushCString(m_lube->GetPlatformName());
    return 1;
}

// The names are plain strings that scripts compare against, so changing one breaks those scripts.
// The answer can change between frames, because CLube::HandleInput switches the type to mouse on
// pointer activity.
int CLubeCmd::ScriptGetControllerType(IStack& stream)
{
    switch (m_lube->GetControllerType()) {
    case kControllerTypeController:
        stream.PushCString("controller");
        break;
    case kControllerTypeKeyboard:
        stream.PushCString("keyboard");
        break;
    case kControllerTypeMouse:
        stream.PushCString("mouse");
        break;
    default:
        stream.PushCString("unknown");
        break;
    }
    return 1;
}

int CLubeCmd::ScriptRootLoad(IStack& stream)
{
    const char* name = nullptr;
    stream.PopCString(name);
    // The copy keeps the file name alive while the script runs, since the argument is already off
    // the Lua stack.
    const std::string file = name;
    if (m_lube->GetRootHost())
        m_lube->GetRootHost()->DoFile(file.c_str());
    return 0;
}

// Looks up a localised string by a tag that is either a plain string or an xkText. The tag is made
// upper case first, so "menu_ok" and "MENU_OK" find the same entry, and the stored keys have to be
// upper case. An empty tag gives an empty string without any lookup.
int CLubeCmd::ScriptGetLocalisedString(IStack& stream)
{
    // Plain strings are excluded here so that a value passing both type tests takes the plain
    // string branch, and the type is settled before anything is popped.
    const bool text = stream.Size() > 0 && stream.IsText(1) && !stream.IsString(1);
    if (stream.Size() > 0 && stream.IsString(1)) {
        const char* key = nullptr;
        stream.PopCString(key);
        std::string upper = key;
        // The cast to unsigned char is required: toupper is undefined for negative values, which
        // bytes above 127 become where char is signed.
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (upper.empty())
            stream.PushCString("");
        else
            stream.PushLocalisedTextByName(upper.c_str());
        return 1;
    }
    if (text) {
        xkText key;
        stream.PopText(key);
        for (char16_t& c : key) {
            // Only ASCII units are converted. Larger UTF-16 units can lie outside the range
            // toupper accepts, so they stay as they are.
            if (c < 128)
                c = static_cast<char16_t>(std::toupper(static_cast<int>(c)));
        }
        if (key.empty())
            stream.PushCString("");
        else
            stream.PushLocalisedText(key);
        return 1;
    }
    stream.Error("invalid tag passed to get_localised_string, expected xkText or XK::String");
    return 0;
}

int CLubeCmd::ScriptReplaceControlsInString(IStack& stream)
{
    xkText text;
    stream.PopText(text);
    if (stream.Size() > 0)
        PopS32(stream);
    stream.PushText(text);
    return 1;
}

// The number of arguments selects the form: none gives xk_Random_Unit, random(6) asks for an
// integer with the bounds 1 and 6, and random(3, 8) uses the bounds 3 and 8. More than two raise
// an error and return nothing.
int CLubeCmd::ScriptRandom(IStack& stream)
{
    switch (stream.Size()) {
    case 0:
        stream.PushScalar(xk_Random_Unit());
        return 1;
    case 1:
        stream.PushS32(xk_Random_Int(1, PopS32(stream)));
        return 1;
    case 2: {
        // The bounds are popped in separate statements because C++ does not fix the order in which
        // call arguments are evaluated; two pops inside the call could swap them.
        const std::int32_t a = PopS32(stream);
        const std::int32_t b = PopS32(stream);
        stream.PushS32(xk_Random_Int(a, b));
        return 1;
    }
    default:
        stream.Error("Invalid number of parameters");
        return 0;
    }
}

// Takes the name off the stack and does nothing else. Neither this nor ScriptPixEventEnd keeps
// state, so begin and end calls need not balance.
int CLubeCmd::ScriptPixEventBegin(IStack& stream)
{
    const char* name = nullptr;
    stream.PopCString(name);
    return 0;
}

int CLubeCmd::ScriptPixEventEnd(IStack&)
{
    return 0;
}

// Drops the image's source and stops there; no reload is started from this method.
int CLubeCmd::ScriptRefreshImage(IStack& stream)
{
    const char* name = nullptr;
    stream.PopCString(name);
    xk_Image_ForgetSource(xk_Image_FindByName(name));
    return 0;
}

// Times one item of the focused menu. The first argument is the item id; the optional second picks
// what is timed, 1 for the item's update callback and anything else for the full Update. A missing
// stack, menu or item gives nil.
int CLubeCmd::ScriptTest(IStack& stream)
{
    const std::int32_t id = PopS32(stream);
    const std::int32_t mode = stream.Size() > 0 ? PopS32(stream) : 0;
    CLubeMenuStack* stack = m_lube->CurrentStack();
    CLubeMenu* menu = stack ? stack->GetActiveFocus() : nullptr;
    CLubeMenuItem* item = menu ? menu->FindItemById(id) : nullptr;
    if (!item) {
        stream.PushNil();
        return 1;
    }
    const std::int32_t start = xk_Time_EngineMs();
    // The updates really run, so the item's state moves on by a million steps and the calling
    // thread is held until the loop ends.
    for (int i = 0; i < 1000000; ++i) {
        if (mode == 1)
            item->Call(kItemOnUpdate);
        else
            item->Update();
    }
    // The total in milliseconds over a million runs reads directly as nanoseconds per run: 250
    // means 250 ns each. The clock starts after the lookup, so finding the item is not counted.
    stream.PushScalar(static_cast<float>(xk_Time_EngineMs() - start));
    return 1;
}

}  // namespace XK
