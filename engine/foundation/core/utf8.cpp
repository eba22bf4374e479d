/*
 * Turns one UTF-8 sequence into its code point, taking the payload bits of the lead byte, then
 * shifting in six bits per continuation byte and moving the caller's cursor on every return.
 */
#include "engine/foundation/core/utf8.h"

uint32_t xk_Utf8_Decode(const uint8_t** cursor, const uint8_t* end)
{
    const uint8_t* at = *cursor;
    const uint8_t lead = *at++;
    uint32_t value;
    int continuations;
    if (lead < 0x80) {
        *cursor = at;
        return lead;
    }
    if ((lead & 0xC0) == 0x80) {
        *cursor = at;
        return 0;
    }
    if ((lead & 0xE0) == 0xC0) {
        value = lead & 0x1F;
        continuations = 1;
    } else if ((lead & 0xF0) == 0xE0) {
        value = lead & 0x0F;
        continuations = 2;
    } else {
        value = lead & 0x07;
        continuations = 3;
    }
    for (; continuations > 0; --continuations) {
        if (at == end || (!end && *at == 0)) {
            *cursor = at;
            return 0;
        }
        const uint8_t next = *at++;
        if ((next & 0xC0) != 0x80) {
            *cursor = at;
            return 0;
        }
        // 0xC3 0xA9 starts with 3, and (3 << 6) | 0x29 gives 0xE9.
        value = (value << 6) | (next & 0x3F);
    }
    *cursor = at;
    return value;
}
