// The salad store: parser, paths and printed form.
#include "engine/console/salad.h"

#include <cstdlib>
#include <cstring>

namespace XK {

namespace {

// One named tree. xk_Salad_Create gives root the type Table and an allocated table before storing
// it, and Walk follows root.table without a null check, so that must stay true of whatever is put
// in the store.
struct Salad {
    std::string name;
    SaladValue root;
};

// Held in creation order, which is the order xk_Salad_Name counts in. Adding a salad may move the
// elements, so pointers to a Salad, its root or its name do not outlive the next create or
// destroy.
std::vector<Salad> g_salads;

enum class Token { End, Separator, Equals, Open, Close, Number, String, Bad };

bool IsWordStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
// The dot counts as part of a word, so a dotted key such as a.b reaches the parser as one String
// token and is split later by StoreKeyed.
bool IsWordChar(char c) { return IsWordStart(c) || (c >= '0' && c <= '9') || c == '.'; }

// Serves two callers: xk_Salad_Create checks names with it, and Format uses it to decide on
// quotes. Empty text is no word, so an empty string prints as a pair of quotes.
bool IsWord(const std::string& text)
{
    if (text.empty() || !IsWordStart(text[0]))
        return false;
    for (char c : text)
        if (!IsWordChar(c))
            return false;
    return true;
}

// Recursive-descent parser with one token of lookahead, done by saving m_cursor and setting it
// back. It reads the caller's text in place, so that text must outlive the parser.
class SaladParser {
public:
    explicit SaladParser(const char* text) : m_cursor(text) {}

    // Reads entries until '}' when braced, or until the end of the text when not; the other
    // terminator is an error. Entries go into the table as they are read, so a failure leaves it
    // partly filled and callers discard it.
    bool ParseBody(SaladTable& table, bool braced)
    {
        for (;;) {
            const Token token = Next();
            switch (token) {
            case Token::End:
                return braced ? Fail("Expecting separator") : true;
            case Token::Close:
                return braced ? true : Fail("Unrecognized token");
            // Separators with nothing between them are skipped, so blank lines and "1,,2" are
            // accepted and add no entry.
            case Token::Separator:
                continue;
            case Token::Equals:
                return Fail("Unexpected '='");
            case Token::Bad:
                return Fail("Unrecognised token");
            case Token::String: {
                // Copied because the Next() below overwrites m_text when another string follows.
                const std::string word = m_text;
                const char* mark = m_cursor;
                // A string is a key if '=' follows and a list value otherwise, so the token after
                // it must be read before deciding. Quoted strings take the same path and can be
                // keys too.
                if (Next() == Token::Equals) {
                    SaladValue value;
                    if (!ParseValue(value))
                        return false;
                    StoreKeyed(table, word, std::move(value));
                } else {
                    // Gives the lookahead token back, so that ExpectSeparator can judge it.
                    m_cursor = mark;
                    table.list.push_back(MakeString(word));
                    if (!ExpectSeparator("Expecting separator or '='"))
                        return false;
                    continue;
                }
                break;
            }
            // Number and Open arrive here; an Open makes ValueFromToken call ParseBody again for
            // the nested table.
            default: {
                SaladValue value;
                if (!ValueFromToken(token, value))
                    return false;
                table.list.push_back(std::move(value));
                break;
            }
            }
            if (!ExpectSeparator("Expecting separator"))
                return false;
        }
    }

    bool ParseValue(SaladValue& value) { return ValueFromToken(Next(), value); }

    // A line end is a separator and not a blank, so text after a value such as "5" followed by a
    // line end does not count as the end.
    bool AtEnd()
    {
        SkipBlanks();
        return *m_cursor == 0;
    }

    // Empty until Fail has run; xk_Salad_Set relies on this to tell a parse error from text left
    // over after a good value.
    const std::string& Error() const { return m_error; }

private:
    // Returns false so that a caller can report and leave in one statement. Outer calls pass the
    // false on without calling Fail again, which keeps the innermost message.
    bool Fail(const char* message)
    {
        m_error = message;
        return false;
    }

    static SaladValue MakeString(const std::string& text)
    {
        SaladValue value;
        value.type = SaladType::String;
        value.text = text;
        return value;
    }

    // Turns a token already read by the caller into a value, taking its content from m_number or
    // m_text, so no other Next() may come between.
    bool ValueFromToken(Token token, SaladValue& value)
    {
        switch (token) {
        case Token::Number:
            value.type = SaladType::Number;
            value.number = m_number;
            return true;
        case Token::String:
            value = MakeString(m_text);
            return true;
        case Token::Open:
            value.type = SaladType::Table;
            value.table = std::make_unique<SaladTable>();
            return ParseBody(*value.table, true);
        // Reached by End, Separator, Equals, Close and Bad; "a =" at the end of a line fails here.
        default:
            return Fail("Expecting string, number, or salad");
        }
    }

    // After a list value or a keyed entry: a separator, the end or '}' (left for the caller).
    bool ExpectSeparator(const char* message)
    {
        const char* mark = m_cursor;
        const Token token = Next();
        if (token == Token::Separator)
            return true;
        if (token == Token::End || token == Token::Close) {
            // The terminator is put back because ParseBody must read it itself to finish the
            // table.
            m_cursor = mark;
            return true;
        }
        return Fail(message);
    }

    void SkipBlanks()
    {
        for (;;) {
            // The test for the terminator is needed: strchr also finds the closing zero of its
            // string, so the loop would otherwise run past the end of the text.
            while (*m_cursor && std::strchr("\b\t\v\f\r ", *m_cursor))
                ++m_cursor;
            if (m_cursor[0] != '/' || m_cursor[1] != '/')
                return;
            // Stops before the line end, which Next() then returns as a Separator, so a comment
            // does not join two lines into one entry.
            while (*m_cursor && *m_cursor != '\n')
                ++m_cursor;
        }
    }

    // Leaves the content of a String in m_text and of a Number in m_number, both valid until the
    // next such token. At the end the cursor stays put, so further calls return End again.
    Token Next()
    {
        SkipBlanks();
        const char c = *m_cursor;
        if (c == 0)
            return Token::End;
        ++m_cursor;
        switch (c) {
        case ',':
        case '\n':
            return Token::Separator;
        case '=':
            return Token::Equals;
        case '{':
            return Token::Open;
        case '}':
            return Token::Close;
        case '"': {
            // There are no escapes: the string runs to the next quote, across line ends if need
            // be, and cannot contain a quote itself.
            const char* close = std::strchr(m_cursor, '"');
            if (!close)
                return Token::Bad;
            m_text.assign(m_cursor, close);
            m_cursor = close + 1;
            return Token::String;
        }
        default:
            break;
        }
        if ((c >= '0' && c <= '9') || c == '-' || c == '.') {
            char* end = nullptr;
            m_number = std::strtof(m_cursor - 1, &end);
            // A lone '-' or '.' converts nothing and is Bad. For "12abc" strtof stops after 12,
            // and the word left behind then fails the separator check.
            if (end == m_cursor - 1)
                return Token::Bad;
            m_cursor = end;
            return Token::Number;
        }
        if (IsWordStart(c)) {
            const char* start = m_cursor - 1;
            while (IsWordChar(*m_cursor))
                ++m_cursor;
            m_text.assign(start, m_cursor);
            return Token::String;
        }
        return Token::Bad;
    }

public:
    // Stores a value under a dotted key, turning non-table elements on the way into tables.
    static void StoreKeyed(SaladTable& table, const std::string& key, SaladValue value)
    {
        const size_t dot = key.find('.');
        if (dot == std::string::npos) {
            // Creates a default entry when the key is new; a repeated key reaches the old entry
            // and its value is replaced.
            SaladValue& slot = table.keyed[key];
            // A number stored over a bound variable goes into the variable and keeps the binding,
            // with 2.9 becoming 2 in an int. A string or table replaces the slot and so ends the
            // binding.
            const bool writeThrough = value.type == SaladType::Number &&
                                      (slot.type == SaladType::IntReference || slot.type == SaladType::FloatReference);
            if (writeThrough && slot.intReference)
                *slot.intReference = static_cast<int>(value.number);
            else if (writeThrough && slot.floatReference)
                *slot.floatReference = value.number;
            else
                slot = std::move(value);
            return;
        }
        // Takes the path one key at a time: "a.b.c" enters table "a" and recurses with "b.c".
        SaladValue& element = table.keyed[key.substr(0, dot)];
        if (element.type != SaladType::Table || !element.table) {
            element = SaladValue();
            element.type = SaladType::Table;
            element.table = std::make_unique<SaladTable>();
        }
        StoreKeyed(*element.table, key.substr(dot + 1), std::move(value));
    }

private:
    // The next unread character, in text owned by the caller.
    const char* m_cursor;
    std::string m_text;
    float m_number = 0.0f;
    std::string m_error;
};

Salad* FindSalad(const std::string& name)
{
    for (Salad& salad : g_salads)
        if (salad.name == name)
            return &salad;
    return nullptr;
}

// "%g" gives six significant digits, so 0.5 prints as 0.5 but 1234567 as 1.23457e+06; printing and
// reading back can lose precision.
std::string FormatNumber(double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

bool IsPlain(const SaladValue& value) { return value.type != SaladType::Table; }

// Appends to out. The level is the depth of the line the value starts on; entries of a table sit
// one level deeper and its closing brace returns to that level.
void Format(const SaladValue& value, int level, std::string& out)
{
    switch (value.type) {
    case SaladType::Number:
        out += FormatNumber(value.number);
        return;
    case SaladType::IntReference:
        out += std::to_string(*value.intReference);
        return;
    case SaladType::FloatReference:
        out += FormatNumber(*value.floatReference);
        return;
    case SaladType::String:
        // Text that is no word gets quotes, so the string 12 prints as "12" and reads back as a
        // string and not as a number.
        out += IsWord(value.text) ? value.text : "\"" + value.text + "\"";
        return;
    case SaladType::Table:
        break;
    }
    const SaladTable& table = *value.table;
    // A table without keys whose list holds no tables goes on one line, as in { 1, 2, 3 }; an
    // empty table takes this way too.
    bool inline_ = table.keyed.empty();
    for (const SaladValue& item : table.list)
        inline_ = inline_ && IsPlain(item);
    if (inline_) {
        out += "{ ";
        for (size_t i = 0; i < table.list.size(); ++i) {
            if (i > 0)
                out += ", ";
            Format(table.list[i], level + 1, out);
        }
        out += " }";
        return;
    }
    const std::string indent(2 * (level + 1), ' ');
    out += "{";
    for (const SaladValue& item : table.list) {
        out += "\n" + indent;
        Format(item, level + 1, out);
    }
    // List values come first and keys follow in map order, so the order in which the two were
    // mixed in the source text is not kept. The line ends serve as separators if the output is
    // parsed again.
    for (const auto& [key, item] : table.keyed) {
        out += "\n" + indent + key + " = ";
        Format(item, level + 1, out);
    }
    out += "\n" + std::string(2 * level, ' ') + "}";
}

// The table that holds the last key of a path and that key; null when the salad is unknown or
// (without create) a path element is missing or not a table.
SaladTable* Walk(const char* path, bool create, std::string* lastKey, Salad** saladOut)
{
    // For "video.mode.width" the salad is "video", the loop steps into "mode", and "width" is
    // handed back as the last key.
    const std::string text = path;
    const size_t dot = text.find('.');
    Salad* salad = FindSalad(text.substr(0, dot));
    *saladOut = salad;
    // The salad has been handed out by now, so on a null result the caller can still tell an
    // unknown salad from a bare salad name.
    if (!salad || dot == std::string::npos)
        return nullptr;
    SaladTable* table = salad->root.table.get();
    std::string rest = text.substr(dot + 1);
    for (size_t next; (next = rest.find('.')) != std::string::npos; rest = rest.substr(next + 1)) {
        const std::string key = rest.substr(0, next);
        auto found = table->keyed.find(key);
        if (found == table->keyed.end() || found->second.type != SaladType::Table) {
            if (!create)
                return nullptr;
            // With create set, a missing element is added and one of another type is overwritten
            // by an empty table, which drops its old value or binding.
            SaladValue& element = table->keyed[key];
            element = SaladValue();
            element.type = SaladType::Table;
            element.table = std::make_unique<SaladTable>();
            table = element.table.get();
            continue;
        }
        table = found->second.table.get();
    }
    *lastKey = rest;
    return table;
}

// Expects one of the two pointers to be non-null; the int pointer decides the type. The old entry
// is discarded and the variable keeps its current value.
bool Bind(const char* path, int* intVariable, float* floatVariable)
{
    std::string key;
    Salad* salad = nullptr;
    SaladTable* table = Walk(path, true, &key, &salad);
    if (!table || key.empty())
        return false;
    SaladValue& value = table->keyed[key];
    value = SaladValue();
    value.type = intVariable ? SaladType::IntReference : SaladType::FloatReference;
    value.intReference = intVariable;
    value.floatReference = floatVariable;
    return true;
}

}  // namespace

}  // namespace XK

bool xk_Salad_Create(const char* name, const char* body, std::string* error)
{
    std::string message;
    // IsWord lets dots through, but a dot in the name would make the salad unreachable, since Walk
    // ends the name at the first one.
    if (!XK::IsWord(name) || std::strchr(name, '.'))
        message = "Salad names are words without '.'";
    else if (XK::FindSalad(name))
        message = "Salad exists";
    else if (static_cast<int>(XK::g_salads.size()) >= XK::XK_SALAD_MAX)
        message = "Too many salads";
    if (message.empty()) {
        // Parsed into a local salad and moved into the store on success, so bad text leaves the
        // store unchanged.
        XK::Salad salad;
        salad.name = name;
        salad.root.type = XK::SaladType::Table;
        salad.root.table = std::make_unique<XK::SaladTable>();
        XK::SaladParser parser(body ? body : "");
        if (parser.ParseBody(*salad.root.table, false)) {
            XK::g_salads.push_back(std::move(salad));
            return true;
        }
        message = parser.Error();
    }
    if (error)
        *error = message;
    return false;
}

void xk_Salad_DestroyAll() { XK::g_salads.clear(); }

int xk_Salad_Count() { return static_cast<int>(XK::g_salads.size()); }

const char* xk_Salad_Name(int index)
{
    return index >= 0 && index < xk_Salad_Count() ? XK::g_salads[index].name.c_str() : nullptr;
}

XK::SaladValue* xk_Salad_Find(const char* path)
{
    std::string key;
    XK::Salad* salad = nullptr;
    XK::SaladTable* table = XK::Walk(path, false, &key, &salad);
    if (!salad)
        return nullptr;
    // No table means either a bare name, which yields the root, or a path that broke off on the
    // way, which yields null.
    if (!table)
        return std::strchr(path, '.') ? nullptr : &salad->root;
    auto found = table->keyed.find(key);
    return found == table->keyed.end() ? nullptr : &found->second;
}

bool xk_Salad_Set(const char* path, const char* valueText, std::string* error)
{
    XK::SaladParser parser(valueText ? valueText : "");
    XK::SaladValue value;
    // The text is parsed in full before Walk runs with create, so bad text makes no tables. AtEnd
    // refuses leftovers, as in "1 2".
    if (!parser.ParseValue(value) || !parser.AtEnd()) {
        if (error)
            *error = parser.Error().empty() ? "Expecting separator" : parser.Error();
        return false;
    }
    std::string key;
    XK::Salad* salad = nullptr;
    XK::SaladTable* table = XK::Walk(path, true, &key, &salad);
    // A bare salad name has no last key and fails here, so a root cannot be replaced through this
    // call.
    if (!salad || !table || key.empty()) {
        if (error)
            *error = "Unknown salad path";
        return false;
    }
    // Walk has used up the dots, so this stores directly in the table, writing through when the
    // key is bound to a variable.
    XK::SaladParser::StoreKeyed(*table, key, std::move(value));
    return true;
}

bool xk_Salad_BindInt(const char* path, int* variable) { return variable && XK::Bind(path, variable, nullptr); }
bool xk_Salad_BindFloat(const char* path, float* variable) { return variable && XK::Bind(path, nullptr, variable); }

std::string xk_Salad_Format(const XK::SaladValue& value)
{
    std::string out;
    XK::Format(value, 0, out);
    return out;
}
