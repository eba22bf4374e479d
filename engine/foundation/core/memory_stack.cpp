// Temporary mark-and-release stacks of the memory manager.

#include "engine/foundation/core/memory_local.h"

#include "engine/foundation/core/error.h"

namespace XK::Mem {

// Hands out short-lived blocks by moving a top pointer through one preallocated region per stack,
// and releases them by moving it back. Each block carries the heap-style header, whose padding
// count lets a free recover where the top stood before. Requests that don't fit, or that come from
// a second thread while the stack is in use, become heap blocks recorded in the stack's overflow
// list. The public functions work under the manager's lock, and stack numbers start at 1.
static TempStack* StackAt(int index)
{
    if (index < 1 || index > MEM_STACK_COUNT)
        return nullptr;
    return g_manager.stacks[index - 1];
}

// A heap block in place of a stack block, recorded so that xk_TempStack_Free finds it.
static void* AllocOverflow(TempStack& stack, size_t size, uint32_t flags, const AllocArgs& args)
{
    void** slot = nullptr;
    // Follows the last next pointer visited, so when no entry is free the new node is appended at
    // the tail, or becomes the head of an empty list.
    OverflowNode** link = &stack.overflow;
    for (OverflowNode* node = stack.overflow; node && !slot; link = &node->next, node = node->next)
        for (void*& candidate : node->blocks)
            if (!candidate) {
                slot = &candidate;
                break;
            }
    if (!slot) {
        auto* node = static_cast<OverflowNode*>(xk_Mem_Alloc(sizeof(OverflowNode), MEM_ZERO | MEM_NAME, "Stack Overflow"));
        if (!node) {
            SetError(ERR_MEM_STACK_OVERFLOW_NODE);
            return nullptr;
        }
        *link = node;
        slot = &node->blocks[0];
    }
    *slot = HeapAlloc(size, flags, args);
    // A failed heap allocation stores null, which leaves the entry free for the next overflow.
    return *slot;
}

// Clears the entry before freeing so that it can be reused; false means the block was never
// recorded here or is already gone.
static bool FreeOverflow(TempStack& stack, void* block)
{
    for (OverflowNode* node = stack.overflow; node; node = node->next)
        for (void*& candidate : node->blocks)
            if (candidate == block) {
                candidate = nullptr;
                xk_Mem_Free(block);
                return true;
            }
    return false;
}

} // namespace XK::Mem

using namespace XK;
using namespace XK::Mem;

int xk_TempStack_Create(size_t size)
{
    xk_Mem_EnsureInit();
    std::lock_guard lock(Lock());
    int index = 0;
    while (index < MEM_STACK_COUNT && g_manager.stacks[index])
        ++index;
    if (index == MEM_STACK_COUNT || xk_Mem_IsShutDown()) {
        SetError(ERR_MEM_STACK_CREATE);
        return 0;
    }
    auto* stack = static_cast<TempStack*>(xk_Mem_Alloc(sizeof(TempStack), MEM_ZERO));
    char* memory = static_cast<char*>(xk_Mem_Alloc(size, MEM_NAME, "MEM_STACK"));
    if (!stack || !memory) {
        // One of the two allocations may have succeeded and must not leak.
        xk_Mem_FreeIfSet(stack);
        xk_Mem_FreeIfSet(memory);
        SetError(ERR_MEM_STACK_CREATE);
        return 0;
    }
    new (stack) TempStack{memory, memory, memory + size, size, nullptr, std::thread::id()};
    g_manager.stacks[index] = stack;
    SetError(0);
    return index + 1;
}

void* xk_TempStack_Alloc(int index, size_t size, uint32_t flags, ...)
{
    va_list list;
    va_start(list, flags);
    const AllocArgs args = ReadAllocArgs(flags, &list);
    va_end(list);
    xk_Mem_EnsureInit();
    std::lock_guard lock(Lock());
    TempStack* stack = StackAt(index);
    if (!stack) {
        SetError(ERR_INVALID_PARAMETER);
        return nullptr;
    }
    if (size == 0)
        return nullptr;
    const std::thread::id me = std::this_thread::get_id();
    const size_t alignment = AlignmentFor(flags);
    const uintptr_t top = reinterpret_cast<uintptr_t>(stack->top);
    const uintptr_t block = AlignUp(top + MEM_HEADER_SIZE, alignment);
    const uintptr_t end = reinterpret_cast<uintptr_t>(stack->end);
    // The first test guards the unsigned subtraction, which would wrap if alignment pushed the
    // block past the end.
    const bool fits = block <= end && size <= end - block;
    // An empty stack may be taken over by any thread; one in use serves only its owner, because
    // another thread's release would cut off the owner's blocks.
    if (!fits || (stack->owner != me && stack->top != stack->base))
        return AllocOverflow(*stack, size, flags, args);
    stack->owner = me;
    char* address = reinterpret_cast<char*>(block);
    // Clears from the old top, header and padding included, so it must come before the header is
    // written.
    if (flags & MEM_ZERO)
        std::memset(stack->top, 0, block + size - top);
    // With alignment 16 and top at 0x1014, the block lands at 0x1030 and the padding is 12 bytes,
    // stored as 3 words. A size of 10 then moves the top to 0x103C.
    WriteHeapHeader(address, (block - top - MEM_HEADER_SIZE) / 4, size);
    stack->top = reinterpret_cast<char*>(AlignUp(block + size, 4));
    if ((flags & MEM_COPY) && args.source)
        std::memcpy(address, args.source, size);
    SetError(0);
    return address;
}

int xk_TempStack_Free(void* block)
{
    if (!block)
        return 0;
    std::lock_guard lock(Lock());
    TempStack* stack = StackAt(MEM_MAIN_STACK);
    if (!stack)
        return SetError(ERR_MEM_STACK_NOT_FOUND);
    char* address = static_cast<char*>(block);
    // Stack blocks start above the base by at least a header, so an address outside the region can
    // only be an overflow block.
    if (address <= stack->base || address > stack->end)
        return SetError(FreeOverflow(*stack, block) ? 0 : ERR_MEM_STACK_NOT_FOUND);
    char* start = RawStart(block);
    // A start above the top means that releasing an earlier block already released this one.
    if (start < stack->base || start > stack->top)
        return SetError(ERR_MEM_STACK_RELEASED);
    // Releases this block and everything placed on the stack after it.
    stack->top = start;
    return SetError(0);
}

int xk_TempStack_Destroy(int index)
{
    std::lock_guard lock(Lock());
    TempStack* stack = StackAt(index);
    if (!stack)
        return SetError(ERR_INVALID_PARAMETER);
    xk_Mem_Free(stack->base);
    for (OverflowNode* node = stack->overflow; node;) {
        // Read before the node is freed.
        OverflowNode* next = node->next;
        for (void* block : node->blocks)
            xk_Mem_FreeIfSet(block);
        xk_Mem_Free(node);
        node = next;
    }
    xk_Mem_Free(stack);
    g_manager.stacks[index - 1] = nullptr;
    return SetError(0);
}

size_t xk_TempStack_DefaultSize()
{
    xk_Mem_EnsureInit();
    std::lock_guard lock(Lock());
    return g_manager.tempStackSize;
}
