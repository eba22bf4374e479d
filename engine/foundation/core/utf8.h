#pragma once
// UTF-8 decoding shared by the text and file layers. A pure function; any thread.

#include <cstdint>

// Decodes one sequence at *cursor and advances the cursor past it. A byte below 0x80 is itself;
// a stray continuation byte (10xxxxxx) gives 0 and advances by one; 110xxxxx takes one continuation
// byte, 1110xxxx two, any other lead three. A byte that should continue the sequence but does not
// gives 0 with the cursor just past it. Overlong forms are not rejected.
// Reads stop at `end` (null: at a zero byte, which is never consumed as a continuation): a sequence
// cut short gives 0 with the cursor at the end.
uint32_t xk_Utf8_Decode(const uint8_t** cursor, const uint8_t* end = nullptr);
