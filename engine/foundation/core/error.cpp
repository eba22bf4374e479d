/*
 * Maps error codes to constant texts and keeps one process-wide record of the latest failure. The
 * lookup and the record are independent: storing a code does not check that it has a text, and
 * looking up a text does not touch the record.
 */
#include "engine/foundation/core/error.h"

#include <atomic>

namespace {

// One code with its text. The rows are constant data pointing at string literals, so a text handed
// out stays valid for the whole run and must not be freed.
struct ErrorTextRow {
    int code;
    const char* text;
};

// Sorted by code; codes missing from the table have no text.
constexpr ErrorTextRow kErrorTexts[] = {
    {-1, "No indirect errors"},
    {0, "No error reported"},
    {2, "Could not start DirectDraw"},
    {3, "No DirectDraw interface"},
    {4, "Could not set EXCLUSIVE screen access"},
    {5, "No D3D interface"},
    {6, "Problem with sound buffer"},
    {7, "Could not start Windows Interface"},
    {8, "Video mode greater than those listed"},
    {9, "Unsupported Video mode"},
    {10, "Sorry - unknown error"},
    {11, "Could not create texture"},
    {12, "Could not get pixel-address of XK_IMGMAP"},
    {13, "xk_IMGMAP * is already locked"},
    {14, "Out of memory for operation"},
    {16, "xk_IMGMAP incorrect pixel format"},
    {17, "Could not perform blit operation"},
    {18, "No Clipper interface"},
    {19, "Unable to start Timer system"},
    {20, "file not found"},
    {21, "Parameter out of range"},
    {22, "xk_IMGMAPS must be different"},
    {23, "xk_IMGMAP cannot be clipped"},
    {24, "xk_IMGMAP is void"},
    {25, "No DINPUT Interface"},
    {26, "No DINPUT2 Interface"},
    {27, "Invalid control character"},
    {28, "Cannot be used for windowed mode"},
    {29, "Cannot initialise 3D mode"},
    {30, "Invalid parameter/object"},
    {31, "Could not create Z-Buffer"},
    {32, "Incompatible WAVE format"},
    {33, "Sound not initialised"},
    {34, "Invalid handle"},
    {35, "Invalid material"},
    {36, "Problem with scene"},
    {37, "Not enough room for Object"},
    {38, "Only allowed to call that once"},
    {39, "Image must be a sprite"},
    {40, "Image must be a texture"},
    {41, "Wrong size"},
    {42, "Not a model"},
    {43, "Not a light"},
    {44, "Not a camera"},
    {45, "Not a material"},
    {46, "Only works in Windowed mode"},
    {47, "Previous search still operating"},
    {48, "Not currently doing a search"},
    {49, "Unsupported picture format"},
    {50, "Bad memory alignment"},
    {51, "No parent"},
    {52, "Invalid viewport"},
    {53, "Too many models"},
    {54, "Not a lump"},
    {55, "model is already split"},
    {56, "Physics system inactive"},
    {57, "Requested object not found"},
    {58, "Localisation not initialised"},
    {59, "Outdated version"},
    {60, "Bad data format"},
    {61, "Bad Pool-Memory"},
    {62, "Network: Generic failure"},
    {63, "Network: Not initialised"},
    {64, "Network: No active service provider"},
    {65, "Network: Invalid message size"},
    {66, "SoundEvents: Invalid event specified"},
    {67, "No model-hull for shadow"},
    {68, "DirectInput error"},
    {69, "Function is unsupported on this platform"},
    {70, "De-compression of a texture failed"},
    {71, "Compression of a texture failed"},
    {72, "No model."},
    {73, "Object is already a texture."},
    {74, "Palette not found"},
    {75, "Passed model has no model hull"},
    {105, "Memory: Pad pointer"},
    {106, "Bone contains corrupt data"},
    {107, "Contact list is corrupt"},
    {108, "No animation"},
    {109, "Skeleton data does not match"},
    {110, "Attempting to go backwards in time"},
    {111, "Animation queue is corrupt"},
    {112, "No more objects of this type may be allocated"},
    {113, "Character has not been initialised: call SetState()"},
    {114, "Animation blend data is corrupt"},
    {116, "Reflections not allowed"},
    {117, "model has been optimised"},
    {118, "Quark has no emitter data"},
    {119, "Quark has an invalid emission data"},
    {121, "Bad control ID or similar"},
    {122, "NAL: Generic error"},
    {125, "NAL: Invalid service"},
    {126, "NAL: Invalid state"},
    {127, "NAL: Invalid address"},
    {128, "NAL: Out of clusters"},
    {177, "DD: Generic failure"},
    {178, "DD: Invalid run-level"},
    {179, "DD: Invalid message class"},
    {180, "DD: Invalid session descriptor"},
    {181, "DD: Session is full"},
    {182, "DD: Session is closed"},
    {184, "DD: Out of bundles"},
    {185, "DD: Invalid player"},
    {186, "DD: Invalid member"},
    {187, "dynamics: Form not in list"},
    {188, "dynamics: Attempt to resize rolling cache"},
    {189, "dynamics: Copy faces too big"},
    {190, "dynamics: Copy vertices too big"},
    {191, "dynamics: No models in lump hierarchy"},
    {192, "dynamics: Face list full"},
    {194, "dynamics: Invalid convex hull"},
    {195, "dynamics: Object has no cache"},
    {196, "dynamics: Unknown spring or damper"},
    {197, "dynamics: Bad read/write data"},
    {262, "Fonts: Bad font data"},
};

// Zero means that no failure has been recorded since the start or the last clear. The record is
// one integer shared by all threads, so a caller can read a failure that another thread caused.
std::atomic<int> g_lastError{0};

} // namespace

// Scans the rows from the lowest code up, so the cost grows with the code's position in the table.
// The result is never null: a code without a row yields the fallback text, which makes the result
// fit to pass straight to a "%s" format.
const char* xk_ErrorText(int code)
{
    for (const ErrorTextRow& row : kErrorTexts) {
        if (row.code == code)
            return row.text;
        // The ascending order allows an early stop: code 15 passes row 14, meets row 16 and gives
        // up. It also makes the order binding, because a row for 76 added after 262 would never be
        // found; the scan for 76 already stops at 105.
        if (row.code > code)
            break;
    }
    // Reached both by the early stop and by running off the end, as for code 300. ERR_MEM_HEAP
    // (83) also lands here, although it is a valid code.
    return "Invalid error code";
}

int xk_LastError() { return g_lastError.load(std::memory_order_relaxed); }

// Passes the code through unchanged. After a failure with 20 and then a success with 0, the calls
// return 20 and 0 while the record still reads 20.
int xk_SetLastError(int code)
{
    // Writing 0 here would wipe an earlier failure; emptying the record is left to
    // xk_ClearLastError.
    if (code != 0)
        g_lastError.store(code, std::memory_order_relaxed);
    // Returns the argument, not the record, so a failure on another thread cannot alter this
    // caller's result.
    return code;
}

// Stores directly, because xk_SetLastError ignores 0.
void xk_ClearLastError() { g_lastError.store(0, std::memory_order_relaxed); }
