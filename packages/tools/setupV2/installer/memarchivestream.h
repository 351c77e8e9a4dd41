// A seekable input stream of the LZMA SDK over the archive bytes in memory (the locked resource).
//
// The stream never copies the archive: reads hand out bytes straight from the buffer it points at. A read
// that would pass the end fails whole (there are no short reads), so a truncated archive is an error and
// not an endless loop. Owned by the caller of extractArchive; single-threaded.
#pragma once

#include <cstdint>

extern "C"
{
#include "7zTypes.h"
}

struct MemArchiveStream
{
    ISeekInStream vt;  // memStreamRead, memStreamSeek
    const Byte* data;  // the archive bytes
    uint32_t size;     // archive size in bytes
    uint32_t position; // current position
};

SRes memStreamRead(ISeekInStreamPtr stream, void* buffer, size_t* size);
SRes memStreamSeek(ISeekInStreamPtr stream, Int64* offset, ESzSeek origin);
void memStreamInit(MemArchiveStream* stream, const void* data, uint32_t size);
