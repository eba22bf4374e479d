#pragma once
// Faults of the physics core and its temporary memory.
//
// Every physics fault is fatal: an optional error callback sees it first, then the fatal report
// "Physics Error" ends the program (it returns only where a test's exit hook returns).
//
// The temporary memory is a bump allocator over one block the application provides; the
// simulation step resets it at its start and end and takes its per-step records from it.
// Nothing provides a block by default, so it does not exist until xk_PhysMem_Provide is called.
// Main thread only.

#include <cstddef>

namespace XK {

// Physics error codes.
enum : int {
    PHYS_ERR_FORM_KIND = 1,       // a form-kind dispatch met a kind it does not handle
    PHYS_ERR_PARENT_JOINT = 5,    // a joint to the parent has a kind out of range
    PHYS_ERR_TEMP_MEMORY = 6,     // the temporary memory cannot satisfy an allocation
    PHYS_ERR_JOINT_KIND = 8,      // a joint or limit dispatch met a kind it does not handle
    PHYS_ERR_NAN = 10,            // a collision fraction that is not a number, or 2 or more
    PHYS_ERR_NO_MASS = 13,        // a body with mass 0 reached the physics step
};

// Every block of the temporary memory starts on this boundary, so a record holding pointers can
// be placed in any block whatever sizes were taken before it.
inline constexpr size_t XK_PHYS_MEM_ALIGNMENT = alignof(void*);

// Told of every physics error before the fatal report; message may be null.
using PhysErrorCallback = void (*)(int code, const char* message);

} // namespace XK

// Installs the error callback (null removes it). Returns the previous one.
XK::PhysErrorCallback xk_Phys_SetErrorCallback(XK::PhysErrorCallback callback);

// Reports a physics fault: the callback gets (code, message), then the fatal report shows
// "%d) %s" with a message (an empty one counts) or "Error = %d" without one.
void xk_Phys_ReportError(const char* message, int code);

// Hands the temporary memory its block (null and 0 take it away); the cursor goes to the base.
// The caller keeps ownership of the block and keeps it alive while it is provided.
void xk_PhysMem_Provide(void* base, size_t size);
// The allocation granularity in bytes (a power of two, 4 unless changed).
size_t xk_PhysMem_Granularity();
void xk_PhysMem_SetGranularity(size_t bytes);
// Takes size bytes rounded up to the granularity and returns the block: the cursor, first moved
// on to the next XK_PHYS_MEM_ALIGNMENT boundary. When the memory cannot hold it, reports error 6
// and returns null without moving.
void* xk_PhysMem_Alloc(size_t size);
// Bytes taken since the last reset, alignment padding included.
size_t xk_PhysMem_Used();
// Puts the cursor back to the base.
void xk_PhysMem_Reset();
// True when a block has been provided.
bool xk_PhysMem_Exists();
