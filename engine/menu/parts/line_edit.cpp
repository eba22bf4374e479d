/*
 * Turns queued key events into edits of one zero-terminated buffer, which the script methods hand
 * back as a string. Typing and deleting both work at the caret and write a zero byte right after
 * it, so an edit made after moving the caret back cuts off the text that followed.
 */
#include "engine/menu/parts/line_edit.h"

#include "engine/input/key_events.h"
#include "engine/script/stack.h"

#include <algorithm>
#include <cstring>

namespace XK {

namespace {

constexpr std::uint8_t kCharBackspace = 8;
constexpr std::uint8_t kCharEnter = 13;
constexpr std::uint8_t kCharEscape = 27;

}  // namespace

CLubeMenuItemPart* xk_Lube_CreateLineEdit(CLubeMenuItem&)
{
    return new CLubeMIPLineEdit;
}

void CLubeMIPLineEdit::CaptureKeyPress()
{
    if (xk_KeyQueue_IsEmpty())
        return;
    const std::uint8_t character = xk_KeyQueue_PeekChar();
    if (character == 0)
        return;
    if (character == kCharBackspace)
        DeleteChar();
    else if (character != kCharEnter && character != kCharEscape)
        Type(static_cast<char>(character));
    // Popped only after its character was handled; the return for character 0 above leaves that
    // event at the head of the queue.
    xk_KeyQueue_Pop();
}

void CLubeMIPLineEdit::Type(char character)
{
    if (m_inputLength >= kLineEditMaxLength)
        return;
    m_inputBuffer[m_inputLength] = character;
    m_inputBuffer[m_inputLength + 1] = 0;
    ++m_inputLength;
}

void CLubeMIPLineEdit::DeleteChar()
{
    if (m_inputLength <= 0) {
        m_text.HideText();
        return;
    }
    m_inputBuffer[--m_inputLength] = 0;
}

void CLubeMIPLineEdit::MoveCaret(std::int32_t n)
{
    // Added in 64 bits so that a huge n cannot overflow: 500 + 2147483647 clamps to 511.
    m_inputLength = std::int32_t(std::clamp<std::int64_t>(std::int64_t(m_inputLength) + n, 0, kLineEditMaxLength));
}

int CLubeMIPLineEdit::ScriptCaptureKeyPress(IStack& stream)
{
    CaptureKeyPress();
    stream.PushCString(m_inputBuffer);
    return 1;
}

int CLubeMIPLineEdit::ScriptResetMessage(IStack&)
{
    std::memset(m_inputBuffer, 0, sizeof m_inputBuffer);
    m_inputLength = 0;
    return 0;
}

int CLubeMIPLineEdit::ScriptDeleteChar(IStack& stream)
{
    DeleteChar();
    stream.PushCString(m_inputBuffer);
    return 1;
}

int CLubeMIPLineEdit::ScriptSetCaretPos(IStack& stream)
{
    // An offset from the caret, not a position: 3 with the caret at 5 gives 8.
    std::int32_t n = 0;
    stream.PopS32(n);
    MoveCaret(n);
    return 0;
}

}  // namespace XK
