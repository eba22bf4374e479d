// Text records, assignment, conversion, editing and search.

#include "engine/foundation/core/text.h"

#include "engine/foundation/core/text_local.h"
#include "engine/foundation/core/utf8.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace XK::TextPools {

// Pool numbers, with 0 meaning not created. The text pool's number also serves as the sign that
// both pools are ready.
std::atomic<int> g_textPool{0};
std::atomic<int> g_iterPool{0};

// Skips the lock once the pools exist. The acquire load pairs with the release store in
// xk_Text_StartUp, so a thread that sees the text pool also sees the iterator pool.
int EnsureCreated()
{
    if (g_textPool.load(std::memory_order_acquire))
        return 0;
    return xk_Text_StartUp();
}

} // namespace XK::TextPools

using namespace XK::TextPools;

namespace {

// Serialises start-up and shut-down, so two threads that both create a first text cannot each
// build a set of pools.
std::mutex g_startLock;

// Plain char may be signed. Without the step through unsigned char, 0xE9 would be sign-extended to
// 0xFFE9.
char16_t Widen(char byte) { return char16_t(static_cast<unsigned char>(byte)); }

void AssignBytes(xkText* target, const char* bytes, size_t count)
{
    target->resize(count);
    std::transform(bytes, bytes + count, target->begin(), Widen);
}

char16_t Upper(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - (u'a' - u'A')) : c; }

// Folding maps one character to one character, so an index found in the copy is equally valid in
// the original text.
xkText UpperCopy(const xkText& text)
{
    xkText copy = text;
    std::transform(copy.begin(), copy.end(), copy.begin(), Upper);
    return copy;
}

xkText WidenedCopy(const char* bytes)
{
    xkText text;
    AssignBytes(&text, bytes, std::strlen(bytes));
    return text;
}

// Shared by both 8-bit string conversions. The limit is above 255, so U+00FF stays the byte 0xFF
// while U+0100 becomes 0xA4.
void ToStringRule(const char16_t* first, const char16_t* last, std::string* bytes)
{
    bytes->clear();
    bytes->reserve(size_t(last - first));
    for (; first != last; ++first)
        bytes->push_back(*first > 255 ? char(0xA4) : char(*first));
}

} // namespace

int xk_Text_StartUp()
{
    std::lock_guard lock(g_startLock);
    // Checked again under the lock: a thread that waited here while another created the pools must
    // not create them twice.
    if (g_textPool.load())
        return 0;
    const int iterPool = xk_Pool_Create(sizeof(XK::TextIter), 16, 1);
    const int textPool = xk_Pool_Create(sizeof(xkText), 128, 4);
    // Both pools or neither: if one creation fails, the other pool is given back, so a later call
    // starts afresh.
    if (!iterPool || !textPool) {
        if (iterPool)
            xk_Pool_Destroy(iterPool);
        if (textPool)
            xk_Pool_Destroy(textPool);
        return xk_Mem_LastError();
    }
    g_iterPool.store(iterPool);
    // Stored last, because other threads take a nonzero text pool to mean that the iterator pool
    // is set as well.
    g_textPool.store(textPool, std::memory_order_release);
    return 0;
}

void xk_Text_ShutDown()
{
    std::lock_guard lock(g_startLock);
    // Exchanging the number for 0 makes a second shut-down do nothing, and lets a later
    // xk_Text_New create the pools again.
    if (const int pool = g_textPool.exchange(0))
        xk_Pool_Destroy(pool);
    if (const int pool = g_iterPool.exchange(0))
        xk_Pool_Destroy(pool);
}

xkText* xk_Text_New()
{
    if (EnsureCreated() != 0)
        return nullptr;
    void* record = xk_Pool_Alloc(g_textPool.load(), 0);
    // The pool hands out raw memory, so the string is constructed in place.
    return record ? new (record) xkText() : nullptr;
}

void xk_Text_Delete(xkText* text)
{
    if (!text)
        return;
    // Counterpart of the placement new in xk_Text_New. The destructor releases the character
    // storage, which would leak if only the record were returned.
    text->~xkText();
    xk_Pool_Free(g_textPool.load(), text);
}

xkText* xk_Text_NewReserved(size_t capacity)
{
    xkText* text = xk_Text_New();
    if (text)
        text->reserve(capacity);
    return text;
}

xkText* xk_Text_NewCopy(const xkText* source)
{
    xkText* text = xk_Text_New();
    if (text)
        *text = *source;
    return text;
}

// xk_Text_AssignAsciiB passes a null target through, so a failed creation comes back as null and
// nothing is written.
xkText* xk_Text_NewFromAscii(const char* bytes) { return xk_Text_AssignAsciiB(xk_Text_New(), bytes); }

xkText* xk_Text_NewFromWide(const char16_t* characters) { return xk_Text_NewFromWideN(characters, xk_WideStrLen(characters)); }

xkText* xk_Text_NewFromWideN(const char16_t* characters, size_t count)
{
    xkText* text = xk_Text_New();
    if (text)
        text->assign(characters, count);
    return text;
}

void xk_Text_Assign(xkText* target, const xkText* source) { *target = *source; }

void xk_Text_AssignAscii(xkText* target, const char* bytes) { AssignBytes(target, bytes, std::strlen(bytes)); }

xkText* xk_Text_AssignAsciiB(xkText* target, const char* bytes)
{
    if (target)
        xk_Text_AssignAscii(target, bytes);
    return target;
}

void xk_Text_FromString(xkText* target, const std::string& bytes) { AssignBytes(target, bytes.data(), bytes.size()); }

void xk_Text_AssignWide(xkText* target, const char16_t* characters) { target->assign(characters, xk_WideStrLen(characters)); }

void xk_Text_AssignUtf8N(xkText* target, const char* utf8, size_t byteCount)
{
    const auto* cursor = reinterpret_cast<const uint8_t*>(utf8);
    const uint8_t* end = cursor + byteCount;
    target->clear();
    // The decoder moves the cursor itself, and the end pointer keeps a cut-off sequence from
    // reading further. The cast keeps the low 16 bits, so U+1F600 is stored as 0xF600.
    while (cursor < end)
        target->push_back(char16_t(xk_Utf8_Decode(&cursor, end)));
}

void xk_Text_AssignUtf8(xkText* target, const char* utf8) { xk_Text_AssignUtf8N(target, utf8, std::strlen(utf8)); }

void xk_Text_ToBuffer(const xkText* text, char* buffer, size_t size)
{
    // With no room even for the terminator, nothing may be written.
    if (size == 0)
        return;
    size_t count = 0;
    // Testing count + 1 against the size keeps one place free for the terminator, so a size of 3
    // copies at most two characters.
    for (; count + 1 < size && count < text->size() && (*text)[count] != 0; ++count)
        buffer[count] = (*text)[count] >= 255 ? ' ' : char((*text)[count]);
    buffer[count] = 0;
}

void xk_Text_ToString(const xkText* text, std::string* bytes)
{
    ToStringRule(text->data(), text->data() + text->size(), bytes);
}

void xk_Text_ToStringFromWide(const char16_t* characters, std::string* bytes)
{
    ToStringRule(characters, characters + xk_WideStrLen(characters), bytes);
}

void xk_Text_ToUtf8(const xkText& text, std::string* bytes)
{
    bytes->clear();
    // Each code unit is encoded on its own, so three bytes are the most one needs. U+00E9 takes
    // the middle branch and gives C3 A9; U+20AC takes the last and gives E2 82 AC.
    for (const char16_t c : text) {
        if (c < 0x80) {
            *bytes += char(c);
        } else if (c < 0x800) {
            *bytes += char(0xC0 | (c >> 6));
            *bytes += char(0x80 | (c & 0x3F));
        } else {
            *bytes += char(0xE0 | (c >> 12));
            *bytes += char(0x80 | ((c >> 6) & 0x3F));
            *bytes += char(0x80 | (c & 0x3F));
        }
    }
}

xkText* xk_Text_Append(const xkText* source, xkText* target)
{
    target->append(*source);
    return target;
}

xkText* xk_Text_Erase(xkText* text, size_t first, size_t end)
{
    // The end is clamped before first is clamped to it. This keeps end - first from wrapping below
    // zero, and a first beyond the end removes nothing.
    end = std::min(end, text->size());
    first = std::min(first, end);
    text->erase(first, end - first);
    return text;
}

void xk_Text_ToUpper(xkText* text) { std::transform(text->begin(), text->end(), text->begin(), Upper); }

void xk_String_ToUpper(std::string* bytes)
{
    // Comparing against a to z directly leaves bytes of 0x80 and above alone, whatever the locale
    // or the signedness of char.
    std::transform(bytes->begin(), bytes->end(), bytes->begin(),
                   [](char c) { return (c >= 'a' && c <= 'z') ? char(c - ('a' - 'A')) : c; });
}

xkText* xk_Text_ReplaceAll(xkText* text, const char* pattern, const xkText* replacement)
{
    const xkText wide = WidenedCopy(pattern);
    // An empty pattern is found at every position, so the loop below would never end.
    if (wide.empty())
        return text;
    // The search resumes behind the inserted text, so a pattern inside the replacement is not
    // replaced again. The replacement must be a different text from the one edited, since its size
    // is read again after each change.
    for (size_t at = text->find(wide); at != xkText::npos; at = text->find(wide, at + replacement->size()))
        text->replace(at, wide.size(), *replacement);
    return text;
}

int xk_Text_FindNth(const xkText* text, const xkText* pattern, int count, int caseSensitive)
{
    if (count <= 0)
        return -1;
    // Only the sign of count matters, as the search always starts at the beginning. Ignoring case
    // folds copies of both texts on each call, which costs time on long ones.
    const size_t at = caseSensitive == 1 ? text->find(*pattern) : UpperCopy(*text).find(UpperCopy(*pattern));
    return at == xkText::npos ? -1 : int(at);
}

int xk_Text_FindNthAscii(const xkText* text, const char* pattern, int count, int caseSensitive)
{
    const xkText wide = WidenedCopy(pattern);
    return xk_Text_FindNth(text, &wide, count, caseSensitive);
}

int xk_Text_FindNoCase(const xkText* text, const xkText* pattern) { return xk_Text_FindNth(text, pattern, 1, 0); }

int xk_Text_Compare(const xkText* a, const xkText* b, int caseSensitive)
{
    const int order = caseSensitive == 1 ? a->compare(*b) : UpperCopy(*a).compare(UpperCopy(*b));
    // compare may return any positive or negative number; this reduces it to 1, 0 or -1.
    return (order > 0) - (order < 0);
}

size_t xk_WideStrLen(const char16_t* characters) { return std::char_traits<char16_t>::length(characters); }
