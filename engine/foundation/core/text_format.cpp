// The engine's printf-style formatter writing 16-bit text.
//
// Conversions: %% ; d i (signed), u (unsigned) with h (16-bit) or L (64-bit); f (double);
// c (low byte), y (low 16 bits: one character); s (8-bit string), z (xkText*, null writes nothing).
// Modifiers: - + space # l h L . digits * and a leading 0 (zero padding). Any other conversion
// character, or a byte below 0x20 or above 'z', ends the conversion without output.
// Signs come before padding and do not count towards the width. Output stops at
// TEXT_FORMAT_CAPACITY characters.

#include "engine/foundation/core/text.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

using XK::TEXT_FORMAT_CAPACITY;

class Output {
public:
    void Put(char16_t c)
    {
        if (count_ < TEXT_FORMAT_CAPACITY)
            buffer_[count_++] = c;
    }
    void Repeat(char16_t c, size_t times)
    {
        for (; times > 0 && count_ < TEXT_FORMAT_CAPACITY; --times)
            buffer_[count_++] = c;
    }
    void PutBytes(const char* bytes, size_t length)
    {
        for (size_t i = 0; i < length; ++i)
            Put(char16_t(static_cast<unsigned char>(bytes[i])));
    }
    void PutWide(const char16_t* characters, size_t length)
    {
        for (size_t i = 0; i < length; ++i)
            Put(characters[i]);
    }
    void AssignTo(xkText* target) const { target->assign(buffer_, count_); }

private:
    char16_t buffer_[TEXT_FORMAT_CAPACITY];
    size_t count_ = 0;
};

struct Conversion {
    bool left = false;
    bool plus = false;
    bool space = false;
    bool zero = false;
    bool half = false;  // h: 16-bit argument
    bool wide = false;  // L: 64-bit argument
    size_t width = 0;
    int precision = -1;
};

// Widths and precisions never need to exceed what the output can hold.
size_t Clamp(long long value) { return value < 0 ? 0 : (size_t(value) > TEXT_FORMAT_CAPACITY ? TEXT_FORMAT_CAPACITY : size_t(value)); }

void PutSign(Output& out, const Conversion& conversion, bool negative, bool positive)
{
    if (negative) {
        out.Put(u'-');
    } else if (conversion.plus && positive) {
        out.Put(u'+');
        if (conversion.space)
            out.Put(u' ');
    }
}

// Writes already formatted digits with the conversion's padding.
void PutPadded(Output& out, const Conversion& conversion, const char* digits, size_t length)
{
    const size_t fill = conversion.width > length ? conversion.width - length : 0;
    if (!conversion.left)
        out.Repeat(conversion.zero ? u'0' : u' ', fill);
    out.PutBytes(digits, length);
    if (conversion.left)
        out.Repeat(u' ', fill);
}

void PutInteger(Output& out, const Conversion& conversion, bool negative, unsigned long long magnitude)
{
    char digits[24];
    const int length = std::snprintf(digits, sizeof digits, "%llu", magnitude);
    PutSign(out, conversion, negative, magnitude != 0);
    PutPadded(out, conversion, digits, size_t(length));
}

// Fixed-point: the integer part truncated, then exactly `precision` fraction digits, each the
// truncated product of the remaining fraction and 10, rounded up by one unit of the last digit when
// what remains is at least one half.
void PutFixed(Output& out, const Conversion& conversion, double value)
{
    const bool negative = std::signbit(value) && value != 0.0;
    const double magnitude = std::fabs(value);
    if (!std::isfinite(magnitude)) {
        PutSign(out, conversion, negative, !negative);
        const char* name = std::isnan(magnitude) ? "nan" : "inf";
        Conversion plain = conversion;
        plain.zero = false;
        PutPadded(out, plain, name, 3);
        return;
    }
    const size_t precision = conversion.precision < 0 ? 6 : Clamp(conversion.precision);
    double whole = std::floor(magnitude);
    double fraction = magnitude - whole;
    char fractionDigits[TEXT_FORMAT_CAPACITY];
    for (size_t i = 0; i < precision; ++i) {
        fraction *= 10.0;
        const double digit = std::floor(fraction);
        fractionDigits[i] = char('0' + int(digit) % 10);
        fraction -= digit;
    }
    if (precision > 0 && fraction >= 0.5) {
        size_t i = precision;
        while (i > 0 && fractionDigits[i - 1] == '9')
            fractionDigits[--i] = '0';
        if (i > 0)
            ++fractionDigits[i - 1];
        else
            whole += 1.0;
    }
    char text[TEXT_FORMAT_CAPACITY + 320];
    int length = std::snprintf(text, sizeof text, "%.0f", whole);
    if (precision > 0) {
        text[length++] = '.';
        std::memcpy(text + length, fractionDigits, precision);
        length += int(precision);
    }
    PutSign(out, conversion, negative, magnitude > 0.0);
    PutPadded(out, conversion, text, size_t(length));
}

void PutCharacters(Output& out, const Conversion& conversion, size_t length, auto&& write)
{
    const size_t fill = conversion.width > length ? conversion.width - length : 0;
    if (!conversion.left)
        out.Repeat(u' ', fill);
    write();
    if (conversion.left)
        out.Repeat(u' ', fill);
}

// Reads one conversion after its '%'; returns the position after it (never past the terminator).
const char* Convert(Output& out, const char* at, va_list& args)
{
    Conversion conversion;
    bool inPrecision = false;
    bool widthStarted = false;
    for (;; ++at) {
        const char c = *at;
        switch (c) {
        case '-': conversion.left = true; continue;
        case '+': conversion.plus = true; continue;
        case ' ': conversion.space = true; continue;
        case '#':
        case 'l': continue;
        case 'h': conversion.half = true; continue;
        case 'L': conversion.wide = true; continue;
        case '.':
            inPrecision = true;
            continue;
        case '*': {
            const int value = va_arg(args, int);
            if (inPrecision) {
                conversion.precision = value < 0 ? -1 : int(Clamp(value));
            } else {
                conversion.left = conversion.left || value < 0;
                conversion.width = Clamp(value < 0 ? -(long long)value : value);
            }
            continue;
        }
        default: break;
        }
        if (c >= '0' && c <= '9') {
            if (inPrecision) {
                conversion.precision = int(Clamp((conversion.precision < 0 ? 0 : conversion.precision) * 10LL + (c - '0')));
            } else if (c == '0' && !widthStarted) {
                conversion.zero = true;
            } else {
                widthStarted = true;
                conversion.width = Clamp((long long)conversion.width * 10 + (c - '0'));
            }
            continue;
        }
        if (c == 0)
            return at;
        ++at;
        switch (c) {
        case '%': out.Put(u'%'); break;
        case 'd':
        case 'i': {
            long long value = conversion.wide ? va_arg(args, long long) : va_arg(args, int);
            if (conversion.half)
                value = int16_t(value);
            const bool negative = value < 0;
            PutInteger(out, conversion, negative, negative ? 0ULL - (unsigned long long)value : (unsigned long long)value);
            break;
        }
        case 'u': {
            unsigned long long value = conversion.wide ? va_arg(args, unsigned long long) : va_arg(args, unsigned);
            if (conversion.half)
                value = uint16_t(value);
            PutInteger(out, conversion, false, value);
            break;
        }
        case 'f': PutFixed(out, conversion, va_arg(args, double)); break;
        case 'c': out.Put(char16_t(static_cast<unsigned char>(va_arg(args, int)))); break;
        case 'y': out.Put(char16_t(va_arg(args, unsigned))); break;
        case 's': {
            const char* bytes = va_arg(args, const char*);
            const size_t length = bytes ? std::strlen(bytes) : 0;
            PutCharacters(out, conversion, length, [&] { out.PutBytes(bytes, length); });
            break;
        }
        case 'z': {
            const xkText* text = va_arg(args, const xkText*);
            if (text)
                PutCharacters(out, conversion, text->size(), [&] { out.PutWide(text->data(), text->size()); });
            break;
        }
        default: break;  // unknown conversion, or a byte outside ' '..'z': ends it without output
        }
        return at;
    }
}

void FormatInto(xkText* target, const char* format, va_list args)
{
    Output out;
    va_list cursor;
    va_copy(cursor, args);
    for (const char* at = format; *at;) {
        if (*at != '%')
            out.Put(char16_t(static_cast<unsigned char>(*at++)));
        else
            at = Convert(out, at + 1, cursor);
    }
    va_end(cursor);
    out.AssignTo(target);
}

} // namespace

void xk_Text_FormatIntoV(xkText* target, const char* format, va_list args) { FormatInto(target, format, args); }

void xk_Text_FormatInto(xkText* target, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatInto(target, format, args);
    va_end(args);
}

xkText* xk_Text_Format(const char* format, va_list args)
{
    xkText* text = xk_Text_New();
    if (text)
        FormatInto(text, format, args);
    return text;
}

xkText* xk_Text_FormatV(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    xkText* text = xk_Text_Format(format, args);
    va_end(args);
    return text;
}
