// The menu system's input object: ILubeInput, implemented by CLubeInput (script type
// "XK_LubeInput", the global `input`).
//
// Control questions go to the control wrapper for the chosen controller numbers; pointer buttons
// and the wheel are a per-frame snapshot of the mouse key states with the previous frame's
// buttons. The object owns the pointer item: a menu item driven by an item script that follows
// the mouse on the menu screen; while a pointer item has been made, the window shows a blank 1x1
// cursor in place of the system's pointer (one for the process, destroyed with any input object).
// Runs on the thread that runs its menu system's scripts.
#pragma once

#include "engine/maths/types.h"
#include "engine/script/lua_class.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace XK {

class CLua;
class CLubeMenuItem;

class ILubeInput {
public:
    virtual bool IsLeftClick() = 0;
    virtual bool IsLeftRelease() = 0;
    virtual bool IsLeftDown() = 0;
    virtual bool IsLeftUp() = 0;
    virtual bool IsRightClick() = 0;
    virtual bool IsRightRelease() = 0;
    virtual bool IsRightDown() = 0;
    virtual bool IsRightUp() = 0;
    virtual bool IsMiddleUp() = 0;
    virtual bool IsMiddleDown() = 0;
    virtual bool IsMiddleRelease() = 0;
    virtual bool IsMiddleClick() = 0;
    virtual bool IsWheelUp() = 0;
    virtual bool IsWheelDown() = 0;
    virtual bool GetPointerState() = 0;
    virtual bool IsControlTriggered(int control) = 0;
    virtual bool IsControlPressed(int control) = 0;
    virtual bool IsControlRepeating(int control) = 0;
    virtual float GetValueStub(int control) = 0;

    std::int32_t m_mainPlayer = -1;
    std::int32_t m_activeController = -3;  // -3: the listed controllers
    std::vector<std::int32_t> m_controllers;
    bool m_useListedControllers = false;

protected:
    ~ILubeInput() = default;
};

// Controller number -3: ask the listed controllers.
inline constexpr std::int32_t kLubeListedControllers = -3;

class CLubeInput final : public CLuaClass<CLubeInput>, public ILubeInput {
public:
    static const char* const kLuaTypeName;
    static const LuaMethodRow<CLubeInput> kLuaMethods[];

    CLubeInput();
    ~CLubeInput() override;
    CLubeInput(const CLubeInput&) = delete;
    CLubeInput& operator=(const CLubeInput&) = delete;

    bool IsLeftClick() override { return m_leftDown && !m_leftWasDown; }
    bool IsLeftRelease() override { return m_leftWasDown && !m_leftDown; }
    bool IsLeftDown() override { return m_leftDown; }
    bool IsLeftUp() override { return !m_leftDown; }
    bool IsRightClick() override { return m_rightDown && !m_rightWasDown; }
    bool IsRightRelease() override { return m_rightWasDown && !m_rightDown; }
    bool IsRightDown() override { return m_rightDown; }
    bool IsRightUp() override { return !m_rightDown; }
    bool IsMiddleUp() override { return !m_middleDown; }
    bool IsMiddleDown() override { return m_middleDown; }
    bool IsMiddleRelease() override { return m_middleWasDown && !m_middleDown; }
    bool IsMiddleClick() override { return m_middleDown && !m_middleWasDown; }
    bool IsWheelUp() override { return m_wheelUp; }
    bool IsWheelDown() override { return m_wheelDown; }
    bool GetPointerState() override { return m_pointerMoved; }
    bool IsControlTriggered(int control) override;
    bool IsControlPressed(int control) override;
    bool IsControlRepeating(int control) override;
    float GetValueStub(int) override { return 0.0f; }

    // Replaces the pointer item with a new one of the item script and runs its initialise.
    CLubeMenuItem* CreatePointer(CLua& host, const char* scriptName);
    void DeletePointer();
    CLubeMenuItem* GetPointer() const { return m_pointer.get(); }
    // The per-frame pointer step: buttons, wheel, and the pointer item following the mouse
    // mapped through the inverse of the screen transform.
    void UpdatePointer(const xkM23& screenTransform);
    bool AnyPointerEvent();
    void NoteClick();
    bool IsPressHeld() const { return m_pressHeld; }
    void SetPressHeld(bool held) { m_pressHeld = held; }
    void RequestRefresh() { m_refreshRequested = true; }

    // Script methods.
    int ScriptControlTriggered(IStack& stream);
    int ScriptControlValue(IStack& stream);
    int ScriptControlPressed(IStack& stream);
    int ScriptControlRepeating(IStack& stream);
    int ScriptUseActiveControllers(IStack& stream);
    int ScriptGetPointerCoords(IStack& stream);
    template <bool (ILubeInput::*Test)()>
    int ScriptTest(IStack& stream)
    {
        stream.PushBool((this->*Test)());
        return 1;
    }

private:
    using ControlTest = bool (*)(int control, int controller);
    bool Ask(ControlTest test, int control, bool useList) const;
    int ScriptAsk(IStack& stream, ControlTest test);

    std::unique_ptr<CLubeMenuItem> m_pointer;
    bool m_leftDown = false;
    bool m_leftWasDown = false;
    bool m_rightDown = false;
    bool m_rightWasDown = false;
    bool m_pointerMoved = false;
    bool m_pressHeld = false;
    bool m_wheelUp = false;
    bool m_wheelDown = false;
    bool m_middleWasDown = false;
    bool m_middleDown = false;
    bool m_refreshRequested = false;
};

// Pushes the input object (nil for null) and marks it handed to scripts.
void xk_LubeInput_Push(IStack& stream, ILubeInput* input);
bool xk_LubeInput_AnyPointerEvent(ILubeInput& input);
bool xk_LubeInput_IsPressHeld(ILubeInput& input);

}  // namespace XK
