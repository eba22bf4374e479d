// Life cycle, heap blocks, parents and children, and the byte routines of the memory manager.

#include "engine/foundation/core/memory_local.h"

#include "engine/foundation/core/engine_state.h"
#include "engine/foundation/core/error.h"
#include "engine/foundation/core/fatal.h"

#include <atomic>
#include <cstdlib>

namespace XK::Mem {

// Constant initialisation makes the manager usable by constructors of static objects in other
// files, whatever order they run in.
constinit Manager g_manager;

// malloc's alignment: a heap request asks for this much less than its alignment as slack.
constexpr size_t kSystemAlignment = alignof(std::max_align_t);
// Keeps the slack that HeapAlloc computes, alignment minus kSystemAlignment, from going below
// zero.
static_assert(kSystemAlignment <= MEM_DEFAULT_ALIGNMENT);

// The mutex is built in static storage and never destroyed, so static objects that free memory at
// process exit can still lock it. It must be recursive: xk_Mem_Free holds it while freeing
// children, and each heap child enters xk_Mem_Free again.
std::recursive_mutex& Lock()
{
    alignas(std::recursive_mutex) static unsigned char storage[sizeof(std::recursive_mutex)];
    static std::recursive_mutex* lock = new (storage) std::recursive_mutex();
    return *lock;
}

size_t AlignmentFor(uint32_t flags)
{
    // Bits 12 to 14 hold the exponent: 3 gives 8 << 3 = 64 bytes. Exponent 0 gives 8, which the
    // next line raises to the manager's alignment.
    size_t alignment = (flags & MEM_ALIGNED) ? size_t(8) << ((flags >> 12) & 7) : 0;
    return alignment > g_manager.alignment ? alignment : g_manager.alignment;
}

bool ReadyToAllocate()
{
    if (!xk_Engine_IsStarted()) {
        // Null settings initialise a fresh manager and leave any other state alone. The exchange
        // below then changes only ByStartUp, so a manager that was shut down stays shut down.
        xk_Mem_Init(nullptr);
        State expected = State::ByStartUp;
        g_manager.state.compare_exchange_strong(expected, State::OnDemand);
        return g_manager.state.load() != State::NotInitialised;
    }
    // After shut-down only heap blocks can be had; they are served rather than refused, so that
    // the last steps of engine shut-down and static destructors never meet a failed allocation.
    return g_manager.state.load() != State::NotInitialised;
}

static void CountHeap(int64_t blocks, int64_t bytes)
{
    HeapStats& stats = g_manager.stats;
    // The counters are unsigned; adding a negative amount wraps around and so subtracts.
    stats.blocksNow += blocks;
    stats.bytesNow += bytes;
    if (blocks > 0) {
        stats.blocksEver += blocks;
        stats.bytesEver += bytes;
        if (stats.bytesNow > stats.bytesPeak)
            stats.bytesPeak = stats.bytesNow;
    }
    // A total equal to the limit is still accepted, and a limit of 0 turns the check off.
    if (g_manager.heapLimit && stats.bytesNow > g_manager.heapLimit)
        XK_FATAL("BANG!!!", "The application has just exploded (Heap limit exceeded)");
}

void* HeapAlloc(size_t size, uint32_t flags, const AllocArgs& args)
{
    // This path leaves the last error as it was, so a caller cannot tell a zero size from a
    // failure by the null alone.
    if (size == 0)
        return nullptr;
    // The header records any size up to the limit exactly; beyond it the request is refused.
    if (size > MEM_MAX_BLOCK) {
        SetError(ERR_MEM_HEAP);
        return nullptr;
    }
    if (!ReadyToAllocate()) {
        SetError(ERR_MEM_HEAP);
        return nullptr;
    }
    std::lock_guard lock(Lock());
    const size_t alignment = AlignmentFor(flags);
    // Room for the header plus the worst padding. With size 100, alignment 64 and system alignment
    // 16 this is 164 bytes; from start 0x1000 the block lands at 0x1040, 64 bytes in, and its 100
    // bytes end exactly at the end of the allocation.
    const size_t raw = size + MEM_HEADER_SIZE + alignment - kSystemAlignment;
    char* start = static_cast<char*>(std::malloc(raw));
    if (!start) {
        SetError(ERR_MEM_HEAP);
        return nullptr;
    }
    // Clears the header area and padding too, so it has to come before WriteHeapHeader.
    if (flags & MEM_ZERO)
        std::memset(start, 0, raw);
    char* block = reinterpret_cast<char*>(AlignUp(reinterpret_cast<uintptr_t>(start) + MEM_HEADER_SIZE, alignment));
    // The padding is stored in units of 4 bytes: 48 bytes of padding are recorded as 12.
    // xk_Mem_Free needs the raw start, not the block address, to give the memory back.
    WriteHeapHeader(block, size_t(block - start - MEM_HEADER_SIZE) / 4, size);
    CountHeap(1, int64_t(size + MEM_HEADER_SIZE));
    // A failed attachment does not fail the allocation: the caller gets a valid block that is on
    // no child list, and only the last error tells.
    const int error = (flags & MEM_PARENT) ? AttachChild(block, args.parent) : 0;
    if ((flags & MEM_COPY) && args.source)
        std::memcpy(block, args.source, size);
    SetError(error);
    return block;
}

// A null address or a null parent variable means no parent and is not an error. HeapAlloc calls
// this with the lock held, which protects the list head. The new node goes to the front of the
// list.
int AttachChild(void* block, void** parent)
{
    if (!parent || !*parent)
        return 0;
    auto* node = static_cast<ChildNode*>(xk_Pool_Alloc(g_manager.childPool, MEM_ZERO | MEM_NAME, "Child-list"));
    if (!node)
        return ERR_MEM_CHILD_NODE;
    node->child = block;
    node->pool = uint32_t(xk_Mem_BlockPool(block));
    char* head = ChildHeadWord(*parent);
    node->next = reinterpret_cast<ChildNode*>(ReadWord(head));
    WriteWord(head, reinterpret_cast<uint64_t>(node));
    return 0;
}

// Frees a block on a child list: through its pool when it has one, else the heap.
static void FreeListedChild(const ChildNode& node)
{
    if (node.pool)
        xk_Pool_Free(int(node.pool), node.child);
    else
        xk_Mem_Free(node.child);
}

} // namespace XK::Mem

using namespace XK;
using namespace XK::Mem;

int xk_Mem_Init(const MemorySettings* settings)
{
    std::lock_guard lock(Lock());
    if (g_manager.state.load() != State::NotInitialised) {
        if (!settings)
            return 0;
        // An engine started again after a shut-down (a second engine in one process) gets back
        // what the shut-down let go; the pools were kept. Left shut down, the blocks the new
        // engine's code frees "unless shut down" would never be freed.
        if (g_manager.state.load() == State::ShutDown) {
            g_manager.state.store(State::ByStartUp);
            // Callers name the main stack by its fixed index, so any other index is as fatal as a
            // failed creation.
            if (xk_TempStack_Create(g_manager.tempStackSize) != MEM_MAIN_STACK)
                XK_FATAL("Memory Manager Error", "Cannot allocate temporary memory stack");
            CreateSizeClasses();
        }
        g_manager.state.store(State::ByStartUp);
        return 0;
    }
    const MemorySettings values = settings ? *settings : MemorySettings{};
    g_manager.stats = HeapStats{};
    if (values.memoryCorruptionSize != 0 && values.memoryCorruptionSize != 4)
        XK_FATAL("Error", "Setting pInput->memory_corruption_size at runtime is obsolete");
    if (values.alignment != 0) {
        // A power of two shares no bit with the number below it: 12 & 11 is 8, so 12 is refused.
        // This return comes before the state changes, so the manager stays uninitialised. Values 4
        // and 8 pass but have no effect.
        if (values.alignment < 4 || (values.alignment & (values.alignment - 1)) != 0)
            return SetError(ERR_MEM_ALIGNMENT);
        if (values.alignment > MEM_DEFAULT_ALIGNMENT)
            g_manager.alignment = values.alignment;
    }
    if (values.heapLimit)
        g_manager.heapLimit = values.heapLimit;
    if (values.tempStackSize)
        g_manager.tempStackSize = values.tempStackSize;
    // Set before anything is created: an allocation made during the steps below would otherwise
    // start initialisation again through ReadyToAllocate.
    g_manager.state.store(State::ByStartUp);
    if (xk_TempStack_Create(g_manager.tempStackSize) != MEM_MAIN_STACK)
        XK_FATAL("Memory Manager Error", "Cannot allocate temporary memory stack");
    CreateStandardPools();
    // Makes 8 bunches of 700, so 5600 child nodes are ready before the pool has to grow.
    g_manager.childPool = xk_Pool_Create(sizeof(ChildNode), 700, 8);
    if (!g_manager.childPool)
        XK_FATAL("Memory Manager Error", "Cannot allocate child memory pool");
    CreateSizeClasses();
    return 0;
}

void xk_Mem_EnsureInit()
{
    if (!xk_Engine_IsStarted())
        ReadyToAllocate();
}

void xk_Mem_Shutdown()
{
    std::lock_guard lock(Lock());
    if (g_manager.state.load() == State::NotInitialised || g_manager.state.load() == State::ShutDown)
        return;
    // The pools keep their memory until the process ends: static objects destroyed later may
    // still hand pool blocks back, and reading their headers must stay valid. From now on pools
    // neither hand out nor take back blocks.
    xk_Mem_Free(g_manager.classes);
    g_manager.classes = nullptr;
    g_manager.classCount = g_manager.classCapacity = 0;
    if (xk_TempStack_Destroy(MEM_MAIN_STACK) != 0)
        XK_FATAL("Memory Manager Error", "Cannot destroy temporary memory stack");
    // The state changes last, so the releases above still run on a working manager.
    g_manager.state.store(State::ShutDown);
}

bool xk_Mem_IsShutDown() { return IsShutDown(); }

void* xk_Mem_VAlloc(size_t size, uint32_t flags, va_list* args)
{
    return HeapAlloc(size, flags, ReadAllocArgs(flags, args));
}

void* xk_Mem_Alloc(size_t size, uint32_t flags, ...)
{
    va_list args;
    va_start(args, flags);
    void* block = xk_Mem_VAlloc(size, flags, &args);
    va_end(args);
    return block;
}

void* xk_Mem_AllocPlain(size_t size) { return HeapAlloc(size, 0, AllocArgs{}); }

void* xk_Mem_AllocArray(size_t count, size_t size)
{
    // Dividing the limit avoids overflow in count * size: for size 16, counts above 16777216 are
    // refused. A size of 0 skips the test and ends as a zero-size request.
    if (size && count > MEM_MAX_BLOCK / size) {
        SetError(ERR_MEM_HEAP);
        return nullptr;
    }
    return HeapAlloc(AlignUp(count * size, g_manager.alignment), MEM_ZERO, AllocArgs{});
}

// The block always moves, even when it shrinks. Children of the old block are not carried over;
// they are freed with it. Size 0 returns null and keeps the old block, so it cannot be used to
// free.
void* xk_Mem_Realloc(void* block, size_t size, uint32_t flags, ...)
{
    va_list args;
    va_start(args, flags);
    const AllocArgs parsed = ReadAllocArgs(flags, &args);
    va_end(args);
    void* grown = HeapAlloc(size, flags, parsed);
    if (!block || !grown)
        return grown;
    const size_t oldSize = xk_Mem_BlockSize(block);
    std::memcpy(grown, block, oldSize < size ? oldSize : size);
    // Unlinks the old block as well as freeing it; a plain free would leave a node through which
    // the parent would free the same block again. The old block must be on this parent's list, or
    // it is not freed.
    if ((flags & MEM_PARENT) && parsed.parent && *parsed.parent)
        xk_Mem_FreeChild(block, *parsed.parent);
    else
        xk_Mem_Free(block);
    return grown;
}

void* xk_Mem_ReallocCallback(void* block, size_t size) { return xk_Mem_Realloc(block, size, 0); }

// The link word in the header decides the route: a pool tag, the mark of a slot already freed, or
// else the head of a heap block's child list. The block is not removed from its own parent's list,
// so an attached child must go through xk_Mem_FreeChild.
void xk_Mem_Free(void* block)
{
    if (!block)
        return;
    const uint64_t link = ReadWord(LinkWord(block));
    if (IsPoolTag(link)) {
        xk_Pool_Free(PoolIndexOf(link), block);
        return;
    }
    if (link == kFreedSlotTag) {
        SetError(ERR_BAD_POOL_MEMORY);
        return;
    }
    std::lock_guard lock(Lock());
    void* head = reinterpret_cast<void*>(link);
    xk_Mem_FreeChildren(&head);
    // Takes off exactly what HeapAlloc added, without padding, and must read the size while the
    // header still exists.
    CountHeap(-1, -int64_t(HeapSize(block) + MEM_HEADER_SIZE));
    std::free(RawStart(block));
    SetError(0);
}

void xk_Mem_FreeCopyA(void* block) { xk_Mem_Free(block); }
void xk_Mem_FreeCopyB(void* block) { xk_Mem_Free(block); }
void xk_Mem_FreeCopyC(void* block) { xk_Mem_Free(block); }

void xk_Mem_HeapFree(void* block) { xk_Mem_Free(block); }

void xk_Mem_FreeIfSet(void* block) { xk_Mem_Free(block); }

void* xk_Mem_FreeAndClear(void* block)
{
    if (block && xk_Mem_IsShutDown() && xk_Mem_BlockPool(block))
        return block;
    xk_Mem_Free(block);
    return nullptr;
}

// The tag is the only optional argument passed on, so flags must not contain MEM_NAME, MEM_PARENT
// or MEM_COPY, which would each expect one more.
void* xk_Mem_New(size_t size, uint32_t flags)
{
    if (size == 0)
        size = 1;
    const unsigned tag = xk_Engine_IsStarted() ? 12 : 13;
    for (;;) {
        if (void* block = xk_Mem_Alloc(size, flags | MEM_TAG, tag))
            return block;
        std::new_handler handler = std::get_new_handler();
        if (!handler)
            throw BadAllocation();
        // The handler must free memory, install another handler, throw or end the program; if it
        // merely returns, the loop repeats. A size above MEM_MAX_BLOCK fails on every round.
        handler();
    }
}

void xk_Mem_DeleteUnlessShutDown(void* block) { xk_Mem_Free(block); }

void* xk_Zlib_Alloc(void*, unsigned count, unsigned size) { return xk_Mem_AllocArray(count, size); }

void xk_Zlib_Free(void*, void* block) { xk_Mem_FreeIfSet(block); }

void xk_Mem_FreeChildren(void** head)
{
    auto* node = static_cast<ChildNode*>(*head);
    while (node) {
        // Read before the node goes back to its pool, after which its fields may no longer be
        // used. Nested children are freed by recursion.
        ChildNode* next = node->next;
        FreeListedChild(*node);
        xk_Pool_Free(g_manager.childPool, node);
        node = next;
    }
    *head = nullptr;
}

void xk_Mem_FreeChild(void* child, void* parent)
{
    std::lock_guard lock(Lock());
    // The two functions take their arguments in opposite order, and as both are void pointers the
    // compiler cannot catch a swap.
    xk_Mem_FreeChildUnlocked(parent, child);
}

void xk_Mem_FreeChildUnlocked(void* parent, void* child)
{
    if (!parent || !child)
        return;
    char* head = ChildHeadWord(parent);
    ChildNode* previous = nullptr;
    for (auto* node = reinterpret_cast<ChildNode*>(ReadWord(head)); node; previous = node, node = node->next) {
        if (node->child != child)
            continue;
        // The node is unlinked before its child is freed, so the list never holds a node whose
        // child is gone. The search ends at the first match.
        if (previous)
            previous->next = node->next;
        else
            WriteWord(head, reinterpret_cast<uint64_t>(node->next));
        FreeListedChild(*node);
        xk_Pool_Free(g_manager.childPool, node);
        return;
    }
}

namespace {

std::atomic<uint32_t> g_memDebugFlags{0};

// A zero-length byte routine is a diagnostic only while MEM_DEBUG_ZERO_LENGTH is set.
bool ZeroLength(size_t length, const char* message)
{
    if (length)
        return false;
    // Relaxed order is enough because the flags guard no other data.
    if (g_memDebugFlags.load(std::memory_order_relaxed) & MEM_DEBUG_ZERO_LENGTH)
        xk_Mem_Diagnostic(message);
    return true;
}

} // namespace

void xk_Mem_SetDebugFlags(uint32_t flags) { g_memDebugFlags.store(flags, std::memory_order_relaxed); }
uint32_t xk_Mem_GetDebugFlags() { return g_memDebugFlags.load(std::memory_order_relaxed); }

void xk_Mem_Diagnostic(const char* message)
{
    // Callers record no source position in this system: the line is reported as 0.
    xk_ReportError("Memory Manager Diagnostics", "%s Ln%d: %s", "", 0, message ? message : "");
}

void MemCopy(size_t length, void* destination, const void* source)
{
    if (!ZeroLength(length, "MemCopy called with zero length"))
        std::memcpy(destination, source, length);
}

void MemMove(size_t length, void* destination, const void* source)
{
    if (!ZeroLength(length, "MemMove called with zero length"))
        std::memmove(destination, source, length);
}

// The length comes last here, but first in MemCopy and MemMove.
void MemFill(void* destination, int value, size_t length)
{
    if (!ZeroLength(length, "MemFill called with zero length"))
        std::memset(destination, value, length);
}

void xk_MemZero(size_t length, void* destination) { MemFill(destination, 0, length); }

// The block must not be null, as its header is read at once. For a pool block the answer is the
// slot's full item size, which can exceed what the caller needed.
size_t xk_Mem_BlockSize(const void* block)
{
    std::lock_guard lock(Lock());
    const uint64_t link = ReadWord(LinkWord(block));
    if (IsPoolTag(link)) {
        const Pool* pool = PoolAt(PoolIndexOf(link));
        return pool ? pool->itemSize : 0;
    }
    return HeapSize(block);
}

int xk_Mem_BlockPool(const void* block)
{
    const uint64_t link = ReadWord(LinkWord(block));
    return IsPoolTag(link) ? PoolIndexOf(link) : 0;
}

int xk_Mem_LastError() { return g_manager.lastError.load(std::memory_order_relaxed); }

HeapStats xk_Mem_HeapStats()
{
    // Must come before the copy, because initialisation resets the statistics and then makes its
    // own allocations.
    xk_Mem_EnsureInit();
    std::lock_guard lock(Lock());
    return g_manager.stats;
}
