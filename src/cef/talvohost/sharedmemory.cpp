#include "sharedmemory.h"

#include "logline.h"

SharedMemory::SharedMemory(uint32_t size) : m_size(size)
{
    m_mapFileHandle = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, nullptr);
    if (m_mapFileHandle)
        m_view = static_cast<uint8_t*>(MapViewOfFile(m_mapFileHandle, FILE_MAP_ALL_ACCESS, 0, 0, size));
    TALVO_LOG_DEBUG() << "m_mapFileHandle=" << (HWND)m_mapFileHandle << ", size=" << size;
}

SharedMemory::~SharedMemory()
{
    if (m_view)
        UnmapViewOfFile(m_view);
    if (m_mapFileHandle)
        CloseHandle(m_mapFileHandle);
}
