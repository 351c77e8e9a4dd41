// The host's frame section as the client maps it: the handle value the paint message names is duplicated from
// the host process (by its id) and mapped for reading. A new handle or size means a new section.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

class FrameSection
{
public:
    FrameSection() = default;
    ~FrameSection() { release(); }
    FrameSection(const FrameSection&) = delete;
    FrameSection& operator=(const FrameSection&) = delete;

    // Maps the section unless it is the one already mapped; `remapped` tells which happened.
    bool attach(DWORD hostPid, uint32_t hostHandle, uint32_t size, bool& remapped);
    const uint8_t* data() const { return m_view; }
    uint32_t size() const { return m_size; }
    void release();
    const std::string& error() const { return m_error; }

private:
    HANDLE m_local = nullptr;
    const uint8_t* m_view = nullptr;
    uint32_t m_hostHandle = 0;
    uint32_t m_size = 0;
    std::string m_error;
};
