// The global allocation operators: every object of the program, including those of the standard
// library and of shared libraries loaded with it, comes from the memory manager. The manager needs
// no dynamic initialisation (its state is constant-initialised and it initialises itself on the
// first request), so objects built during static initialisation allocate through it safely; every
// object is a heap block, which stays valid to allocate and delete after xk_Mem_Shutdown, so static
// objects destroyed at exit are safe.

#include "engine/foundation/core/memory.h"

#include <new>

namespace {

uint32_t AlignmentFlags(std::align_val_t alignment)
{
    const size_t bytes = static_cast<size_t>(alignment);
    if (bytes <= XK::MEM_DEFAULT_ALIGNMENT)
        return 0;
    for (unsigned e = 0; e < 8; ++e)
        if ((size_t(8) << e) == bytes)
            return XK::MemAlign(e);
    throw XK::BadAllocation();  // alignments above 1024 bytes cannot be recorded in a header
}

void* NewNoThrow(size_t size, std::align_val_t alignment) noexcept
{
    try {
        return xk_Mem_New(size, AlignmentFlags(alignment));
    } catch (...) {
        return nullptr;
    }
}

constexpr std::align_val_t kDefault{XK::MEM_DEFAULT_ALIGNMENT};

} // namespace

// Named by xk_core's link options so that every program takes this file's operators, even when a
// shared library linked earlier (the address sanitizer's run time) defines operators of its own.
extern "C" void xk_Mem_LinkOperators() {}

void* operator new(size_t size) { return xk_Mem_New(size, 0); }
void* operator new[](size_t size) { return xk_Mem_New(size, 0); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return NewNoThrow(size, kDefault); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return NewNoThrow(size, kDefault); }
void* operator new(size_t size, std::align_val_t alignment) { return xk_Mem_New(size, AlignmentFlags(alignment)); }
void* operator new[](size_t size, std::align_val_t alignment) { return xk_Mem_New(size, AlignmentFlags(alignment)); }

void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return NewNoThrow(size, alignment);
}
void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return NewNoThrow(size, alignment);
}

void operator delete(void* block) noexcept { xk_Mem_DeleteUnlessShutDown(block); }
void operator delete[](void* block) noexcept { xk_Mem_DeleteUnlessShutDown(block); }
void operator delete(void* block, size_t) noexcept { xk_Mem_DeleteUnlessShutDown(block); }
void operator delete[](void* block, size_t) noexcept { xk_Mem_DeleteUnlessShutDown(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { xk_Mem_DeleteUnlessShutDown(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { xk_Mem_DeleteUnlessShutDown(block); }
void operator delete(void* block, std::align_val_t) noexcept { xk_Mem_DeleteUnlessShutDown(block); }
void operator delete[](void* block, std::align_val_t) noexcept { xk_Mem_DeleteUnlessShutDown(block); }
void operator delete(void* block, size_t, std::align_val_t) noexcept { xk_Mem_DeleteUnlessShutDown(block); }
void operator delete[](void* block, size_t, std::align_val_t) noexcept { xk_Mem_DeleteUnlessShutDown(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { xk_Mem_DeleteUnlessShutDown(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { xk_Mem_DeleteUnlessShutDown(block); }
