#include "threadbase.h"

#include <process.h>

CThreadBase::CThreadBase() : m_thread(nullptr), m_stop(false), m_threadId(0), m_self(this) {}

CThreadBase::~CThreadBase()
{
    stop();
}

unsigned __stdcall CThreadBase::threadProc(void* selfField)
{
    CThreadBase* self = selfField ? *static_cast<CThreadBase**>(selfField) : nullptr;
    if (!self)
        return (unsigned)-1;
    self->execute();
    return 0;
}

bool CThreadBase::startThread()
{
    unsigned id = 0;
    uintptr_t handle = _beginthreadex(nullptr, 0, &CThreadBase::threadProc, &m_self, 0, &id);
    m_thread = reinterpret_cast<HANDLE>(handle);
    m_threadId = handle ? id : 0;
    return m_thread != nullptr;
}

bool CThreadBase::launch(bool onThread)
{
    if (onThread)
        return startThread();
    execute();
    return true;
}

void CThreadBase::join()
{
    if (m_thread)
        WaitForSingleObject(m_thread, INFINITE);
}

BOOL CThreadBase::stop()
{
    BOOL result = 0;
    if (m_thread)
    {
        m_stop = true;
        join();
        result = CloseHandle(m_thread);
    }
    m_thread = nullptr;
    m_threadId = 0;
    m_stop = false;
    return result;
}

bool CThreadBase::isRunning() const
{
    return m_thread && WaitForSingleObject(m_thread, 0) == WAIT_TIMEOUT;
}
