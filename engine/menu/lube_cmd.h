// CLubeCmd: the `ui` script object (script type "XK_LuaBaseUI") through which menu scripts reach
// their menu system: menus and stacks, the canvas on the screens, clocks, fonts, the pointer,
// localised text and platform queries. Stack and screen numbers are 1-based in scripts.
#pragma once

#include "engine/script/lua_class.h"

namespace XK {

// A forward declaration is enough, since this header only keeps a pointer and takes a reference;
// the method bodies include the full type.
class CLube;

// Apart from the menu system pointer the object has no state. Each method pops its arguments from
// the stream in script order, pushes its results and returns how many it pushed, so a changed push
// needs a changed return value.
class CLubeCmd final : public CLuaClass<CLubeCmd> {
public:
    static const char* const kLuaTypeName;
    // Declared without a size because the end is marked by a null row. A new script method needs
    // both a declaration below and a row in this table.
    static const LuaMethodRow<CLubeCmd> kLuaMethods[];

    // Taking a reference means m_lube starts out non-null, which is why the methods use it
    // unchecked.
    explicit CLubeCmd(CLube& lube) : m_lube(&lube) {}

    int ScriptCreateMenu(IStack& stream);
    int ScriptDestroyMenu(IStack& stream);
    int ScriptPush(IStack& stream);
    int ScriptPop(IStack& stream);
    int ScriptPopFocus(IStack& stream);
    int ScriptPushFocus(IStack& stream);
    int ScriptPopMenu(IStack& stream);
    int ScriptPushMenu(IStack& stream);
    int ScriptPopAll(IStack& stream);
    int ScriptPrePop(IStack& stream);
    int ScriptEnableFocusWhilePopping(IStack& stream);
    int ScriptBringMenuToTop(IStack& stream);
    int ScriptSendMenuToBottom(IStack& stream);
    int ScriptGetFocusMenu(IStack& stream);
    int ScriptGetScreenCentreX(IStack& stream);
    int ScriptGetScreenCentreY(IStack& stream);
    int ScriptGetScreenWidth(IStack& stream);
    int ScriptGetScreenHeight(IStack& stream);
    int ScriptGetRealScreenWidth(IStack& stream);
    int ScriptGetRealScreenHeight(IStack& stream);
    int ScriptGetIsFullscreen(IStack& stream);
    int ScriptSetScreenOrigin(IStack& stream);
    // Unlike the other queries, this one returns two values.
    int ScriptGetScreenOrigin(IStack& stream);
    int ScriptRefresh(IStack& stream);
    int ScriptRefreshInput(IStack& stream);
    int ScriptPurge(IStack& stream);
    int ScriptReset(IStack& stream);
    int ScriptGetTime(IStack& stream);
    int ScriptGetFrameTime(IStack& stream);
    int ScriptGetFrameTimeMs(IStack& stream);
    int ScriptAddFont(IStack& stream);
    int ScriptCreatePointer(IStack& stream);
    int ScriptSetPointerScreen(IStack& stream);
    int ScriptGetPointer(IStack& stream);
    int ScriptSetPointer(IStack& stream);
    int ScriptHidePointer(IStack& stream);
    int ScriptShowPointer(IStack& stream);
    int ScriptSetPrimaryScreen(IStack& stream);
    int ScriptGetStack(IStack& stream);
    int ScriptGetDialogStack(IStack& stream);
    int ScriptSetFocusStack(IStack& stream);
    int ScriptGetFocusStack(IStack& stream);
    int ScriptSd(IStack& stream);
    int ScriptDump(IStack& stream);
    int ScriptShowGuide(IStack& stream);
    int ScriptHideGuide(IStack& stream);
    // Gives a fixed yes or no. The answer is a template argument so that each value has its own
    // member function, whose address fits a table row like any other method.
    template <bool Answer>
    int ScriptAnswer(IStack& stream)
    {
        stream.PushBool(Answer);
        return 1;
    }
    int ScriptPlatformString(IStack& stream);
    int ScriptVirtualPlatformString(IStack& stream);
    int ScriptGetControllerType(IStack& stream);
    int ScriptRootLoad(IStack& stream);
    int ScriptGetLocalisedString(IStack& stream);
    int ScriptReplaceControlsInString(IStack& stream);
    int ScriptRandom(IStack& stream);
    int ScriptPixEventBegin(IStack& stream);
    int ScriptPixEventEnd(IStack& stream);
    int ScriptRefreshImage(IStack& stream);
    int ScriptTest(IStack& stream);

private:
    // Not owned: nothing here deletes it, so the menu system must outlive this object.
    CLube* m_lube;
};

}  // namespace XK
