#include "talvotest/guardedbuffer.h"

#include <windows.h>

#include <cstring>
#include <new>

namespace talvotest
{

GuardedBuffer::GuardedBuffer(const void* data, size_t size) : m_size(size)
{
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    const size_t page = info.dwPageSize;
    const size_t dataPages = (size + page - 1) / page;
    const size_t total = (dataPages + 1) * page;
    m_base = static_cast<char*>(VirtualAlloc(nullptr, total, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    if (!m_base)
        throw std::bad_alloc();
    DWORD old = 0;
    VirtualProtect(m_base + dataPages * page, page, PAGE_NOACCESS, &old);
    m_data = m_base + dataPages * page - size;
    if (size)
        memcpy(m_data, data, size);
}

GuardedBuffer::~GuardedBuffer()
{
    VirtualFree(m_base, 0, MEM_RELEASE);
}

} // namespace talvotest
