#include "msghandlerregistry.h"

#include "msgdispatcher.h"

CefRefPtr<MsgHandlerRegistry> MsgHandlerRegistry::getInstance()
{
    // Never destroyed: workers and pages may use it until the process ends.
    static CefRefPtr<MsgHandlerRegistry>* instance =
        new CefRefPtr<MsgHandlerRegistry>(new MsgHandlerRegistry);
    return *instance;
}

MsgHandlerRegistry::MsgHandlerRegistry() : m_listeners(new JsEventListenerRegistry)
{
    InitializeCriticalSection(&m_lock);
    m_dispatcher = new MsgDispatcher(this);
}

MsgHandlerRegistry::~MsgHandlerRegistry()
{
    releaseDispatcher();
    DeleteCriticalSection(&m_lock);
}

bool MsgHandlerRegistry::registerHandler(int32_t key1, int32_t key2, MsgHandlerFunc handler, bool useLock)
{
    if (!handler)
        return false;
    if (useLock)
        EnterCriticalSection(&m_lock);
    bool added = m_handlers.emplace(std::make_pair(key1, key2), handler).second;
    if (useLock)
        LeaveCriticalSection(&m_lock);
    return added;
}

MsgHandlerFunc MsgHandlerRegistry::findHandler(int32_t key1, int32_t key2)
{
    EnterCriticalSection(&m_lock);
    auto it = m_handlers.find(std::make_pair(key1, key2));
    MsgHandlerFunc handler = it == m_handlers.end() ? nullptr : it->second;
    LeaveCriticalSection(&m_lock);
    return handler;
}

int MsgHandlerRegistry::invoke(int32_t key1, int32_t key2, MsgHandlerArgs* args)
{
    MsgHandlerFunc handler = findHandler(key1, key2);
    if (!handler)
        return -1;
    handler(args, nullptr);
    return 0;
}

int MsgHandlerRegistry::post(int32_t key1, int32_t key2, MsgHandlerArgs* args, int32_t mode, uint32_t delayMs)
{
    MsgHandlerFunc handler = findHandler(key1, key2);
    if (!handler)
        return -1;
    MsgTask task;
    task.key1 = key1;
    task.key2 = key2;
    task.args = args;
    task.handler = handler;
    task.mode = mode;
    task.dueTick = 0;
    if (delayMs != 0)
    {
        task.dueTick = GetTickCount() + delayMs;
        if (task.dueTick == 0)
            task.dueTick = 1; // 0 would mean "at once"
    }
    task.taken = mode == 2;
    EnterCriticalSection(&m_lock);
    bool queued =
        m_dispatcher && (mode == 2 ? m_dispatcher->postOnNewThread(task) : m_dispatcher->post(task));
    LeaveCriticalSection(&m_lock);
    return queued ? 0 : -1;
}

void MsgHandlerRegistry::clear(bool useLock)
{
    if (useLock)
        EnterCriticalSection(&m_lock);
    m_handlers.clear();
    if (useLock)
        LeaveCriticalSection(&m_lock);
}

void MsgHandlerRegistry::releaseDispatcher()
{
    EnterCriticalSection(&m_lock);
    MsgDispatcher* dispatcher = m_dispatcher;
    m_dispatcher = nullptr;
    LeaveCriticalSection(&m_lock);
    delete dispatcher;
}
