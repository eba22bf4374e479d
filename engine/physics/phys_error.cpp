/*
 * Sends physics faults to an optional callback and then to the fatal report, and hands out
 * temporary memory by moving a cursor through one block. Alloc reports exhaustion through that
 * same fault path. Blocks are not released singly: Reset or a new Provide makes the whole range
 * available again, so earlier pointers must no longer be used.
 */
#include "engine/physics/phys_error.h"

#include "engine/foundation/core/asserts.h"
#include "engine/foundation/core/fatal.h"

#include <cstdint>

namespace {

constexpr const char* kTitle = "Physics Error";

XK::PhysErrorCallback g_callback = nullptr;

struct TempMemory {
    uint8_t* base = nullptr;
    size_t size = 0;
    size_t cursor = 0; // offset from base
    size_t granularity = 4;
};
TempMemory g_mem;

} // namespace

XK::PhysErrorCallback xk_Phys_SetErrorCallback(XK::PhysErrorCallback callback)
{
    XK::PhysErrorCallback previous = g_callback;
    g_callback = callback;
    return previous;
}

void xk_Phys_ReportError(const char* message, int code)
{
    if (g_callback)
        g_callback(code, message);
    if (message)
        XK_FATAL(kTitle, "%d) %s", code, message);
    else
        XK_FATAL(kTitle, "Error = %d", code);
}

void xk_PhysMem_Provide(void* base, size_t size)
{
    g_mem.base = static_cast<uint8_t*>(base);
    g_mem.size = base ? size : 0;
    g_mem.cursor = 0;
}

size_t xk_PhysMem_Granularity() { return g_mem.granularity; }

void xk_PhysMem_SetGranularity(size_t bytes)
{
    // Alloc rounds with a bit mask, which works only for powers of two.
    XK_ASSERT(bytes != 0 && (bytes & (bytes - 1)) == 0);
    g_mem.granularity = bytes;
}

void* xk_PhysMem_Alloc(size_t size)
{
    const size_t g = g_mem.granularity;
    // At granularity 4, a size of 10 becomes 13 & ~3 = 12.
    const size_t rounded = (size + g - 1) & ~(g - 1);
    const uintptr_t at = reinterpret_cast<uintptr_t>(g_mem.base) + g_mem.cursor;
    // The outer remainder turns a full step into 0 when the address is already aligned.
    const size_t padding = (XK::XK_PHYS_MEM_ALIGNMENT - at % XK::XK_PHYS_MEM_ALIGNMENT) % XK::XK_PHYS_MEM_ALIGNMENT;
    const size_t left = g_mem.size - g_mem.cursor;
    // The first test catches rounding that wrapped past the largest size; testing padding next
    // keeps left - padding from going below zero.
    if (rounded < size || padding > left || rounded > left - padding) {
        xk_Phys_ReportError(nullptr, XK::PHYS_ERR_TEMP_MEMORY);
        return nullptr;
    }
    g_mem.cursor += padding;
    void* block = g_mem.base + g_mem.cursor;
    g_mem.cursor += rounded;
    return block;
}

size_t xk_PhysMem_Used() { return g_mem.cursor; }

void xk_PhysMem_Reset() { g_mem.cursor = 0; }

bool xk_PhysMem_Exists() { return g_mem.base != nullptr; }
