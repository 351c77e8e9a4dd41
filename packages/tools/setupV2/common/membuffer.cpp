#include "membuffer.h"

#include "setuplog.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

CMemBuffer::CMemBuffer() : m_data(nullptr), m_capacity(0), m_size(0), m_writePos(0) {}

CMemBuffer::~CMemBuffer()
{
    Free();
}

bool CMemBuffer::Reserve(size_t n)
{
    if (n <= m_capacity - m_size) // filling the block exactly needs no new one
        return true;
    if (n > SIZE_MAX - m_size - 1024)
    {
        setupLog(L"Out of memory.\n");
        return false;
    }
    // At least double: a download appended in small chunks is copied a bounded number of times per byte.
    size_t wanted = m_size + n;
    if (m_capacity <= SIZE_MAX / 4 && wanted < m_capacity * 2)
        wanted = m_capacity * 2;
    size_t capacity = (wanted + 1023) / 1024 * 1024;
    unsigned char* data = static_cast<unsigned char*>(std::malloc(capacity ? capacity : 1024));
    if (!data)
    {
        setupLog(L"Out of memory.\n");
        return false;
    }
    if (m_size)
        std::memcpy(data, m_data, m_size);
    std::free(m_data);
    m_data = data;
    m_capacity = capacity ? capacity : 1024;
    return true;
}

int CMemBuffer::Append(const void* bytes, int n)
{
    if (!bytes || n <= 0)
        return 0;
    if (!Reserve((size_t)n))
        return 0;
    std::memcpy(m_data + m_size, bytes, (size_t)n);
    m_size += (size_t)n;
    m_writePos = m_size;
    return n;
}

void CMemBuffer::Free()
{
    std::free(m_data);
    m_data = nullptr;
    m_capacity = 0;
    m_size = 0;
    m_writePos = 0;
}
