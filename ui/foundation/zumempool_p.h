#pragma once

#include "zumempool.h"

#include <cstddef>
#include <cstdint>

// How the pool reports a fault it found: the text names the fault and the block's address. The default
// shows a message box with the caption and breaks into an attached debugger; tests and tools install their
// own.
using ZuMemPoolReporter = void (*)(const wchar_t* text, const wchar_t* caption);

// The pool's inside view: its size classes, chunk table and free lists, for tests, tools and diagnostics.
// Nothing here changes how mp_alloc and its siblings behave, except the reporter and the chunk limit.
//
// Layout of a chunk (A is the payload alignment: 4 on 32-bit targets, 8 on 64-bit ones):
//
//   base                                              one slot = block size + A bytes
//   |<- A-2 ->|hdr|<----- payload ----->|guard|(pad)|hdr|<----- payload ----->|guard|(pad)| ... idle tail
//                  ^ handed to the caller, a multiple of A
//
//   hdr   uint16: bit 0 = on the free list, bits 6-15 = index of the chunk in the chunk table
//   guard uint16 0xCDAB
//   a free block's payload starts with the header address of the next free block of its class (LIFO list)
class ZuMemPool
{
public:
    static constexpr int kClassCount = 13;
    static constexpr uint32_t kMaxChunks = 1024;
    static constexpr uint32_t kLargestBlock = 256;
    static constexpr uint32_t kFirstChunkSize = 128 * 1024;
    static constexpr uint32_t kLargestChunkSize = 1024 * 1024;
    static constexpr uint16_t kGuard = 0xCDAB;
    static constexpr uint32_t kPayloadAlign = sizeof(void*);
    static constexpr const wchar_t* kReportCaption = L"mem pool error dectect!";

    struct ChunkInfo
    {
        const void* base = nullptr;
        uint32_t size = 0;
        int sizeClass = -1;
        uint32_t blockSize = 0;
    };

    // The size class serving a request of size bytes (0 counts as 1), or -1 above 256 bytes.
    static int classOf(uint32_t size);
    static uint32_t classBlockSize(int sizeClass);
    // Whole blocks a chunk of chunkSize bytes holds for the class.
    static uint32_t blocksPerChunk(int sizeClass, uint32_t chunkSize);

    // Whether the command line switches the pool off: "/disablemempool" in any case within its first 259
    // units.
    static bool commandLineDisablesPool(const wchar_t* commandLine);
    static bool isEnabled();

    static bool isPoolBlock(const void* block);
    // A pool block whose free flag is set (it is, or claims to be, on its class's free list).
    static bool isFreeBlock(const void* block);

    static uint32_t chunkCount();
    static ChunkInfo chunkInfo(uint32_t index);
    static uint32_t lastChunkSize(int sizeClass);
    // The payload addresses of the class's free list from its head, at most max of them; returns how many.
    static size_t freeList(int sizeClass, const void** out, size_t max);

    // Installs a reporter (null restores the default); returns the one it replaces.
    static ZuMemPoolReporter setReporter(ZuMemPoolReporter reporter);
    // Lowers the number of chunks the pool may add (never above kMaxChunks); returns the previous limit.
    static uint32_t setChunkLimit(uint32_t limit);
    // The default reporter: a message box (no owner, service notification), then a break into an attached
    // debugger.
    static void showReport(const wchar_t* text, const wchar_t* caption);
};

// A heap of a test's own that the pool hands requests to first, so that a test can catch uses of freed framework
// objects (a heap that takes a freed block's pages away, say). alloc may answer null to leave a request to the
// pool; size answers a block's usable size when the block is the heap's own and 0 otherwise; free takes back
// the heap's own blocks. Set before the blocks it is to serve are asked for; null switches it off (blocks it
// handed out must be freed while it is set).
struct ZuMemPoolDebugHeap
{
    void* (*alloc)(uint32_t size);
    uint32_t (*size)(void* block);
    void (*free)(void* block);
};
void mp_setDebugHeap(const ZuMemPoolDebugHeap* heap);
