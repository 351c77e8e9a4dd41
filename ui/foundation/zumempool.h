#pragma once

#include <cstdint>

// The framework's process-wide small-block allocator.
//
// Requests of up to 256 bytes are served from 13 size classes carved out of large chunks of virtual memory;
// larger requests, requests the pool cannot serve, and every request while the pool is switched off
// ("/disablemempool" on the command line) go to the C runtime heap. Blocks from either source may be handed
// to any of the four functions: the pool tells its own blocks from the heap's.
//
// Double frees and overwritten guard words are reported (a message box, and a debugger break when a debugger
// is attached) and never crash the pool. Chunks are never given back to the system.
//
// Thread safety: every function may be called from any thread; one lock serialises the pool's state.

// A block of at least size bytes (0 counts as 1 while the pool is on); null only when memory is exhausted.
void* mp_alloc(uint32_t size);

// Returns a block obtained from mp_alloc or mp_realloc; null is ignored.
void mp_free(void* block);

// A block of at least size bytes holding the old contents (up to the old usable size). A pool block stays in
// place while size fits its size class; a null block behaves as mp_alloc. On failure the result is null and
// the old block stays valid.
void* mp_realloc(void* block, uint32_t size);

// The usable size of a block: its size class's block size for pool blocks, the heap's size otherwise; 0 for
// null.
uint32_t mp_msize(void* block);
