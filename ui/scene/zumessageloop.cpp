#include "zumessageloop.h"

#include <windows.h>

#include <algorithm>

void ZuMessageLoop::addMessageFilter(ZuMessageFilter* filter)
{
    m_filters.push_back(filter);
}

void ZuMessageLoop::removeMessageFilter(ZuMessageFilter* filter)
{
    m_filters.erase(std::remove(m_filters.begin(), m_filters.end(), filter), m_filters.end());
}

void ZuMessageLoop::addIdleHandler(ZuIdleHandler* handler)
{
    m_idleHandlers.push_back(handler);
}

void ZuMessageLoop::removeIdleHandler(ZuIdleHandler* handler)
{
    m_idleHandlers.erase(std::remove(m_idleHandlers.begin(), m_idleHandlers.end(), handler),
                         m_idleHandlers.end());
}

bool ZuMessageLoop::onIdle()
{
    bool again = false;
    const std::vector<ZuIdleHandler*> handlers = m_idleHandlers; // a handler may remove itself
    for (ZuIdleHandler* handler : handlers)
    {
        if (handler && handler->onIdle())
            again = true;
    }
    return again;
}

bool ZuMessageLoop::preTranslateMessage(MSG* message)
{
    const std::vector<ZuMessageFilter*> filters = m_filters; // a filter may remove itself
    for (ZuMessageFilter* filter : filters)
    {
        if (filter && filter->preTranslateMessage(message))
            return true;
    }
    return false;
}

int ZuMessageLoop::run()
{
    MSG message = {};
    bool idle = true;
    for (;;)
    {
        while (idle && !PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE))
            idle = onIdle();
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == -1)
            continue;
        if (!got)
            return static_cast<int>(message.wParam);
        if (!preTranslateMessage(&message))
        {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        idle = true;
    }
}

ZuAppModule::ZuAppModule() : m_lock(new CRITICAL_SECTION)
{
    InitializeCriticalSection(m_lock);
}

ZuAppModule& ZuAppModule::module()
{
    // Never destroyed: loops may still be unregistered by code running during exit.
    static ZuAppModule* module = new ZuAppModule;
    return *module;
}

bool ZuAppModule::init(HINSTANCE instance)
{
    EnterCriticalSection(m_lock);
    m_instance = instance;
    if (!m_loops)
        m_loops = new std::map<DWORD, ZuMessageLoop*>;
    LeaveCriticalSection(m_lock);
    return true;
}

void ZuAppModule::term()
{
    EnterCriticalSection(m_lock);
    delete m_loops;
    m_loops = nullptr;
    LeaveCriticalSection(m_lock);
}

bool ZuAppModule::addMessageLoop(ZuMessageLoop* loop)
{
    EnterCriticalSection(m_lock);
    bool added = false;
    if (m_loops)
        added = m_loops->emplace(GetCurrentThreadId(), loop).second;
    LeaveCriticalSection(m_lock);
    return added;
}

bool ZuAppModule::removeMessageLoop()
{
    EnterCriticalSection(m_lock);
    bool removed = m_loops && m_loops->erase(GetCurrentThreadId()) > 0;
    LeaveCriticalSection(m_lock);
    return removed;
}

ZuMessageLoop* ZuAppModule::messageLoop()
{
    return messageLoop(GetCurrentThreadId());
}

ZuMessageLoop* ZuAppModule::messageLoop(ZuThreadId threadId)
{
    EnterCriticalSection(m_lock);
    ZuMessageLoop* loop = nullptr;
    if (m_loops)
    {
        auto it = m_loops->find(threadId);
        if (it != m_loops->end())
            loop = it->second;
    }
    LeaveCriticalSection(m_lock);
    return loop;
}
