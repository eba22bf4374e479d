#pragma once
// The engine memory manager: the one allocator of the whole program.
//
// Three kinds of storage:
//  - heap blocks from the system heap, each preceded by a 16-byte header (size and alignment
//    padding, then the head of the block's child list);
//  - blocks from fixed-size pools, kept in a table of 256 pools named by a 1-based pool index
//    (0 means no pool); each slot carries a 16-byte header (child list, pool tag);
//  - blocks from temporary mark-and-release stacks, a table of 10 named by a 1-based index; stack 1
//    is the main stack every caller uses.
// Any heap or pool block can be made the child of another at allocation time; freeing the parent
// frees its children, the last attached first.
//
// Blocks are aligned to the default alignment (16 bytes) unless the flags ask for more; a pool's
// blocks are aligned to the largest power of two up to 16 that divides its item size.
//
// Errors: every operation that fails sets the manager's own last error (xk_Mem_LastError) and
// copies the code into the engine's last-error record; every operation that succeeds sets the
// manager's last error to 0. Faults of the manager itself raise the fatal report.
//
// Threads: one recursive lock guards all shared state, so every function may be called from any
// thread, except the ones marked "Unlocked", which expect the lock held or data no other thread
// touches. A temporary stack belongs to the thread that placed its latest block; other threads'
// requests get heap blocks ("overflow" blocks) until the stack is empty again.
//
// Life cycle: the first allocation initialises the manager with the defaults; engine shut-down
// calls xk_Mem_Shutdown last. The pools and stacks are gone from then on: freeing a pool block does
// nothing, while heap blocks (every object from operator new) are still served and released, so the
// last steps of shut-down and static objects destroyed at process exit stay safe.

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <new>

namespace XK {

// Allocation flags. The optional arguments follow the flags in this fixed order, each present only
// when its flag is set: name (const char*), tag (unsigned), parent (void** : the address of the
// variable that holds the parent block), copy source (const void*).
inline constexpr uint32_t MEM_ZERO = 0x1;         // fill the block with zeros
inline constexpr uint32_t MEM_NAME = 0x10;        // a name argument follows (read and dropped)
inline constexpr uint32_t MEM_COPY = 0x20;        // a source follows: copy the block's size from it
inline constexpr uint32_t MEM_TAG = 0x40;         // a tag argument follows (read and dropped)
inline constexpr uint32_t MEM_PARENT = 0x80;      // a parent argument follows: become its child
inline constexpr uint32_t MEM_NO_POOL = 0x400;    // always a heap block
inline constexpr uint32_t MEM_ALIGNED = 0x10000;  // bits 12-14 hold e: align to 8 << e bytes
// Flags accepted and ignored.
inline constexpr uint32_t MEM_IGNORED = 0x2 | 0x200 | 0x800;

// MEM_ALIGNED with an alignment of 8 << e bytes (e from 0 to 7: 8 to 1024 bytes). The block is
// never aligned below the default alignment.
constexpr uint32_t MemAlign(unsigned e) { return MEM_ALIGNED | ((e & 7u) << 12); }

inline constexpr size_t MEM_HEADER_SIZE = 16;
inline constexpr size_t MEM_DEFAULT_ALIGNMENT = 16;
// The largest block the manager hands out; larger requests fail with ERR_MEM_HEAP.
inline constexpr size_t MEM_MAX_BLOCK = 0x10000000;
inline constexpr int MEM_POOL_COUNT = 256;
inline constexpr int MEM_STACK_COUNT = 10;
// The main temporary stack.
inline constexpr int MEM_MAIN_STACK = 1;

// Values engine start-up may pass to xk_Mem_Init. Zero keeps a default.
struct MemorySettings {
    uint32_t alignment = 0;            // power of two of at least 4; never below 16 here
    uint32_t tempStackSize = 0;        // bytes of the main temporary stack (default 128 KB)
    uint64_t heapLimit = 0;            // heap bytes beyond which the program stops (0: none)
    uint32_t memoryCorruptionSize = 0; // obsolete: 0 or 4
};

// Heap statistics. Each heap block counts its requested size plus its header; pool and stack
// blocks are not counted (the bunches and stack memory they live in are).
struct HeapStats {
    uint64_t blocksNow = 0;
    uint64_t blocksEver = 0;
    uint64_t bytesNow = 0;
    uint64_t bytesPeak = 0;
    uint64_t bytesEver = 0;
};

// The exception operator new throws when no memory can be had.
class BadAllocation : public std::bad_alloc {
public:
    const char* what() const noexcept override { return "bad allocation"; }
};

} // namespace XK

// --- Life cycle -----------------------------------------------------------------------------

// Initialises the manager (settings may be null). On an initialised manager it only records that
// start-up has run and applies nothing. Returns 0 or ERR_MEM_ALIGNMENT.
int xk_Mem_Init(const XK::MemorySettings* settings);
// Initialises with the defaults unless the engine has started.
void xk_Mem_EnsureInit();
// Closes the pools and destroys the size classes and the main stack. From then on heap blocks are
// still allocated and freed; pool and stack requests fail, pool-block frees do nothing and the
// pools' memory stays until the process ends.
void xk_Mem_Shutdown();
// True once xk_Mem_Shutdown has run.
bool xk_Mem_IsShutDown();

// --- General blocks ---------------------------------------------------------------------------

// A heap block of size bytes, or null (size 0 gives null without an error). Free with xk_Mem_Free.
void* xk_Mem_Alloc(size_t size, uint32_t flags, ...);
// The same with an argument cursor, advanced past the optional arguments (null when none flagged).
void* xk_Mem_VAlloc(size_t size, uint32_t flags, va_list* args);
// xk_Mem_VAlloc with no flags.
void* xk_Mem_AllocPlain(size_t size);
// count x size rounded up to the default alignment, zero-filled; null on overflow.
void* xk_Mem_AllocArray(size_t count, size_t size);
// A new block of size bytes holding the old block's bytes (as many as fit); the old block is freed,
// or, when MEM_PARENT names a parent, removed from that parent's child list and freed. A null old
// block makes this an allocation. When the new block cannot be had, returns null and the old block
// stays valid.
void* xk_Mem_Realloc(void* block, size_t size, uint32_t flags, ...);
// Resize with no flags (the resize callback handed to libraries).
void* xk_Mem_ReallocCallback(void* block, size_t size);
// Frees a heap or pool block and its children. Does nothing for null, or for a pool block after
// shut-down.
void xk_Mem_Free(void* block);
// Three more entries with exactly xk_Mem_Free's behaviour (the attribute behaviours free through them).
void xk_Mem_FreeCopyA(void* block);
void xk_Mem_FreeCopyB(void* block);
void xk_Mem_FreeCopyC(void* block);
// Frees the block when it is not null.
void xk_Mem_FreeIfSet(void* block);
// Frees a non-null block and returns null; a pool block after shut-down is returned unchanged.
void* xk_Mem_FreeAndClear(void* block);
// The heap half of xk_Mem_Free (a pool block handed to it still goes to its pool).
void xk_Mem_HeapFree(void* block);
// The allocation behind operator new: size 0 counts as 1; never returns null (calls the installed
// new-handler and retries, then throws XK::BadAllocation). Aligned to at least 16 bytes.
void* xk_Mem_New(size_t size, uint32_t flags);
// xk_Mem_Free behind operator delete: safe after shut-down.
void xk_Mem_DeleteUnlessShutDown(void* block);
// The inflater's allocation callbacks (the context is unused).
void* xk_Zlib_Alloc(void* context, unsigned count, unsigned size);
void xk_Zlib_Free(void* context, void* block);

// --- Parents and children ---------------------------------------------------------------------

// Frees every child on the list whose head is at *head, and its node; leaves the head null.
// Unlocked.
void xk_Mem_FreeChildren(void** head);
// Removes child from parent's child list and frees it (through its pool or the heap). Does nothing
// when either is null or the child is not on the list.
void xk_Mem_FreeChild(void* child, void* parent);
void xk_Mem_FreeChildUnlocked(void* parent, void* child);

// --- Pools -------------------------------------------------------------------------------------

// Creates a pool of itemSize-byte items, growing itemsPerBunch at a time (0: 3000 / itemSize, at
// least 1), with `bunches` bunches made at once. Returns the pool index (1 to 256) or 0
// (ERR_MEM_POOL_TABLE_FULL, ERR_MEM_POOL_FIRST_BUNCH, ERR_MEM_POOL_BUNCH, ERR_INVALID_PARAMETER).
int xk_Pool_Create(size_t itemSize, unsigned itemsPerBunch, unsigned bunches);
// A block of the pool's item size, or null. Free with xk_Pool_Free or xk_Mem_Free.
void* xk_Pool_Alloc(int pool, uint32_t flags, ...);
void* xk_Pool_VAlloc(int pool, uint32_t flags, va_list* args);
void* xk_Pool_VAllocUnlocked(int pool, uint32_t flags, va_list* args);
// Frees the block's children and returns its slot to the pool. A block that is not a live block
// of this pool is refused with ERR_BAD_POOL_MEMORY and left alone. Returns null.
void* xk_Pool_Free(int pool, void* block);
void* xk_Pool_FreeUnlocked(void* block, int pool);
// Frees every bunch and the pool record; blocks still handed out are gone with their bunches.
// Does nothing after shut-down. Returns 0 or an error code.
int xk_Pool_Destroy(int pool);
// The shared pool of a size class: the size rounded up to a multiple of 4; an unknown size gets a
// new class. 0 for size 0 or on failure.
int xk_Pool_ForSize(size_t size);
// Adds a size class (sizes 8, 12, 16, 24, 48 and 64 reuse the standard pools) and returns its pool.
int xk_Pool_RegisterSize(size_t size, unsigned itemsPerBunch);
// Item size of a pool (0 for an unused index).
size_t xk_Pool_ItemSize(int pool);
// Slots handed out and slots in all bunches of a pool (0 for an unused index).
size_t xk_Pool_UsedSlots(int pool);
size_t xk_Pool_TotalSlots(int pool);

// --- Temporary stacks ---------------------------------------------------------------------------

// Creates a stack of size bytes. Returns its index (1 to 10) or 0
// (ERR_MEM_STACK_CREATE).
int xk_TempStack_Create(size_t size);
// A block on the stack, or an overflow heap block when the stack is full or another thread's
// blocks are on it. Release with xk_TempStack_Free.
void* xk_TempStack_Alloc(int stack, size_t size, uint32_t flags, ...);
// Releases a block of the main stack and every block placed after it, or frees one of its overflow
// blocks. Returns 0, ERR_MEM_STACK_RELEASED (already released) or ERR_MEM_STACK_NOT_FOUND.
int xk_TempStack_Free(void* block);
// Frees the stack's memory, its overflow blocks and its record. Returns 0 or ERR_INVALID_PARAMETER.
int xk_TempStack_Destroy(int stack);
// The configured size of the main stack.
size_t xk_TempStack_DefaultSize();

// --- Byte routines and queries ------------------------------------------------------------------

// Memory-debug flags: nothing in the program sets them. With MEM_DEBUG_ZERO_LENGTH the byte
// routines report a zero length through xk_Mem_Diagnostic (a fatal report).
inline constexpr uint32_t MEM_DEBUG_ZERO_LENGTH = 0x10;
void xk_Mem_SetDebugFlags(uint32_t flags);
uint32_t xk_Mem_GetDebugFlags();
// Reports a memory-debugging diagnostic as the fatal report "Memory Manager Diagnostics".
void xk_Mem_Diagnostic(const char* message);

void MemCopy(size_t length, void* destination, const void* source);
void MemMove(size_t length, void* destination, const void* source);
void MemFill(void* destination, int value, size_t length);
void xk_MemZero(size_t length, void* destination);
// The pool's item size for a pool block, else the requested size in the header.
size_t xk_Mem_BlockSize(const void* block);
// The pool index of a pool block, else 0.
int xk_Mem_BlockPool(const void* block);
// The manager's last error: 0 after a successful operation.
int xk_Mem_LastError();
// The heap statistics.
XK::HeapStats xk_Mem_HeapStats();

namespace XK {

// Standard-library allocator over the memory manager, for containers whose storage must come
// from it explicitly (xkText). Allocation never returns null; release is safe after shut-down.
template <class T>
struct STL_allocator {
    static_assert(alignof(T) <= MEM_DEFAULT_ALIGNMENT);
    using value_type = T;

    STL_allocator() noexcept = default;
    template <class U>
    STL_allocator(const STL_allocator<U>&) noexcept
    {
    }
    T* allocate(size_t count)
    {
        if (count > MEM_MAX_BLOCK / sizeof(T))
            throw BadAllocation();
        return static_cast<T*>(xk_Mem_New(count * sizeof(T), 0));
    }
    void deallocate(T* block, size_t) noexcept { xk_Mem_DeleteUnlessShutDown(block); }
    friend bool operator==(const STL_allocator&, const STL_allocator&) noexcept { return true; }
};

} // namespace XK
