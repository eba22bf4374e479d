// CLubeMIPLineEdit: the text-entry part ("create_line_edit", script type "XK_LubeMIPLineEdit").
//
// A text part that also keeps an 8-bit input buffer filled from the keyboard's character events.
// The script polls it: each capture_key_press takes at most one key event, edits the buffer and
// answers the buffer's text; what the part shows is whatever the script last gave set_text. The
// input length is also the caret, the place where the next character goes: it stays within
// 0..511, so the buffer always ends with a zero byte, and a character typed at the last place is
// dropped. Main thread of its menu system (the key event queue is the main thread's).
#pragma once

#include "engine/menu/menu_item_part.h"
#include "engine/menu/parts/text_block.h"
#include "engine/script/lua_class.h"

#include <cstdint>

namespace XK {

inline constexpr std::int32_t kLineEditBufferSize = 512;
inline constexpr std::int32_t kLineEditMaxLength = kLineEditBufferSize - 1;

class CLubeMIPLineEdit final : public CLuaClass<CLubeMIPLineEdit>, public CLubeMenuItemPart {
public:
    static const char* const kLuaTypeName;
    static const LuaMethodRow<CLubeMIPLineEdit>* const kLuaMethods;

    void Update() override {}
    void Render(const xkM23& world, std::uint32_t alpha) override { m_text.Render(world, alpha); }
    void GetTypeInfo(PartTypeInfo& info) override { info.typeName = "line edit"; }
    void PushScriptObject(IStack& stream) override { PushObject(stream, this); }

    // Takes the oldest key event, if any: Enter and Escape are dropped, Backspace removes the
    // last character, a key without a character stays queued, any other character is typed.
    void CaptureKeyPress();
    // Removes the character before the caret; with none, hides the displayed text.
    void DeleteChar();
    // Moves the caret by n places, within 0..511.
    void MoveCaret(std::int32_t n);
    const char* GetInput() const { return m_inputBuffer; }
    std::int32_t GetInputLength() const { return m_inputLength; }
    LubeTextBlock& Text() { return m_text; }

    template <int (LubeTextBlock::*Method)(IStack&)>
    int OnText(IStack& stream)
    {
        return (m_text.*Method)(stream);
    }
    int ScriptCaptureKeyPress(IStack& stream);
    int ScriptResetMessage(IStack& stream);
    int ScriptDeleteChar(IStack& stream);
    int ScriptSetCaretPos(IStack& stream);

private:
    void Type(char character);

    LubeTextBlock m_text{*this};
    char m_inputBuffer[kLineEditBufferSize] = {};
    std::int32_t m_inputLength = 0;
};

// The part factory of the line edit kind.
CLubeMenuItemPart* xk_Lube_CreateLineEdit(CLubeMenuItem& item);

}  // namespace XK
