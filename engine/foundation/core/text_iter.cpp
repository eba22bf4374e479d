// Text iterators: one static iterator for the common single user, pooled ones beyond it.

#include "engine/foundation/core/text.h"

#include "engine/foundation/core/text_local.h"

#include <algorithm>

using namespace XK::TextPools;

namespace {

XK::TextIter g_staticIter;
// Whoever flips this from false to true owns g_staticIter until xk_TextIter_Free stores false
// again.
std::atomic<bool> g_staticInUse{false};

size_t Length(const XK::TextIter* iter) { return iter->text ? iter->text->size() : 0; }

} // namespace

void xk_TextIter_Create(const xkText* text, XK::TextIter** place)
{
    XK::TextIter* iter = nullptr;
    // The exchange returns the old value, so of several simultaneous callers one sees false and
    // takes the static iterator while the rest go to the pool. If the pools can't be created, iter
    // stays null and the caller receives null in *place.
    if (!g_staticInUse.exchange(true))
        iter = &g_staticIter;
    else if (EnsureCreated() == 0)
        iter = static_cast<XK::TextIter*>(xk_Pool_Alloc(g_iterPool.load(), 0));
    if (iter)
        *iter = XK::TextIter{text, 0};
    *place = iter;
}

void xk_TextIter_Free(XK::TextIter** place)
{
    // The address tells where the iterator came from, since the static one must not reach the
    // pool.
    if (*place == &g_staticIter)
        g_staticInUse.store(false);
    else if (*place)
        xk_Pool_Free(g_iterPool.load(), *place);
    *place = nullptr;
}

char16_t xk_TextIter_Next(XK::TextIter* iter)
{
    // At the end the index stays put, and a zero character inside the text looks the same to the
    // caller as the end.
    if (iter->index >= Length(iter))
        return 0;
    return (*iter->text)[iter->index++];
}

char16_t xk_TextIter_Peek(XK::TextIter* iter, const xkText*) { return xk_TextIter_Next(iter); }

char16_t xk_TextIter_At(const xkText* text, size_t index) { return index < text->size() ? (*text)[index] : 0; }

void xk_TextIter_Advance(XK::TextIter* iter, int count, const xkText*)
{
    const size_t length = Length(iter);
    // The count is widened before negation because the lowest int has no positive counterpart.
    // Index 2 with count -5 steps back min(2, 5) and lands on 0.
    if (count < 0)
        iter->index -= std::min(iter->index, size_t(-int64_t(count)));
    else
        iter->index = std::min(length, iter->index + size_t(count));
}

char16_t xk_TextIter_Skip(const XK::TextIter* iter, int count, const xkText* text)
{
    if (iter->index >= Length(iter) || (count < 0 && size_t(-int64_t(count)) > iter->index))
        return 0;
    return xk_TextIter_At(text, size_t(int64_t(iter->index) + count));
}

bool xk_TextIter_MatchAscii(const XK::TextIter* iter, const char* bytes)
{
    const size_t length = Length(iter);
    for (size_t i = 0; bytes[i]; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        // Bytes from 0x80 up fail at once, and an empty pattern matches anywhere.
        if (byte >= 0x80 || iter->index + i >= length || (*iter->text)[iter->index + i] != byte)
            return false;
    }
    return true;
}

bool xk_TextIter_MatchText(const XK::TextIter* iter, const xkText* pattern, const xkText* text)
{
    return iter->index <= text->size() && text->compare(iter->index, pattern->size(), *pattern) == 0;
}

void xk_TextIter_SetIndex(XK::TextIter* iter, const xkText* text, size_t index)
{
    iter->text = text;
    iter->index = std::min(index, text->size());
}

size_t xk_TextIter_Index(const XK::TextIter* iter, const xkText*) { return iter->index; }
