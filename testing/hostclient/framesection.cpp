/*
 * Keeps at most one view of the host's section and reuses it while the handle value and size stay
 * the same. Any change drops the old view before the new one is made, so pointers from data() end
 * with the next remapping or release(). After a failure nothing is mapped.
 */
#include "framesection.h"

bool FrameSection::attach(DWORD hostPid, uint32_t hostHandle, uint32_t size, bool& remapped)
{
    remapped = false;
    if (m_view && hostHandle == m_hostHandle && size == m_size)
        return true;
    release();
    HANDLE host = OpenProcess(PROCESS_DUP_HANDLE, FALSE, hostPid);
    if (!host)
    {
        m_error = "cannot open the host process (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    BOOL ok = DuplicateHandle(host, reinterpret_cast<HANDLE>((ULONG_PTR)hostHandle), GetCurrentProcess(),
                              &m_local, FILE_MAP_READ, FALSE, 0);
    // Saved at once, because CloseHandle may change the last error.
    DWORD err = GetLastError();
    CloseHandle(host);
    if (!ok)
    {
        m_error = "cannot duplicate the section handle (error " + std::to_string(err) + ")";
        m_local = nullptr;
        return false;
    }
    m_view = static_cast<const uint8_t*>(MapViewOfFile(m_local, FILE_MAP_READ, 0, 0, size));
    if (!m_view)
    {
        m_error = "cannot map the section (error " + std::to_string(GetLastError()) + ")";
        release();
        return false;
    }
    // Recorded only after the mapping succeeded, since these values decide whether the next attach
    // can return early.
    m_hostHandle = hostHandle;
    m_size = size;
    remapped = true;
    return true;
}

void FrameSection::release()
{
    if (m_view)
        UnmapViewOfFile(m_view);
    if (m_local)
        CloseHandle(m_local);
    m_view = nullptr;
    m_local = nullptr;
    m_hostHandle = 0;
    m_size = 0;
}
