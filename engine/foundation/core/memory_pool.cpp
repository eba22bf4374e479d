// Fixed-size pools and size classes of the memory manager.

#include "engine/foundation/core/memory_local.h"

#include "engine/foundation/core/error.h"

#include <algorithm>
#include <cstdlib>

namespace XK::Mem {

// A bunch is items-per-bunch slots followed by one word linking the previous bunch.
static char* BunchLink(const Pool& pool, char* bunch) { return bunch + pool.itemsPerBunch * pool.stride; }

static bool AddBunch(Pool& pool)
{
    char* bunch = static_cast<char*>(
        xk_Mem_Alloc(pool.itemsPerBunch * pool.stride + sizeof(uint64_t), MEM_NO_POOL | MEM_NAME, "POOL BUNCH"));
    if (!bunch)
        return false;
    for (size_t i = 0; i < pool.itemsPerBunch; ++i) {
        char* slot = bunch + i * pool.stride;
        char* next = i + 1 < pool.itemsPerBunch ? slot + pool.stride : pool.freeList;
        WriteWord(slot, reinterpret_cast<uint64_t>(next));
        WriteWord(slot + 8, kFreedSlotTag);
    }
    pool.freeList = bunch;
    WriteWord(BunchLink(pool, bunch), reinterpret_cast<uint64_t>(pool.bunches));
    pool.bunches = bunch;
    pool.totalSlots += pool.itemsPerBunch;
    return true;
}

static size_t PoolAlignment(size_t itemSize)
{
    size_t alignment = g_manager.alignment;
    while (alignment > 1 && itemSize % alignment != 0)
        alignment /= 2;
    return alignment;
}

// Takes the first free slot, adding a bunch when the list is empty; null when that fails.
// The lock is held.
static char* PopFreeSlot(Pool& pool)
{
    if (!pool.freeList && !AddBunch(pool))
        return nullptr;
    char* slot = pool.freeList;
    pool.freeList = reinterpret_cast<char*>(ReadWord(slot));
    ++pool.usedSlots;
    return slot;
}

static void PushFreeSlot(Pool& pool, char* slot)
{
    WriteWord(slot, reinterpret_cast<uint64_t>(pool.freeList));
    WriteWord(slot + 8, kFreedSlotTag);
    pool.freeList = slot;
    --pool.usedSlots;
}

// Writes a taken slot's header and applies the flags; returns the block.
[[gnu::always_inline]] inline void* PrepareBlock(char* slot, const Pool& pool, int index, uint32_t flags, const AllocArgs& args)
{
    if (flags & MEM_ZERO)
        std::memset(slot, 0, pool.stride);
    char* block = slot + MEM_HEADER_SIZE;
    WriteWord(InfoWord(block), 0);
    WriteWord(LinkWord(block), PoolTag(index));
    const int error = (flags & MEM_PARENT) ? AttachChild(block, args.parent) : 0;
    if ((flags & MEM_COPY) && args.source)
        std::memcpy(block, args.source, pool.itemSize);
    SetError(error);
    return block;
}

// A pool open for business, or null with the error set.
static Pool* OpenPool(int index)
{
    Pool* pool = IsShutDown() ? nullptr : PoolAt(index);
    if (!pool)
        SetError(ERR_INVALID_PARAMETER);
    return pool;
}

// The slot comes from the free list; the caller holds the lock.
static void* TakeSlot(int index, uint32_t flags, const AllocArgs& args)
{
    Pool* pool = OpenPool(index);
    if (!pool)
        return nullptr;
    char* slot = PopFreeSlot(*pool);
    if (!slot) {
        SetError(ERR_MEM_POOL_BUNCH);
        return nullptr;
    }
    return PrepareBlock(slot, *pool, index, flags, args);
}

// A block this pool handed out and nobody has freed yet.
static bool IsLiveBlockOf(const void* block, int index)
{
    return PoolAt(index) && ReadWord(LinkWord(block)) == PoolTag(index);
}

struct StandardPool {
    size_t size;
    unsigned bunches;
};
// In creation order; the size-class table reuses the first pool of each size.
constexpr StandardPool kStandardPools[] = {{24, 1}, {48, 4}, {64, 1}, {8, 1}, {12, 1}, {16, 1}, {24, 1}};
static_assert(std::size(kStandardPools) == std::size(Manager{}.standardPools));

void CreateStandardPools()
{
    for (size_t i = 0; i < std::size(kStandardPools); ++i)
        g_manager.standardPools[i] = xk_Pool_Create(kStandardPools[i].size, 0, kStandardPools[i].bunches);
}

static int StandardPoolOfSize(size_t size)
{
    for (size_t i = 0; i < std::size(kStandardPools); ++i)
        if (kStandardPools[i].size == size)
            return g_manager.standardPools[i];
    return 0;
}

void CreateSizeClasses()
{
    g_manager.classCapacity = 16;
    g_manager.classes = static_cast<SizeClass*>(
        xk_Mem_Alloc(sizeof(SizeClass) * g_manager.classCapacity, MEM_ZERO | MEM_NO_POOL));
    g_manager.classCount = 0;
    for (size_t size : {4, 8, 12, 16, 24, 48})
        xk_Pool_RegisterSize(size, 24);
}

// --- Per-thread caches ---------------------------------------------------------------------------
// Per-thread caches of free pool slots. Taking and returning a slot through the cache needs no
// lock; the cache refills from the pool, and hands surplus slots back, in small batches under the
// manager's lock. A slot parked in a cache counts as used by its pool. When a pool index is
// destroyed its generation moves on and every cache drops what it held of the old pool. A thread's
// cache goes back to the pools when the thread ends.

namespace {

constexpr int kBinSlots = 64;
constexpr int kBatch = 32;

struct Bin {
    uint32_t generation;
    int count;
    char* slots[kBinSlots];
};

// Bins are made on a thread's first request to each pool.
struct ThreadCache {
    Bin* bins[MEM_POOL_COUNT];
};

// This thread's cache, made on its first pool request outside the manager's own heap (so that it
// never shows in the statistics). The pointer is a plain thread-local for the fast path, reached
// without a call to the thread-storage resolver (the library is linked into programs, never loaded
// later); the owner object, touched once, hands the cache back when the thread ends.
[[gnu::tls_model("initial-exec")]] thread_local ThreadCache* t_cache = nullptr;
struct CacheOwner {
    ThreadCache* cache = nullptr;
    ~CacheOwner();
};
thread_local CacheOwner t_owner;

uint32_t Generation(int index) { return g_manager.poolGeneration[index - 1].load(std::memory_order_acquire); }

// The thread's bin for a pool, emptied when it still holds slots of a destroyed pool.
Bin* MakeBin(int index)
{
    if (!t_cache) {
        t_cache = static_cast<ThreadCache*>(std::calloc(1, sizeof(ThreadCache)));
        if (!t_cache)
            return nullptr;
        t_owner.cache = t_cache;
    }
    t_cache->bins[index - 1] = static_cast<Bin*>(std::calloc(1, sizeof(Bin)));
    return t_cache->bins[index - 1];
}

[[gnu::always_inline]] inline Bin* BinFor(int index)
{
    Bin* bin = t_cache ? t_cache->bins[index - 1] : nullptr;
    if (!bin && !(bin = MakeBin(index)))
        return nullptr;
    if (const uint32_t generation = Generation(index); bin->generation != generation) {
        bin->generation = generation;
        bin->count = 0;
    }
    return bin;
}

// Moves the oldest `count` slots of the bin back to its pool; the lock is held.
void HandBack(Bin& bin, Pool& pool, int count)
{
    for (int i = 0; i < count; ++i)
        PushFreeSlot(pool, bin.slots[i]);
    for (int i = count; i < bin.count; ++i)
        bin.slots[i - count] = bin.slots[i];
    bin.count -= count;
}

CacheOwner::~CacheOwner()
{
    if (!cache)
        return;
    {
        std::lock_guard lock(Lock());
        for (int index = 1; index <= MEM_POOL_COUNT; ++index) {
            Bin* bin = cache->bins[index - 1];
            Pool* pool = PoolAt(index);
            if (bin && bin->count && pool && bin->generation == Generation(index) && !IsShutDown())
                HandBack(*bin, *pool, bin->count);
        }
    }
    for (Bin* bin : cache->bins)
        std::free(bin);
    std::free(cache);
    cache = nullptr;
    t_cache = nullptr;
}

} // namespace

// The thread's bin for a pool when the lock-free paths may use it as it stands: made, and current
// with the pool's generation. Bins come into step only while their pool is open, so a current bin
// belongs to a pool that is still open and every slot it holds is that pool's.
[[gnu::always_inline]] inline Bin* ReadyBin(int index)
{
    if (unsigned(index - 1) >= unsigned(MEM_POOL_COUNT) || !t_cache)
        return nullptr;
    Bin* bin = t_cache->bins[index - 1];
    return bin && bin->generation == Generation(index) ? bin : nullptr;
}

[[gnu::always_inline]] inline char* CacheTake(int index, Pool& pool)
{
    Bin* bin = BinFor(index);
    if (!bin) {
        std::lock_guard lock(Lock());
        return PopFreeSlot(pool);
    }
    if (bin->count == 0) {
        // Refill with what the free list holds, adding at most one bunch.
        std::lock_guard lock(Lock());
        char* first = PopFreeSlot(pool);
        if (!first)
            return nullptr;
        bin->slots[bin->count++] = first;
        while (bin->count < kBatch && pool.freeList)
            bin->slots[bin->count++] = PopFreeSlot(pool);
    }
    return bin->slots[--bin->count];
}

[[gnu::always_inline]] inline void CacheGive(int index, Pool& pool, char* slot)
{
    Bin* bin = BinFor(index);
    if (!bin || bin->count == kBinSlots) {
        std::lock_guard lock(Lock());
        if (bin)
            HandBack(*bin, pool, kBatch);
        else
            return PushFreeSlot(pool, slot);
    }
    bin->slots[bin->count++] = slot;
}

size_t CachedSlots(int index)
{
    const Bin* bin = t_cache ? t_cache->bins[index - 1] : nullptr;
    return bin && bin->generation == Generation(index) ? size_t(bin->count) : 0;
}

} // namespace XK::Mem

using namespace XK;
using namespace XK::Mem;

int xk_Pool_Create(size_t itemSize, unsigned itemsPerBunch, unsigned bunches)
{
    // Initialising creates pools of its own: let it take its entries before this one is chosen.
    xk_Mem_EnsureInit();
    std::lock_guard lock(Lock());
    if (itemSize == 0 || itemSize > MEM_MAX_BLOCK || IsShutDown()) {
        SetError(ERR_INVALID_PARAMETER);
        return 0;
    }
    int index = 0;
    while (index < MEM_POOL_COUNT && g_manager.pools[index])
        ++index;
    if (index == MEM_POOL_COUNT) {
        SetError(ERR_MEM_POOL_TABLE_FULL);
        return 0;
    }
    auto* pool = static_cast<Pool*>(xk_Mem_Alloc(sizeof(Pool), MEM_ZERO | MEM_NO_POOL | MEM_NAME, "MemoryPool"));
    if (!pool)
        return 0;
    g_manager.pools[index] = pool;
    pool->itemSize = itemSize;
    pool->alignment = PoolAlignment(itemSize);
    pool->itemsPerBunch = itemsPerBunch ? itemsPerBunch : (itemSize < 3000 ? 3000 / itemSize : 1);
    pool->stride = AlignUp(itemSize + MEM_HEADER_SIZE, pool->alignment);
    for (unsigned i = 0; i < std::max(bunches, 1u); ++i) {
        if (!AddBunch(*pool)) {
            // A pool that cannot be made whole is not left half-made in the table.
            xk_Pool_Destroy(index + 1);
            SetError(i == 0 ? ERR_MEM_POOL_FIRST_BUNCH : ERR_MEM_POOL_BUNCH);
            return 0;
        }
    }
    SetError(0);
    return index + 1;
}

void* xk_Pool_VAllocUnlocked(int pool, uint32_t flags, va_list* args)
{
    return TakeSlot(pool, flags, ReadAllocArgs(flags, args));
}

void* xk_Pool_VAlloc(int index, uint32_t flags, va_list* args)
{
    const AllocArgs parsed = ReadAllocArgs(flags, args);
    if (flags & MEM_PARENT) {
        std::lock_guard lock(Lock());
        return TakeSlot(index, flags, parsed);
    }
    // The common case takes a slot from this thread's cache without the lock.
    Pool* pool = OpenPool(index);
    if (!pool)
        return nullptr;
    char* slot = CacheTake(index, *pool);
    if (!slot) {
        SetError(ERR_MEM_POOL_BUNCH);
        return nullptr;
    }
    return PrepareBlock(slot, *pool, index, flags, parsed);
}

void* xk_Pool_Alloc(int index, uint32_t flags, ...)
{
    // The most common request of all, a plain block with a slot waiting in this thread's cache, is
    // served here without a call; everything else takes the general path.
    if (flags == 0 && !IsShutDown()) {
        if (Bin* bin = ReadyBin(index); bin && bin->count > 0)
            return PrepareBlock(bin->slots[--bin->count], *PoolAt(index), index, 0, AllocArgs{});
    }
    va_list args;
    va_start(args, flags);
    void* block = xk_Pool_VAlloc(index, flags, &args);
    va_end(args);
    return block;
}

void* xk_Pool_FreeUnlocked(void* block, int index)
{
    if (IsShutDown())
        return nullptr;
    if (!block) {
        SetError(0);
        return nullptr;
    }
    if (!IsLiveBlockOf(block, index)) {
        SetError(ERR_BAD_POOL_MEMORY);
        return nullptr;
    }
    void* head = reinterpret_cast<void*>(ReadWord(InfoWord(block)));
    xk_Mem_FreeChildren(&head);
    PushFreeSlot(*PoolAt(index), static_cast<char*>(block) - MEM_HEADER_SIZE);
    SetError(0);
    return nullptr;
}

// Every free but the plainest: children to free, a block that is not ours, a full or missing bin.
[[gnu::noinline]] static void* FreeGeneral(int index, void* block)
{
    // A block with children, or one that is not ours, takes the locked path.
    if (!block || !IsLiveBlockOf(block, index) || ReadWord(InfoWord(block)) != 0) {
        std::lock_guard lock(Lock());
        return xk_Pool_FreeUnlocked(block, index);
    }
    WriteWord(LinkWord(block), kFreedSlotTag);
    CacheGive(index, *PoolAt(index), static_cast<char*>(block) - MEM_HEADER_SIZE);
    SetError(0);
    return nullptr;
}

void* xk_Pool_Free(int index, void* block)
{
    if (IsShutDown())
        return nullptr;
    // A live block of this pool without children goes straight back to this thread's bin.
    Bin* bin = block ? ReadyBin(index) : nullptr;
    if (bin && bin->count < kBinSlots && ReadWord(LinkWord(block)) == PoolTag(index) && ReadWord(InfoWord(block)) == 0) {
        WriteWord(LinkWord(block), kFreedSlotTag);
        bin->slots[bin->count++] = static_cast<char*>(block) - MEM_HEADER_SIZE;
        SetError(0);
        return nullptr;
    }
    return FreeGeneral(index, block);
}

int xk_Pool_Destroy(int index)
{
    std::lock_guard lock(Lock());
    if (IsShutDown())
        return 0;  // blocks of the pool may still be handed back; its memory stays to the end
    Pool* pool = PoolAt(index);
    if (!pool)
        return SetError(ERR_INVALID_PARAMETER);
    for (char* bunch = pool->bunches; bunch;) {
        char* previous = reinterpret_cast<char*>(ReadWord(BunchLink(*pool, bunch)));
        xk_Mem_Free(bunch);
        bunch = previous;
    }
    xk_Mem_Free(pool);
    g_manager.pools[index - 1] = nullptr;
    g_manager.poolGeneration[index - 1].fetch_add(1);  // slots parked in thread caches are void
    return SetError(0);
}

int xk_Pool_ForSize(size_t size)
{
    if (size == 0)
        return 0;
    xk_Mem_EnsureInit();
    std::lock_guard lock(Lock());
    size = AlignUp(size, 4);
    const SizeClass* end = g_manager.classes + g_manager.classCount;
    const SizeClass* found =
        std::lower_bound(static_cast<const SizeClass*>(g_manager.classes), end, size, [](const SizeClass& c, size_t s) { return c.size < s; });
    if (found != end && found->size == size)
        return found->pool;
    return xk_Pool_RegisterSize(size, 8);
}

int xk_Pool_RegisterSize(size_t size, unsigned itemsPerBunch)
{
    std::lock_guard lock(Lock());
    if (!g_manager.classes) {
        SetError(ERR_INVALID_PARAMETER);
        return 0;
    }
    if (size > 256)
        itemsPerBunch = std::max<unsigned>(1, unsigned(2048 / size));
    if (g_manager.classCount == g_manager.classCapacity) {
        auto* grown = static_cast<SizeClass*>(
            xk_Mem_Realloc(g_manager.classes, sizeof(SizeClass) * (g_manager.classCapacity + 8), MEM_NO_POOL));
        if (!grown)
            return 0;
        g_manager.classes = grown;
        g_manager.classCapacity += 8;
    }
    SizeClass entry{size, StandardPoolOfSize(size), false};
    if (!entry.pool) {
        entry.pool = xk_Pool_Create(size, itemsPerBunch, 1);
        entry.createdHere = true;
        if (!entry.pool)
            return 0;
    }
    SizeClass* end = g_manager.classes + g_manager.classCount;
    SizeClass* at = std::upper_bound(g_manager.classes, end, size, [](size_t s, const SizeClass& c) { return s < c.size; });
    std::move_backward(at, end, end + 1);
    *at = entry;
    ++g_manager.classCount;
    SetError(0);
    return entry.pool;
}

size_t xk_Pool_ItemSize(int index)
{
    std::lock_guard lock(Lock());
    const Pool* pool = PoolAt(index);
    return pool ? pool->itemSize : 0;
}

size_t xk_Pool_UsedSlots(int index)
{
    std::lock_guard lock(Lock());
    const Pool* pool = PoolAt(index);
    return pool ? pool->usedSlots - CachedSlots(index) : 0;
}

size_t xk_Pool_TotalSlots(int index)
{
    std::lock_guard lock(Lock());
    const Pool* pool = PoolAt(index);
    return pool ? pool->totalSlots : 0;
}
