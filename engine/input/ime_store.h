#pragma once
// The keyboard's input-method store: the input language's short name (also the current
// input-method text), the text the input method delivered, and the composition state. The
// window's input-method support (engine/foundation/system/ime.h) fills it; its
// xk_Ime_ClearText clears the delivered text. Main thread only.

#include <cstdint>

namespace XK {

inline constexpr int kImeBufferSize = 512;

// Starts the store (once) and listens to the window's input-method changes.
void xk_Ime_Initialise();
// Stops listening and frees the texts.
void xk_Ime_Shutdown();
// Copies the delivered text into the buffer and tells the change hook, when one is installed.
void xk_Ime_NotifyChange();
// The hook told of every change, with the text buffer; null removes it.
void xk_Ime_SetNotifyHook(void (*hook)(const char* text));
// The current text: the input language's short name in every state (null before start).
const char16_t* xk_Ime_GetCurrentText();

void xk_Ime_SetCompositionState(int state);
int xk_Ime_GetCompositionState();
bool xk_Ime_IsComposing();  // the state is 2
void xk_Ime_SetSubState(int state);
int xk_Ime_GetSubState();
// The delivered text in 8 bits (characters above 255 become '?'), at most 511 bytes.
const char* xk_Ime_GetText();
int xk_Ime_GetTextLength();

} // namespace XK
