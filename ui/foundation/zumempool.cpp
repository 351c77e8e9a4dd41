#include "zumempool.h"
#include "zumempool_p.h"

#include <windows.h>

#include <malloc.h>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <cwchar>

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
};

MpClass g_classes[ZuMemPool::kClassCount];
MpChunk g_chunks[ZuMemPool::kMaxChunks];
// Chunk indexes ordered by base address: finds the chunk holding an address without touching the address.
uint16_t g_byAddress[ZuMemPool::kMaxChunks];
volatile LONG g_chunkCount = 0;
uint32_t g_chunkLimit = ZuMemPool::kMaxChunks;

CRITICAL_SECTION g_lock;
bool g_disabled = false;
std::atomic<bool> g_initialised{false};
INIT_ONCE g_initOnce = INIT_ONCE_STATIC_INIT;
std::atomic<ZuMemPoolReporter> g_reporter{nullptr};

// A fault found under the lock; reported once the lock is left, so that a modal report (whose message loop
// may run code that allocates) never runs inside the pool's critical section.
struct Report
{
    const wchar_t* format = nullptr;
    const void* block = nullptr;
};

BOOL CALLBACK initOnce(PINIT_ONCE, PVOID, PVOID*)
{
    InitializeCriticalSectionAndSpinCount(&g_lock, 1000);
    g_disabled = ZuMemPool::commandLineDisablesPool(GetCommandLineW());
    g_initialised.store(true, std::memory_order_release);
    return TRUE;
}

inline void mp_init()
{
    if (!g_initialised.load(std::memory_order_acquire))
        InitOnceExecuteOnce(&g_initOnce, initOnce, nullptr, nullptr);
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

void report(const Report& r)
{
    if (!r.format)
        return;
    wchar_t text[4095];
    formatReport(text, sizeof text / sizeof *text, r.format, r.block);
    ZuMemPoolReporter reporter = g_reporter.load();
    (reporter ? reporter : &ZuMemPool::showReport)(text, ZuMemPool::kReportCaption);
}

// The chunk whose address range holds addr, or -1. Under the lock.
int chunkContaining(const void* addr)
{
    const uintptr_t a = reinterpret_cast<uintptr_t>(addr);
    uint32_t lo = 0, hi = static_cast<uint32_t>(g_chunkCount);
    while (lo < hi)
    {
        const uint32_t mid = (lo + hi) / 2;
        const MpChunk& c = g_chunks[g_byAddress[mid]];
        const uintptr_t base = reinterpret_cast<uintptr_t>(c.base);
        if (a < base)
            hi = mid;
        else if (a >= base + c.size)
            lo = mid + 1;
        else
            return g_byAddress[mid];
    }
    return -1;
}

// Whether payload is where a block of chunk k begins and its header names that chunk. Under the lock.
bool isBlockOfChunk(const void* payload, int k)
{
    const MpChunk& c = g_chunks[k];
    const uintptr_t offset = reinterpret_cast<uintptr_t>(payload) - reinterpret_cast<uintptr_t>(c.base);
    if (offset < kAlign || (offset - kAlign) % slotSize(c.blockSize) != 0 ||
        (offset - kAlign) / slotSize(c.blockSize) >= c.blockCount)
        return false;
    return (*headerOf(payload) >> kIndexShift) == static_cast<uint16_t>(k);
}

// A pool block's chunk index: -1 for blocks of the heap; -2 for an address inside a chunk where no block
// begins (or whose header names another chunk). Under the lock.
int poolChunkOf(const void* payload)
{
    if (reinterpret_cast<uintptr_t>(payload) % kAlign != 0)
        return chunkContaining(payload) < 0 ? -1 : -2;
    const int k = chunkContaining(headerOf(payload));
    if (k < 0)
        return -1;
    return isBlockOfChunk(payload, k) ? k : -2;
}

// Whether a free-list link may be followed: the header of a block of the same class. Under the lock.
bool isValidLink(uint16_t* header, const MpClass* cls)
{
    const int k = poolChunkOf(payloadOf(header));
    return k >= 0 && g_chunks[k].cls == cls;
}

void addChunk(int sizeClass)
{
    MpClass& cls = g_classes[sizeClass];
    const uint32_t blockSize = kBlockSizes[sizeClass];
    const uint32_t size =
        std::clamp<uint32_t>(cls.lastChunkSize * 2, ZuMemPool::kFirstChunkSize, ZuMemPool::kLargestChunkSize);
    // Committed in one call; the system hands out zero-filled pages.
    auto* base = static_cast<uint8_t*>(VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    if (!base)
        return; // the request is served by the heap
    const uint32_t index = static_cast<uint32_t>(g_chunkCount);
    const uint32_t count = ZuMemPool::blocksPerChunk(sizeClass, size);
    const uint16_t header = static_cast<uint16_t>((index << kIndexShift) | kFreeFlag);
    uint16_t* first = reinterpret_cast<uint16_t*>(base + kLeadIn);
    for (uint32_t i = 0; i < count; ++i)
    {
        uint16_t* h = reinterpret_cast<uint16_t*>(base + kLeadIn + uintptr_t(i) * slotSize(blockSize));
        *h = header;
        uint8_t* p = payloadOf(h);
        writeGuard(p, blockSize);
        writeLink(p, i + 1 < count
                         ? reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(h) + slotSize(blockSize))
                         : nullptr);
    }
    g_chunks[index] = MpChunk{base, size, &cls, blockSize, count};
    uint32_t at = 0;
    while (at < index && g_chunks[g_byAddress[at]].base < base)
        ++at;
    std::memmove(g_byAddress + at + 1, g_byAddress + at, (index - at) * sizeof *g_byAddress);
    g_byAddress[at] = static_cast<uint16_t>(index);
    cls.lastChunkSize = size;
    cls.freeHead = first;
    InterlockedIncrement(&g_chunkCount);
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

} // namespace

void* mp_alloc(uint32_t size)
{
    mp_init();
    if (g_disabled)
        return std::malloc(size);
    if (size == 0)
        size = 1;
    if (size > ZuMemPool::kLargestBlock)
        return std::malloc(size);
    const int sizeClass = ZuMemPool::classOf(size);
    const uint32_t blockSize = kBlockSizes[sizeClass];
    MpClass& cls = g_classes[sizeClass];
    Report r;

    EnterCriticalSection(&g_lock);
    if (!cls.freeHead && static_cast<uint32_t>(g_chunkCount) < g_chunkLimit)
        addChunk(sizeClass);
    uint16_t* h = cls.freeHead;
    if (!h)
    {
        LeaveCriticalSection(&g_lock);
        return std::malloc(size);
    }
    uint8_t* p = payloadOf(h);
    uint16_t* next = readLink(p);
    const bool corrupt = !(*h & kFreeFlag) || readGuard(p, blockSize) != ZuMemPool::kGuard;
    if (next && !isValidLink(next, &cls))
    {
        // The link was overwritten while the block was free: the rest of the list cannot be trusted, so it is
        // dropped (its blocks stay unused) and the class starts a new chunk when it needs one.
        next = nullptr;
        r = Report{kAllocCorrupt, p};
    }
    if (corrupt)
    {
        r = Report{kAllocCorrupt, p};
        const int k = chunkContaining(h);
        if (k >= 0)
            *h = static_cast<uint16_t>(k << kIndexShift); // restore the header so that the block can be freed
    }
    cls.freeHead = next;
    *h = static_cast<uint16_t>(*h & ~kFreeFlag);
    writeGuard(p, blockSize);
    LeaveCriticalSection(&g_lock);
    report(r);
    return p;
}

void mp_free(void* block)
{
    if (!block)
        return;
    mp_init();
    if (g_disabled)
    {
        std::free(block);
        return;
    }
    Report r;
    EnterCriticalSection(&g_lock);
    const int k = poolChunkOf(block);
    if (k == -1)
    {
        LeaveCriticalSection(&g_lock);
        std::free(block);
        return;
    }
    if (k == -2)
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
            r = Report{kRepeatFree, block};
        }
        else
        {
            if (readGuard(p, c.blockSize) != ZuMemPool::kGuard)
                r = Report{kFreeCorrupt, block};
            *h = static_cast<uint16_t>(*h | kFreeFlag);
            writeGuard(p, c.blockSize);
            writeLink(p, c.cls->freeHead);
            c.cls->freeHead = h;
        }
    }
    LeaveCriticalSection(&g_lock);
    report(r);
}

uint32_t mp_msize(void* block)
{
    if (!block)
        return 0;
    mp_init();
    if (g_disabled)
        return static_cast<uint32_t>(_msize(block));
    EnterCriticalSection(&g_lock);
    const int k = poolChunkOf(block);
    const uint32_t size = k >= 0 ? g_chunks[k].blockSize : 0;
    LeaveCriticalSection(&g_lock);
    if (k == -1)
        return static_cast<uint32_t>(_msize(block));
    if (k == -2)
        report(Report{kNotInPool, block}); // not a block of the pool nor of the heap: it has no size
    return size;
}

void* mp_realloc(void* block, uint32_t size)
{
    mp_init();
    if (g_disabled)
        return std::realloc(block, size);
    if (!block)
        return mp_alloc(size);

    Report r;
    EnterCriticalSection(&g_lock);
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
        LeaveCriticalSection(&g_lock);
        report(r);
        return block;
    }
    const uint32_t oldSize = k >= 0 ? g_chunks[k].blockSize : 0;
    LeaveCriticalSection(&g_lock);

    if (k == -2)
    {
        // Neither a pool block nor a heap block: nothing can be copied or freed.
        report(Report{kNotInPool, block});
        return nullptr;
    }
    if (k == -1)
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
    if (size > kLargestBlock)
        return -1;
    if (size == 0)
        size = 1;
    if (size <= 32)
        return static_cast<int>((size - 1) / 8);
    if (size <= 96)
        return 4 + static_cast<int>((size - 33) / 16);
    return 8 + static_cast<int>((size - 97) / 32);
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
    EnterCriticalSection(&g_lock);
    const bool result = poolChunkOf(block) >= 0;
    LeaveCriticalSection(&g_lock);
    return result;
}

bool ZuMemPool::isFreeBlock(const void* block)
{
    if (!block || !isEnabled())
        return false;
    EnterCriticalSection(&g_lock);
    const bool result = poolChunkOf(block) >= 0 && (*headerOf(block) & kFreeFlag);
    LeaveCriticalSection(&g_lock);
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
    EnterCriticalSection(&g_lock);
    if (index < static_cast<uint32_t>(g_chunkCount))
    {
        const MpChunk& c = g_chunks[index];
        info = ChunkInfo{c.base, c.size, static_cast<int>(c.cls - g_classes), c.blockSize};
    }
    LeaveCriticalSection(&g_lock);
    return info;
}

uint32_t ZuMemPool::lastChunkSize(int sizeClass)
{
    mp_init();
    if (sizeClass < 0 || sizeClass >= kClassCount)
        return 0;
    EnterCriticalSection(&g_lock);
    const uint32_t size = g_classes[sizeClass].lastChunkSize;
    LeaveCriticalSection(&g_lock);
    return size;
}

size_t ZuMemPool::freeList(int sizeClass, const void** out, size_t max)
{
    mp_init();
    if (sizeClass < 0 || sizeClass >= kClassCount)
        return 0;
    size_t n = 0;
    EnterCriticalSection(&g_lock);
    MpClass& cls = g_classes[sizeClass];
    for (uint16_t* h = cls.freeHead; h && n < max;)
    {
        uint8_t* p = payloadOf(h);
        out[n++] = p;
        h = readLink(p);
        if (h && !isValidLink(h, &cls))
            break;
    }
    LeaveCriticalSection(&g_lock);
    return n;
}

ZuMemPoolReporter ZuMemPool::setReporter(ZuMemPoolReporter reporter)
{
    return g_reporter.exchange(reporter);
}

uint32_t ZuMemPool::setChunkLimit(uint32_t limit)
{
    mp_init();
    EnterCriticalSection(&g_lock);
    const uint32_t previous = g_chunkLimit;
    g_chunkLimit = std::min(limit, kMaxChunks);
    LeaveCriticalSection(&g_lock);
    return previous;
}

void ZuMemPool::showReport(const wchar_t* text, const wchar_t* caption)
{
    MessageBoxW(nullptr, text, caption, MB_SERVICE_NOTIFICATION);
    // Without a debugger the breakpoint would end (or hang) the process over a fault the pool has contained.
    if (IsDebuggerPresent())
        DebugBreak();
}
