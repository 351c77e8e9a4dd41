// CMemBuffer: a growable byte buffer that receives downloads.
#pragma once

#include <cstddef>

// Bytes are only appended. The capacity grows in whole KiB: a reservation that does not fit below the
// capacity reallocates to size + n, or twice the capacity when that is more, rounded up to the next multiple
// of 1024, and copies the old bytes (so appending N bytes in chunks copies O(N) bytes in all).
// All fields are zero when empty. Not thread-safe.
class CMemBuffer
{
public:
    CMemBuffer();
    ~CMemBuffer();
    CMemBuffer(const CMemBuffer&) = delete;
    CMemBuffer& operator=(const CMemBuffer&) = delete;

    // Makes room for n more bytes; false (and "Out of memory." in the setup log) when that fails.
    bool Reserve(size_t n);
    // Appends n bytes; n, or 0 for null bytes, n <= 0 or a failed reservation.
    int Append(const void* bytes, int n);
    const unsigned char* GetData() const { return m_data; }
    size_t GetSize() const { return m_size; }
    size_t GetCapacity() const { return m_capacity; }
    // Frees the block; the buffer is empty again.
    void Free();

private:
    unsigned char* m_data;
    size_t m_capacity;
    size_t m_size;
    size_t m_writePos;
};
