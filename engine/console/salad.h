#pragma once
// The salad store: up to 16 named trees of values written in a small text syntax and read and
// changed through the console command "salad".
//
// Syntax: a table body is a list of entries separated by ',' or line ends; an entry is a plain
// value (appended to the table's list) or key = value (a keyed entry; a dotted key such as a.b
// makes the tables on its way). Values are numbers (a digit, '-' or '.' first), strings (a word of
// letters, digits, '_' and '.' starting with a letter or '_', or any text in double quotes) and
// tables in braces. "//" starts a comment to the end of the line.
//
// Paths name a salad and keys joined by '.', e.g. "video.mode.width"; keys are case-sensitive.
// Engine code may bind an int or float of its own at a path: reading prints it and setting a
// number writes through.
//
// Threads: the thread that runs console commands.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace XK {

enum class SaladType : uint16_t {
    Number = 1,
    String = 2,
    Table = 3,
    IntReference = 4,
    FloatReference = 6,
};

struct SaladTable;

struct SaladValue {
    SaladType type = SaladType::Number;
    float number = 0.0f;
    std::string text;
    std::unique_ptr<SaladTable> table;
    int* intReference = nullptr;
    float* floatReference = nullptr;
};

struct SaladTable {
    std::vector<SaladValue> list;
    std::map<std::string, SaladValue> keyed;  // ordered by byte comparison
};

inline constexpr int XK_SALAD_MAX = 16;

}  // namespace XK

// Creates a salad from a table body. Returns false with the parse message in *error (when
// given) for bad text, a name that is taken or not a word, or a full store.
bool xk_Salad_Create(const char* name, const char* body, std::string* error);
// Removes every salad.
void xk_Salad_DestroyAll();
int xk_Salad_Count();
const char* xk_Salad_Name(int index);
// The value at a path, or null.
XK::SaladValue* xk_Salad_Find(const char* path);
// Parses one value and stores it at the path, making missing tables on the way. False with the
// message in *error for bad text or an unknown salad.
bool xk_Salad_Set(const char* path, const char* valueText, std::string* error);
// Binds a variable at the path (made when missing); the variable must outlive the salad.
bool xk_Salad_BindInt(const char* path, int* variable);
bool xk_Salad_BindFloat(const char* path, float* variable);
// The printed form of a value; nested tables indented by two spaces a level.
std::string xk_Salad_Format(const XK::SaladValue& value);
