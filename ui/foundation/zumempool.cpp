#include "zumempool.h"
#include "zumempool_p.h"

#include <windows.h>

#include <malloc.h>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#define ZU_COLD __attribute__((noinline, cold))

namespace
{

constexpr uint32_t kBlockSizes[ZuMemPool::kClassCount] = {8,  16,  24,  32,  48,  64, 80,
                                                          96, 128, 160, 192, 224, 256};
constexpr uintptr_t kAlign = ZuMemPool::kPayloadAlign;
// Bytes from a chunk's base to its first header: puts every payload on a kAlign boundary.
constexpr uintptr_t kLeadIn = kAlign - 2;
constexpr uint16_t kFreeFlag = 1;
constexpr int kIndexShift = 6;

constexpr const wchar_t* kAllocCorrupt = L"mp_alloc - detect block 0x%08X corrupt!";
constexpr const wchar_t* kRepeatFree = L"mp_free - repeat free block 0x%08X!";
constexpr const wchar_t* kFreeCorrupt = L"mp_free - detect block 0x%08X corrupt!";
constexpr const wchar_t* kNotInPool = L"mp_free - block 0x%08X not in mem pool!";

// Results of poolChunkOf besides a chunk index.
constexpr int kHeapBlock = -1;
constexpr int kStrayAddress = -2; // inside a chunk, but no block begins there

struct MpClass
{
    uint32_t lastChunkSize;
    uint16_t* freeHead; // header of the first free block, null when the list is empty
};

struct MpChunk
{
    uint8_t* base;
    uint32_t size;
    MpClass* cls;
    uint32_t blockSize;
    uint32_t blockCount;
    uint32_t
        slotReciprocal; // floor(2^32 / slot) + 1: offset / slot without a division for offsets below 2^20
};

MpClass g_classes[ZuMemPool::kClassCount];
MpChunk g_chunks[ZuMemPool::kMaxChunks];
// Chunk indexes ordered by base address: finds the chunk holding an address without touching the address.
uint16_t g_byAddress[ZuMemPool::kMaxChunks];
volatile LONG g_chunkCount = 0;
uint32_t g_chunkLimit = ZuMemPool::kMaxChunks;
uint32_t g_lastFound = 0; // the chunk chunkContaining found last

// The lock over classes, chunks, headers and free lists. The work under it is a handful of instructions, so
// a waiter spins briefly and then gives up its time slice until the holder is done.
std::atomic<bool> g_lock{false};
bool g_disabled = false;
std::atomic<bool> g_initialised{false};
INIT_ONCE g_initOnce = INIT_ONCE_STATIC_INIT;
std::atomic<ZuMemPoolReporter> g_reporter{nullptr};
std::atomic<const ZuMemPoolDebugHeap*> g_debugHeap{nullptr};

// The debug heap's size of the block: non-zero when the block is the heap's own.
uint32_t debugHeapSize(const ZuMemPoolDebugHeap* heap, void* block)
{
    return heap && block ? heap->size(block) : 0;
}

// A fault found under the lock; reported once the lock is left, so that a modal report (whose message loop
// may run code that allocates) never runs inside the pool's lock.
struct Report
{
    const wchar_t* format = nullptr;
    const void* block = nullptr;
};

ZU_COLD void waitForLock()
{
    for (int spins = 0;
         g_lock.load(std::memory_order_relaxed) || g_lock.exchange(true, std::memory_order_acquire); ++spins)
    {
        if (spins < 64)
            YieldProcessor();
        else
            Sleep(spins < 128 ? 0 : 1);
    }
}

inline void lock()
{
    if (g_lock.exchange(true, std::memory_order_acquire))
        waitForLock();
}

inline void unlock()
{
    g_lock.store(false, std::memory_order_release);
}

BOOL CALLBACK initOnce(PINIT_ONCE, PVOID, PVOID*)
{
    g_disabled = ZuMemPool::commandLineDisablesPool(GetCommandLineW());
    g_initialised.store(true, std::memory_order_release);
    return TRUE;
}

inline void mp_init()
{
    if (!g_initialised.load(std::memory_order_acquire))
        InitOnceExecuteOnce(&g_initOnce, initOnce, nullptr, nullptr);
}

inline int sizeClassOf(uint32_t size)
{
    if (size <= 32)
        return size ? static_cast<int>((size - 1) / 8) : 0;
    if (size <= 96)
        return 4 + static_cast<int>((size - 33) / 16);
    return 8 + static_cast<int>((size - 97) / 32);
}

inline uint32_t slotSize(uint32_t blockSize)
{
    return blockSize + static_cast<uint32_t>(kAlign);
}

inline uint16_t* headerOf(const void* payload)
{
    return reinterpret_cast<uint16_t*>(const_cast<uint8_t*>(static_cast<const uint8_t*>(payload)) - 2);
}

inline uint8_t* payloadOf(uint16_t* header)
{
    return reinterpret_cast<uint8_t*>(header + 1);
}

inline uint16_t readGuard(const uint8_t* payload, uint32_t blockSize)
{
    uint16_t guard;
    std::memcpy(&guard, payload + blockSize, sizeof guard);
    return guard;
}

inline void writeGuard(uint8_t* payload, uint32_t blockSize)
{
    const uint16_t guard = ZuMemPool::kGuard;
    std::memcpy(payload + blockSize, &guard, sizeof guard);
}

inline uint16_t* readLink(const uint8_t* payload)
{
    uint16_t* next;
    std::memcpy(&next, payload, sizeof next);
    return next;
}

inline void writeLink(uint8_t* payload, uint16_t* next)
{
    std::memcpy(payload, &next, sizeof next);
}

void formatReport(wchar_t* out, size_t capacity, const wchar_t* format, const void* block)
{
    // The texts print the address as "%08X": eight upper-case hex digits, more when a 64-bit address needs
    // them.
    wchar_t digits[2 * sizeof(uintptr_t) + 1];
    swprintf(digits, sizeof digits / sizeof *digits, L"%08llX",
             static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(block)));
    const wchar_t* mark = std::wcsstr(format, L"%08X");
    size_t used = 0;
    auto put = [&](const wchar_t* text, size_t n)
    {
        n = std::min(n, capacity - 1 - used);
        std::wmemcpy(out + used, text, n);
        used += n;
    };
    if (mark)
    {
        put(format, static_cast<size_t>(mark - format));
        put(digits, std::wcslen(digits));
        put(mark + 4, std::wcslen(mark + 4));
    }
    else
    {
        put(format, std::wcslen(format));
    }
    out[used] = 0;
}

ZU_COLD void report(const Report& r)
{
    if (!r.format)
        return;
    wchar_t text[4095];
    formatReport(text, sizeof text / sizeof *text, r.format, r.block);
    ZuMemPoolReporter reporter = g_reporter.load();
    (reporter ? reporter : &ZuMemPool::showReport)(text, ZuMemPool::kReportCaption);
}

inline bool chunkHolds(const MpChunk& c, const void* addr)
{
    return reinterpret_cast<uintptr_t>(addr) - reinterpret_cast<uintptr_t>(c.base) < c.size;
}

ZU_COLD int searchChunk(const void* addr)
{
    const uintptr_t a = reinterpret_cast<uintptr_t>(addr);
    uint32_t lo = 0, hi = static_cast<uint32_t>(g_chunkCount);
    while (lo < hi)
    {
        const uint32_t mid = (lo + hi) / 2;
        const MpChunk& c = g_chunks[g_byAddress[mid]];
        if (a < reinterpret_cast<uintptr_t>(c.base))
            hi = mid;
        else if (!chunkHolds(c, addr))
            lo = mid + 1;
        else
            return static_cast<int>(g_lastFound = g_byAddress[mid]);
    }
    return -1;
}

// The chunk whose address range holds addr, or -1. Under the lock.
inline int chunkContaining(const void* addr)
{
    // Blocks freed together mostly come from the same chunk: try the last one found first.
    if (g_lastFound < static_cast<uint32_t>(g_chunkCount) && chunkHolds(g_chunks[g_lastFound], addr))
        return static_cast<int>(g_lastFound);
    return searchChunk(addr);
}

// Whether payload is where a block of chunk k begins and its header names that chunk. Under the lock.
inline bool isBlockOfChunk(const void* payload, int k)
{
    const MpChunk& c = g_chunks[k];
    const uintptr_t offset = reinterpret_cast<uintptr_t>(payload) - reinterpret_cast<uintptr_t>(c.base);
    if (offset < kAlign || offset >= c.size)
        return false;
    const uint32_t relative = static_cast<uint32_t>(offset - kAlign);
    const uint32_t slot = static_cast<uint32_t>((uint64_t(relative) * c.slotReciprocal) >> 32);
    if (slot * slotSize(c.blockSize) != relative || slot >= c.blockCount)
        return false;
    return (*headerOf(payload) >> kIndexShift) == static_cast<uint16_t>(k);
}

// A pool block's chunk index, kHeapBlock for blocks of the heap, or kStrayAddress for an address inside a
// chunk where no block begins (or whose header names another chunk). Under the lock.
inline int poolChunkOf(const void* payload)
{
    if (reinterpret_cast<uintptr_t>(payload) % kAlign != 0)
        return chunkContaining(payload) < 0 ? kHeapBlock : kStrayAddress;
    const int k = chunkContaining(headerOf(payload));
    if (k < 0)
        return kHeapBlock;
    return isBlockOfChunk(payload, k) ? k : kStrayAddress;
}

// Whether a free-list link may be followed: the header of a block of the same class. A link into the chunk
// named by hint (that of the block holding the link) is checked without a search. Under the lock.
inline bool isValidLink(uint16_t* header, const MpClass* cls, uint32_t hint = ZuMemPool::kMaxChunks)
{
    if (hint < ZuMemPool::kMaxChunks && hint < static_cast<uint32_t>(g_chunkCount) &&
        g_chunks[hint].cls == cls && chunkHolds(g_chunks[hint], header))
        return isBlockOfChunk(payloadOf(header), static_cast<int>(hint));
    const int k = poolChunkOf(payloadOf(header));
    return k >= 0 && g_chunks[k].cls == cls;
}

// Adds a chunk to the class and returns its first free block; null when no chunk may or can be added.
ZU_COLD uint16_t* addChunk(int sizeClass)
{
    if (static_cast<uint32_t>(g_chunkCount) >= g_chunkLimit)
        return nullptr;
    MpClass& cls = g_classes[sizeClass];
    const uint32_t blockSize = kBlockSizes[sizeClass];
    const uint32_t size =
        std::clamp<uint32_t>(cls.lastChunkSize * 2, ZuMemPool::kFirstChunkSize, ZuMemPool::kLargestChunkSize);
    // Committed in one call; the system hands out zero-filled pages.
    auto* base = static_cast<uint8_t*>(VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    if (!base)
        return nullptr; // the request is served by the heap
    const uint32_t index = static_cast<uint32_t>(g_chunkCount);
    const uint32_t count = ZuMemPool::blocksPerChunk(sizeClass, size);
    const uint16_t header = static_cast<uint16_t>((index << kIndexShift) | kFreeFlag);
    const uint32_t slot = slotSize(blockSize);
    // Carved in address order and linked in that order: the first block becomes the head.
    for (uint32_t i = 0; i < count; ++i)
    {
        uint16_t* h = reinterpret_cast<uint16_t*>(base + kLeadIn + uintptr_t(i) * slot);
        *h = header;
        uint8_t* p = payloadOf(h);
        writeGuard(p, blockSize);
        writeLink(p, i + 1 < count ? reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(h) + slot)
                                   : nullptr);
    }
    const uint32_t reciprocal = static_cast<uint32_t>((uint64_t(1) << 32) / slot + 1);
    g_chunks[index] = MpChunk{base, size, &cls, blockSize, count, reciprocal};
    uint32_t at = 0;
    while (at < index && g_chunks[g_byAddress[at]].base < base)
        ++at;
    std::memmove(g_byAddress + at + 1, g_byAddress + at, (index - at) * sizeof *g_byAddress);
    g_byAddress[at] = static_cast<uint16_t>(index);
    cls.lastChunkSize = size;
    cls.freeHead = reinterpret_cast<uint16_t*>(base + kLeadIn);
    InterlockedIncrement(&g_chunkCount);
    return cls.freeHead;
}

// Hands out a free-list head that failed its checks: a cleared free flag or a broken guard, or a link that
// leads outside the class's blocks. Under the lock.
ZU_COLD Report takeDamagedHead(MpClass& cls, uint16_t* h, uint16_t* next, uint32_t blockSize)
{
    uint8_t* p = payloadOf(h);
    if (next && !isValidLink(next, &cls))
    {
        // The link was overwritten while the block was free: the rest of the list cannot be trusted, so it is
        // dropped (its blocks stay unused) and the class starts a new chunk when it needs one.
        next = nullptr;
    }
    if (!(*h & kFreeFlag) || readGuard(p, blockSize) != ZuMemPool::kGuard)
    {
        const int k = chunkContaining(h);
        if (k >= 0)
            *h = static_cast<uint16_t>(k << kIndexShift); // restore the header so that the block can be freed
    }
    cls.freeHead = next;
    *h = static_cast<uint16_t>(*h & ~kFreeFlag);
    writeGuard(p, blockSize);
    return Report{kAllocCorrupt, p};
}

// Takes a block off its class's free list wherever it sits. Under the lock.
void unlinkFree(MpClass& cls, uint16_t* header)
{
    uint32_t bound = 0;
    for (uint32_t k = 0; k < static_cast<uint32_t>(g_chunkCount); ++k)
        if (g_chunks[k].cls == &cls)
            bound += g_chunks[k].blockCount;
    uint16_t** link = &cls.freeHead;
    for (uint32_t steps = 0; *link && steps <= bound; ++steps)
    {
        if (*link == header)
        {
            *link = readLink(payloadOf(header));
            return;
        }
        uint8_t* p = payloadOf(*link);
        uint16_t* next = readLink(p);
        if (next && !isValidLink(next, &cls))
            return;
        link = reinterpret_cast<uint16_t**>(p);
    }
}

// mp_free of anything but an intact pool block in use. Called under the lock; leaves it.
ZU_COLD void freeDamaged(void* block, int k)
{
    Report r;
    if (k == kHeapBlock)
    {
        unlock();
        std::free(block);
        return;
    }
    if (k == kStrayAddress)
    {
        r = Report{kNotInPool, block};
    }
    else
    {
        MpChunk& c = g_chunks[k];
        uint16_t* h = headerOf(block);
        auto* p = static_cast<uint8_t*>(block);
        if (*h & kFreeFlag)
        {
            r = Report{kRepeatFree, block}; // the block stays where it is on the free list
        }
        else
        {
            r = Report{kFreeCorrupt, block}; // an overrun: the block is freed all the same
            *h = static_cast<uint16_t>(*h | kFreeFlag);
            writeGuard(p, c.blockSize);
            writeLink(p, c.cls->freeHead);
            c.cls->freeHead = h;
        }
    }
    unlock();
    report(r);
}

} // namespace

void mp_setDebugHeap(const ZuMemPoolDebugHeap* heap)
{
    g_debugHeap.store(heap);
}

void* mp_alloc(uint32_t size)
{
    mp_init();
    if (const ZuMemPoolDebugHeap* heap = g_debugHeap.load())
        if (void* p = heap->alloc(size))
            return p;
    if (g_disabled || size > ZuMemPool::kLargestBlock)
        return std::malloc(size);
    const int sizeClass = sizeClassOf(size);
    const uint32_t blockSize = kBlockSizes[sizeClass];
    MpClass& cls = g_classes[sizeClass];

    lock();
    uint16_t* h = cls.freeHead;
    if (!h && !(h = addChunk(sizeClass)))
    {
        unlock();
        return std::malloc(size ? size : 1);
    }
    uint8_t* p = payloadOf(h);
    uint16_t* next = readLink(p);
    if ((*h & kFreeFlag) && readGuard(p, blockSize) == ZuMemPool::kGuard &&
        (!next || isValidLink(next, &cls, *h >> kIndexShift)))
    {
        cls.freeHead = next;
        *h = static_cast<uint16_t>(*h & ~kFreeFlag);
        unlock();
        return p;
    }
    const Report r = takeDamagedHead(cls, h, next, blockSize);
    unlock();
    report(r);
    return p;
}

void mp_free(void* block)
{
    if (!block)
        return;
    mp_init();
    if (const ZuMemPoolDebugHeap* heap = g_debugHeap.load(); debugHeapSize(heap, block))
    {
        heap->free(block);
        return;
    }
    if (g_disabled)
    {
        std::free(block);
        return;
    }
    lock();
    const int k = poolChunkOf(block);
    if (k >= 0)
    {
        MpChunk& c = g_chunks[k];
        uint16_t* h = headerOf(block);
        auto* p = static_cast<uint8_t*>(block);
        if (!(*h & kFreeFlag) && readGuard(p, c.blockSize) == ZuMemPool::kGuard)
        {
            *h = static_cast<uint16_t>(*h | kFreeFlag);
            writeLink(p, c.cls->freeHead);
            c.cls->freeHead = h;
            unlock();
            return;
        }
    }
    freeDamaged(block, k);
}

uint32_t mp_msize(void* block)
{
    if (!block)
        return 0;
    mp_init();
    if (const uint32_t own = debugHeapSize(g_debugHeap.load(), block))
        return own;
    if (g_disabled)
        return static_cast<uint32_t>(_msize(block));
    lock();
    const int k = poolChunkOf(block);
    const uint32_t size = k >= 0 ? g_chunks[k].blockSize : 0;
    unlock();
    if (k == kHeapBlock)
        return static_cast<uint32_t>(_msize(block));
    if (k == kStrayAddress)
        report(Report{kNotInPool, block}); // not a block of the pool nor of the heap: it has no size
    return size;
}

void* mp_realloc(void* block, uint32_t size)
{
    mp_init();
    if (const uint32_t own = debugHeapSize(g_debugHeap.load(), block))
    {
        // A debug heap block moves on every change of size: the old one is freed (and its memory caught).
        void* moved = mp_alloc(size);
        if (moved)
        {
            std::memcpy(moved, block, own < size ? own : size);
            mp_free(block);
        }
        return moved;
    }
    if (g_disabled)
        return std::realloc(block, size);
    if (!block)
        return mp_alloc(size);

    Report r;
    lock();
    const int k = poolChunkOf(block);
    if (k >= 0 && g_chunks[k].blockSize >= size)
    {
        // The block stays where it is; a pool block is never shrunk into a smaller class.
        MpChunk& c = g_chunks[k];
        uint16_t* h = headerOf(block);
        auto* p = static_cast<uint8_t*>(block);
        if (*h & kFreeFlag)
        {
            // A freed block is being used again: take it off the free list so that it has one owner.
            unlinkFree(*c.cls, h);
            r = Report{kFreeCorrupt, block};
        }
        else if (readGuard(p, c.blockSize) != ZuMemPool::kGuard)
        {
            r = Report{kFreeCorrupt, block};
        }
        *h = static_cast<uint16_t>(*h & ~kFreeFlag);
        writeGuard(p, c.blockSize);
        unlock();
        report(r);
        return block;
    }
    const uint32_t oldSize = k >= 0 ? g_chunks[k].blockSize : 0;
    unlock();

    if (k == kStrayAddress)
    {
        // Neither a pool block nor a heap block: nothing can be copied or freed.
        report(Report{kNotInPool, block});
        return nullptr;
    }
    if (k == kHeapBlock)
    {
        if (void* moved = std::realloc(block, size ? size : 1))
            return moved;
        // The heap could not serve it; the pool may. The old block stays valid when neither can.
        void* fresh = mp_alloc(size);
        if (!fresh)
            return nullptr;
        std::memcpy(fresh, block, std::min<size_t>(_msize(block), mp_msize(fresh)));
        std::free(block);
        return fresh;
    }
    void* fresh = mp_alloc(size);
    if (!fresh)
        return nullptr;
    std::memcpy(fresh, block, oldSize); // only growth moves a pool block, so oldSize < size
    mp_free(block);
    return fresh;
}

int ZuMemPool::classOf(uint32_t size)
{
    return size > kLargestBlock ? -1 : sizeClassOf(size);
}

uint32_t ZuMemPool::classBlockSize(int sizeClass)
{
    return sizeClass >= 0 && sizeClass < kClassCount ? kBlockSizes[sizeClass] : 0;
}

uint32_t ZuMemPool::blocksPerChunk(int sizeClass, uint32_t chunkSize)
{
    // The largest k with lead-in + header + k slots below the chunk size.
    const uint32_t slot = slotSize(classBlockSize(sizeClass));
    return chunkSize > kLeadIn + 1 ? static_cast<uint32_t>((chunkSize - kLeadIn - 1) / slot) : 0;
}

bool ZuMemPool::commandLineDisablesPool(const wchar_t* commandLine)
{
    if (!commandLine)
        return false;
    wchar_t copy[260];
    size_t n = 0;
    for (; n < 259 && commandLine[n]; ++n)
    {
        const wchar_t ch = commandLine[n];
        copy[n] = ch >= L'A' && ch <= L'Z' ? static_cast<wchar_t>(ch - L'A' + L'a') : ch;
    }
    copy[n] = 0;
    return std::wcsstr(copy, L"/disablemempool") != nullptr;
}

bool ZuMemPool::isEnabled()
{
    mp_init();
    return !g_disabled;
}

bool ZuMemPool::isPoolBlock(const void* block)
{
    if (!block || !isEnabled())
        return false;
    lock();
    const bool result = poolChunkOf(block) >= 0;
    unlock();
    return result;
}

bool ZuMemPool::isFreeBlock(const void* block)
{
    if (!block || !isEnabled())
        return false;
    lock();
    const bool result = poolChunkOf(block) >= 0 && (*headerOf(block) & kFreeFlag);
    unlock();
    return result;
}

uint32_t ZuMemPool::chunkCount()
{
    mp_init();
    return static_cast<uint32_t>(g_chunkCount);
}

ZuMemPool::ChunkInfo ZuMemPool::chunkInfo(uint32_t index)
{
    mp_init();
    ChunkInfo info;
    lock();
    if (index < static_cast<uint32_t>(g_chunkCount))
    {
        const MpChunk& c = g_chunks[index];
        info = ChunkInfo{c.base, c.size, static_cast<int>(c.cls - g_classes), c.blockSize};
    }
    unlock();
    return info;
}

uint32_t ZuMemPool::lastChunkSize(int sizeClass)
{
    mp_init();
    if (sizeClass < 0 || sizeClass >= kClassCount)
        return 0;
    lock();
    const uint32_t size = g_classes[sizeClass].lastChunkSize;
    unlock();
    return size;
}

size_t ZuMemPool::freeList(int sizeClass, const void** out, size_t max)
{
    mp_init();
    if (sizeClass < 0 || sizeClass >= kClassCount)
        return 0;
    size_t n = 0;
    lock();
    MpClass& cls = g_classes[sizeClass];
    for (uint16_t* h = cls.freeHead; h && n < max;)
    {
        uint8_t* p = payloadOf(h);
        out[n++] = p;
        h = readLink(p);
        if (h && !isValidLink(h, &cls))
            break;
    }
    unlock();
    return n;
}

ZuMemPoolReporter ZuMemPool::setReporter(ZuMemPoolReporter reporter)
{
    return g_reporter.exchange(reporter);
}

uint32_t ZuMemPool::setChunkLimit(uint32_t limit)
{
    mp_init();
    lock();
    const uint32_t previous = g_chunkLimit;
    g_chunkLimit = std::min(limit, kMaxChunks);
    unlock();
    return previous;
}

void ZuMemPool::showReport(const wchar_t* text, const wchar_t* caption)
{
    MessageBoxW(nullptr, text, caption, MB_SERVICE_NOTIFICATION);
    // Without a debugger the breakpoint would end (or hang) the process over a fault the pool has contained.
    if (IsDebuggerPresent())
        DebugBreak();
}
