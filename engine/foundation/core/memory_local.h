#pragma once
// Internals of the memory manager shared by its source files.

#include "engine/foundation/core/error.h"
#include "engine/foundation/core/memory.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>

namespace XK::Mem {

// The optional arguments of one allocation, read once from the caller's cursor.
struct AllocArgs {
    void** parent = nullptr;
    const void* source = nullptr;
};
inline AllocArgs ReadAllocArgs(uint32_t flags, va_list* args)
{
    AllocArgs parsed;
    if (!args)
        return parsed;
    if (flags & MEM_NAME)
        (void)va_arg(*args, const char*);
    if (flags & MEM_TAG)
        (void)va_arg(*args, unsigned);
    if (flags & MEM_PARENT)
        parsed.parent = va_arg(*args, void**);
    if (flags & MEM_COPY)
        parsed.source = va_arg(*args, const void*);
    return parsed;
}

// Block header, the 16 bytes below every block. Heap and stack blocks: `info` holds the padding
// (4-byte words between the raw start and the header) in bits 0-7 and the requested size above;
// `link` is the head of the child list (an even address, 0 when none). Pool blocks: `info` is the
// head of the child list and `link` is pool index * 2 + 1 (odd). Pool slots may be only 4-byte
// aligned, so the words are read and written with memcpy.
inline constexpr unsigned kPaddingBits = 8;
inline constexpr uint64_t kPaddingMask = (1u << kPaddingBits) - 1;

inline uint64_t ReadWord(const void* at)
{
    uint64_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}
inline void WriteWord(void* at, uint64_t value) { std::memcpy(at, &value, sizeof value); }

inline char* InfoWord(const void* block) { return const_cast<char*>(static_cast<const char*>(block)) - 16; }
inline char* LinkWord(const void* block) { return const_cast<char*>(static_cast<const char*>(block)) - 8; }

inline bool IsPoolTag(uint64_t link) { return (link & 1) != 0 && link >= 3; }
// The link word of a pool slot on its free list: odd, so no heap free takes it for a child list,
// and below 3, so it names no pool.
inline constexpr uint64_t kFreedSlotTag = 1;
inline uint64_t PoolTag(int pool) { return uint64_t(pool) * 2 + 1; }
// The pool index a pool tag names.
inline int PoolIndexOf(uint64_t link) { return int((link - 1) / 2); }

// Where the block's child-list head lives.
inline char* ChildHeadWord(const void* block)
{
    return IsPoolTag(ReadWord(LinkWord(block))) ? InfoWord(block) : LinkWord(block);
}

inline void WriteHeapHeader(void* block, size_t paddingWords, size_t size)
{
    WriteWord(InfoWord(block), (uint64_t(size) << kPaddingBits) | paddingWords);
    WriteWord(LinkWord(block), 0);
}
inline size_t HeapSize(const void* block) { return size_t(ReadWord(InfoWord(block)) >> kPaddingBits); }
inline size_t HeapPaddingBytes(const void* block) { return size_t(ReadWord(InfoWord(block)) & kPaddingMask) * 4; }
// The start of the raw system block (or stack position) a heap or stack block was carved from.
inline char* RawStart(const void* block) { return InfoWord(block) - HeapPaddingBytes(block); }

inline uintptr_t AlignUp(uintptr_t value, size_t alignment) { return (value + alignment - 1) & ~uintptr_t(alignment - 1); }

// One node of a child list, an item of the child-list pool.
struct ChildNode {
    ChildNode* next;
    void* child;
    uint32_t pool;
};

struct Pool {
    size_t itemsPerBunch;
    size_t itemSize;
    size_t stride;
    size_t totalSlots;
    size_t usedSlots;  // slots off the free list: handed out, or parked in a thread cache
    char* bunches;   // the newest bunch; each bunch's trailing word links the previous
    char* freeList;  // the first free slot; each free slot's first word links the next
    size_t alignment;
};

inline constexpr int kOverflowSlots = 15;
struct OverflowNode {
    OverflowNode* next;
    void* blocks[kOverflowSlots];
};

struct TempStack {
    char* base;
    char* top;
    char* end;
    size_t size;
    OverflowNode* overflow;
    std::thread::id owner;
};

struct SizeClass {
    size_t size;
    int pool;
    bool createdHere;
};

enum class State { NotInitialised, OnDemand, ByStartUp, ShutDown };

struct Manager {
    std::atomic<State> state{State::NotInitialised};
    size_t alignment = MEM_DEFAULT_ALIGNMENT;
    size_t tempStackSize = 131072;
    uint64_t heapLimit = 0;
    std::atomic<int> lastError{0};
    HeapStats stats;
    Pool* pools[MEM_POOL_COUNT] = {};
    // Bumped when a pool index is destroyed, so that thread caches drop slots of the old pool.
    std::atomic<uint32_t> poolGeneration[MEM_POOL_COUNT] = {};
    TempStack* stacks[MEM_STACK_COUNT] = {};
    int standardPools[7] = {};
    int childPool = 0;
    SizeClass* classes = nullptr;
    int classCount = 0;
    int classCapacity = 0;
};

// Constant-initialised, so it is usable from the first allocation of static initialisation on.
extern Manager g_manager;
// The manager's recursive lock, created on first use and never destroyed.
std::recursive_mutex& Lock();

// Sets the manager's last error; a non-zero code also goes to the engine's last-error record.
// Returns the code.
inline int SetError(int code)
{
    g_manager.lastError.store(code, std::memory_order_relaxed);
    return code ? xk_SetLastError(code) : 0;
}

inline bool IsShutDown() { return g_manager.state.load(std::memory_order_relaxed) == State::ShutDown; }

inline Pool* PoolAt(int index)
{
    return (index < 1 || index > MEM_POOL_COUNT) ? nullptr : g_manager.pools[index - 1];
}

// Heap allocation with parsed arguments; the lock may or may not be held.
void* HeapAlloc(size_t size, uint32_t flags, const AllocArgs& args);
// The alignment a request asks for: the flag's, never below the default.
size_t AlignmentFor(uint32_t flags);
// Links a new block under the parent held in *parent (null: nothing). Returns 0 or an error.
int AttachChild(void* block, void** parent);
// Checks the manager can allocate now (initialising it on demand).
bool ReadyToAllocate();

// Slots of the pool parked in this thread's cache.
size_t CachedSlots(int index);
void CreateSizeClasses();
void CreateStandardPools();

} // namespace XK::Mem
