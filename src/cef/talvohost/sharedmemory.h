// One anonymous section in the paging file holding the latest frame of a task: raw 32-bit BGRA pixels, rows
// packed at width * 4 bytes, no header. The client maps it through the handle value and the host's process
// id. A failed creation leaves a section without handle or view, which nothing is copied into.
#pragma once

#include <windows.h>

#include <cstdint>

class SharedMemory
{
public:
    explicit SharedMemory(uint32_t size);
    ~SharedMemory();
    SharedMemory(const SharedMemory&) = delete;
    SharedMemory& operator=(const SharedMemory&) = delete;

    uint32_t size() const { return m_size; }
    HANDLE handle() const { return m_mapFileHandle; }
    uint8_t* view() const { return m_view; }
    bool usable() const { return m_mapFileHandle && m_view && m_size > 0; }

private:
    uint32_t m_size;
    HANDLE m_mapFileHandle = nullptr;
    uint8_t* m_view = nullptr;
};
