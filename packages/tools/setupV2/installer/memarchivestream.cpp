#include "memarchivestream.h"

#include <cstring>

namespace
{
MemArchiveStream* self(ISeekInStreamPtr stream)
{
    // vt is the first member: the interface pointer is the record's address.
    return reinterpret_cast<MemArchiveStream*>(const_cast<ISeekInStream*>(stream));
}
} // namespace

SRes memStreamRead(ISeekInStreamPtr stream, void* buffer, size_t* size)
{
    MemArchiveStream* p = self(stream);
    // Compared as "requested > what is left" so that a large request cannot wrap around the 32-bit sum.
    if (p->position > p->size || *size > size_t(p->size - p->position))
        return SZ_ERROR_ARCHIVE;
    memcpy(buffer, p->data + p->position, *size);
    p->position += uint32_t(*size);
    return SZ_OK;
}

SRes memStreamSeek(ISeekInStreamPtr stream, Int64* offset, ESzSeek origin)
{
    MemArchiveStream* p = self(stream);
    switch (origin)
    {
    case SZ_SEEK_SET:
        p->position = uint32_t(*offset);
        break;
    case SZ_SEEK_CUR:
        p->position += uint32_t(*offset);
        break;
    case SZ_SEEK_END:
        p->position = p->size - uint32_t(*offset);
        break;
    }
    *offset = Int64(UInt64(p->position));
    return SZ_OK;
}

void memStreamInit(MemArchiveStream* stream, const void* data, uint32_t size)
{
    stream->vt.Read = memStreamRead;
    stream->vt.Seek = memStreamSeek;
    stream->data = static_cast<const Byte*>(data);
    stream->size = size;
    stream->position = 0;
}
