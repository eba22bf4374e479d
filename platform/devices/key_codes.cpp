/*
 * Translates between scancodes and key codes through two 256-entry arrays. Both are filled at
 * compile time from one list of pairs, so the two directions come from the same data and need no
 * setup at run time. A result of 0 means no mapping, whether the number is not listed or lies
 * outside 0 to 255.
 */
#include "platform/devices/key_codes.h"

#include <array>

namespace XK {
namespace {

struct KeyPair {
  unsigned char scancode;
  unsigned char key;
};

// Order matters where a key repeats: key 43 is listed for scancodes 49 and 50, and the first
// becomes its reverse. Neither side may use 0, which marks an empty entry.
constexpr KeyPair kPairs[] = {
    {4, 30},   {5, 48},   {6, 46},   {7, 32},   {8, 18},   {9, 33},   {10, 34},  {11, 35},  {12, 23},
    {13, 36},  {14, 37},  {15, 38},  {16, 50},  {17, 49},  {18, 24},  {19, 25},  {20, 16},  {21, 19},
    {22, 31},  {23, 20},  {24, 22},  {25, 47},  {26, 17},  {27, 45},  {28, 21},  {29, 44},  // A-Z
    {30, 2},   {31, 3},   {32, 4},   {33, 5},   {34, 6},   {35, 7},   {36, 8},   {37, 9},   {38, 10},
    {39, 11},                                                                             // 1-9, 0
    {40, 28},  {41, 1},   {42, 14},  {43, 15},  {44, 57},  {45, 12},  {46, 13},  {47, 26},  {48, 27},
    {49, 43},  {50, 43},  {51, 39},  {52, 40},  {53, 41},  {54, 51},  {55, 52},  {56, 53},  {57, 58},
    {58, 59},  {59, 60},  {60, 61},  {61, 62},  {62, 63},  {63, 64},  {64, 65},  {65, 66},  {66, 67},
    {67, 68},  {68, 87},  {69, 88},                                                       // F1-F12
    {70, 183}, {71, 70},  {72, 197}, {73, 210}, {74, 199}, {75, 201}, {76, 211}, {77, 207}, {78, 209},
    {79, 205}, {80, 203}, {81, 208}, {82, 200},                                           // navigation
    {83, 69},  {84, 181}, {85, 55},  {86, 74},  {87, 78},  {88, 156}, {89, 79},  {90, 80},  {91, 81},
    {92, 75},  {93, 76},  {94, 77},  {95, 71},  {96, 72},  {97, 73},  {98, 82},  {99, 83},  // keypad
    {100, 86}, {101, 221}, {103, 141}, {104, 100}, {105, 101}, {106, 102}, {133, 179},
    {224, 29}, {225, 42}, {226, 56},  {227, 219}, {228, 157}, {229, 54},  {230, 184}, {231, 220},
};

// The empty braces zero both arrays; Build relies on that to see whether a key already has its
// scancode.
struct Tables {
  std::array<unsigned char, 256> keyOf{};
  std::array<unsigned char, 256> scancodeOf{};
};

constexpr Tables Build() {
  Tables t;
  for (const KeyPair& p : kPairs) {
    t.keyOf[p.scancode] = p.key;
    // The ISO key beside Return types what the backslash key does; the backslash wins.
    if (t.scancodeOf[p.key] == 0) {
      t.scancodeOf[p.key] = p.scancode;
    }
  }
  return t;
}

constexpr Tables kTables = Build();

} // namespace

int xk_Devices_KeyFromScancode(int scancode) {
  return scancode >= 0 && scancode < 256 ? kTables.keyOf[scancode] : 0;
}

// Not a full inverse: scancode 50 gives key 43, but key 43 gives back 49.
int xk_Devices_ScancodeFromKey(int key) {
  return key >= 0 && key < 256 ? kTables.scancodeOf[key] : 0;
}

} // namespace XK
