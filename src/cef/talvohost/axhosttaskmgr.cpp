#include "axhosttaskmgr.h"

#include "logline.h"
#include "logredact.h"
#include "perfscope.h"
#include "textconv.h"
#include "zujsonrw.h"

#include <cstdlib>
#include <iterator>

ZuAxHostTaskMgr::~ZuAxHostTaskMgr()
{
    if (m_timerId != 0)
        ZuUtility::timer::CWinTimer::KillTimer(m_timerId);
    for (auto& entry : m_tasks)
        delete entry.second;
    for (auto& cursor : m_cursors)
        DestroyCursor(cursor.second);
}

void ZuAxHostTaskMgr::setConnectPort(IConnectPort* port)
{
    m_port = port;
    if (!port)
        TALVO_LOG("TalvoAxhost") << "Failed to get port";
}

bool ZuAxHostTaskMgr::send(int32_t clientId, const AxhostMsg& msg, MessageKind kind)
{
    if (!m_port)
        return false;
    std::string body;
    msg.marshal(body);
    return m_port->send(0, (uint32_t)clientId, body, kind) == 0;
}

ZuAxHostTask* ZuAxHostTaskMgr::findTask(uint32_t clientId) const
{
    auto it = m_tasks.find(key(0, clientId));
    return it == m_tasks.end() ? nullptr : it->second;
}

ZuAxHostTask* ZuAxHostTaskMgr::createTask(const KAxhostNewTaskMsg& msg, uint64_t clientKey) const
{
    ZuAxHostTask* task = new ZuAxHostTask;
    task->setUrl(msg.url);
    task->setClientKey(clientKey);
    return task;
}

int ZuAxHostTaskMgr::countCachedFrames() const
{
    int n = 0;
    for (const auto& entry : m_tasks)
        if (entry.second && entry.second->hasCacheFrame())
            ++n;
    return n;
}

void ZuAxHostTaskMgr::addClient(int32_t connectionId, uint32_t clientId)
{
    TALVO_LOG("TalvoAxhost") << "connectionId:" << connectionId << " clientId:" << clientId;
    m_hadClient = true;
    m_tasks.emplace(key(connectionId, clientId), nullptr);
}

void ZuAxHostTaskMgr::removeClient(int32_t connectionId, uint32_t clientId)
{
    TALVO_LOG("TalvoAxhost") << "connectionId:" << connectionId << " clientId:" << clientId;
    if (m_observer)
        m_observer->onRemoveTaskMsg((int32_t)clientId);
    if (clientId == 0)
    {
        // Every page of the connection goes: its observer hears of each one, so no window is left behind.
        for (auto it = m_tasks.begin(); it != m_tasks.end();)
        {
            if ((uint32_t)(it->first >> 32) != (uint32_t)connectionId)
            {
                ++it;
                continue;
            }
            int32_t id = (int32_t)(uint32_t)it->first;
            if (id != 0 && m_observer)
                m_observer->onRemoveTaskMsg(id);
            delete it->second;
            it = m_tasks.erase(it);
        }
    }
    else
    {
        auto it = m_tasks.find(key(0, clientId));
        if (it != m_tasks.end())
        {
            delete it->second;
            m_tasks.erase(it);
        }
    }
    if (clientId == 0)
        m_clientCursors.clear();
    else
        m_clientCursors.erase((int32_t)clientId);
    pruneCursorCopies();
    stopTimerWhenIdle();
}

void ZuAxHostTaskMgr::stopTimerWhenIdle()
{
    if (m_timerId == 0 || countCachedFrames() != 0)
        return;
    TALVO_LOG("TalvoAxhost") << "cache frame is empty, so killtimer timerid=" << m_timerId;
    ZuUtility::timer::CWinTimer::KillTimer(m_timerId);
    m_timerId = 0;
}

void ZuAxHostTaskMgr::startTimer()
{
    if (m_timerId != 0)
        return;
    m_timerId = ZuUtility::timer::CWinTimer::SetTimer(50, this);
    TALVO_LOG("TalvoAxhost") << "start repare cacheframe timer, timerid=" << m_timerId;
}

void ZuAxHostTaskMgr::onData(int32_t connectionId, uint32_t clientId, const std::string& body)
{
    m_hadClient = true;
    if (body.size() <= 3)
    {
        TALVO_LOG("TalvoAxhost") << "msg package error, connectionId:" << connectionId
                                 << " clientId:" << clientId;
        return;
    }
    uint32_t messageId = 0;
    MsgReader(body.data(), 4).readU32(messageId);
    const char* fields = body.data() + 4;
    const int32_t length = body.size() - 4 > 0x7FFFFFFF ? 0x7FFFFFFF : (int32_t)(body.size() - 4);
    const int32_t id = (int32_t)clientId;

    switch (messageId)
    {
    case KAxhostShowMsg::kUri:
    {
        KAxhostShowMsg msg;
        msg.unmarshal(fields, length);
        if (m_observer)
            m_observer->onShow(id, msg.visible != 0);
        break;
    }
    case KAxhostNewTaskMsg::kUri:
    {
        KAxhostNewTaskMsg msg;
        msg.unmarshal(fields, length);
        TALVO_LOG("TalvoAxhost") << "KAxhostNewTaskMsg:"
                                 << "bulletinType " << msg.bulletinType << " webType " << msg.webType
                                 << " url " << redactUrl(msg.url) << " param " << msg.param;
        // "x|y|width|height[|transparent]"; a trailing separator adds no empty item.
        std::vector<std::wstring> items;
        size_t start = 0;
        while (start <= msg.param.size())
        {
            size_t bar = msg.param.find(L'|', start);
            if (bar == std::wstring::npos)
            {
                if (start < msg.param.size())
                    items.push_back(msg.param.substr(start));
                break;
            }
            items.push_back(msg.param.substr(start, bar - start));
            start = bar + 1;
        }
        int32_t x = 0, y = 0, width = 500, height = 500, transparent = 0;
        if (items.size() >= 4)
        {
            x = _wtoi(items[0].c_str());
            y = _wtoi(items[1].c_str());
            width = _wtoi(items[2].c_str());
            height = _wtoi(items[3].c_str());
        }
        if (items.size() >= 5)
            transparent = _wtoi(items[4].c_str());
        HWND parent = reinterpret_cast<HWND>((ULONG_PTR)msg.parentWnd);
        if (!findTask(clientId))
        {
            uint64_t k = key(0, clientId);
            ZuAxHostTask* task = createTask(msg, k);
            task->setParentWindow(parent);
            m_tasks[k] = task;
        }
        if (m_observer)
            m_observer->onHostNewTaskMsg(id, parent, x, y, width, height, transparent, msg.url);
        break;
    }
    case KAxhostJsonCmdMsg::kUri:
    {
        KAxhostJsonCmdMsg msg;
        msg.unmarshal(fields, length);
        if (msg.text.size() > 2)
            _dealWithJsonCmd(id, msg.text.substr(2));
        break;
    }
    case KNavigateNewUrlMsg::kUri:
    {
        KNavigateNewUrlMsg msg;
        msg.unmarshal(fields, length);
        TALVO_LOG("TalvoAxhost") << "KNavigateNewUrlMsg:"
                                 << "bulletinType " << msg.bulletinType << " webType " << msg.webType
                                 << " url " << redactUrl(msg.url) << " param " << msg.param;
        if (m_observer)
            m_observer->onNavigateNewUrlMsg(id, msg.url);
        break;
    }
    case KAxhostPaintAckMsg::kUri:
        if (ZuAxHostTask* task = findTask(clientId))
        {
            task->unlockAck();
            task->frameAcknowledged();
        }
        break;
    case KAxhostReloadMsg::kUri:
        if (m_observer)
            m_observer->onReload(id);
        break;
    case KAxhostWindowMsg::kUri:
    {
        KAxhostWindowMsg msg;
        msg.unmarshal(fields, length);
        if (m_observer)
            m_observer->onHostWindowMsg(id, msg.message, msg.wParam, msg.lParam);
        break;
    }
    default:
        break;
    }
}

void ZuAxHostTaskMgr::_dealWithJsonCmd(int32_t clientId, const std::string& text)
{
    ZUJsonRW json;
    bool loaded = json.load(text, false);
    std::string command = json.get("Cmd");
    int count = json.getarraycount("Args");
    std::vector<std::string> args;
    for (int i = 0; i < count; ++i)
    {
        std::string arg;
        if (json.getarray("Args", i, arg))
            args.push_back(arg);
    }
    // The client replies to each call of its pages: a page calling in a loop makes this line as often. Each task
    // has its gate, so one looping page leaves out only its own task's lines.
    ZuAxHostTask* task = findTask((uint32_t)clientId);
    TALVO_LOG_LIMITED("TalvoAxhost", task ? task->clientCommandLogGate() : m_jsonCmdLogGate)
        << "_dealWithJsonCmd count:" << count << " cmd:" << utf8ToWide(command) << " jsonload ret=" << loaded
        << " jscode:" << scriptSummary(text);
    if (command == "executeJs" && args.size() == 1)
    {
        if (m_observer)
            m_observer->onExecuteJavaScript(clientId, L"try{" + utf8ToWide(args[0]) + L"}catch(e){}");
    }
    else if (command == "navigateCmd" && args.size() == 1)
        _dealWithNavigateCmd(clientId, utf8ToWide(args[0]));
    else if (command == "reply" && args.size() == 2 && m_observer)
        m_observer->onClientReply(clientId, utf8ToWide(args[0]), utf8ToWide(args[1]));
    else if (command == "fireEvent" && (args.size() == 2 || args.size() == 3) && m_observer)
        m_observer->onClientEvent(clientId, utf8ToWide(args[0]), utf8ToWide(args[1]),
                                  args.size() == 3 ? std::atoi(args[2].c_str()) : 0);
}

void ZuAxHostTaskMgr::_dealWithNavigateCmd(int32_t clientId, const std::wstring& argument)
{
    TALVO_PERF_SCOPE("ZuAxHostTaskMgr::_dealWithNavigateCmd");
    if (argument == L"refresh" && m_observer)
        m_observer->onReload(clientId);
}

void ZuAxHostTaskMgr::cef_onPaint_msg(int32_t clientId, int32_t paintType, const std::vector<AxRect>& rects,
                                      const char* buffer, int32_t width, int32_t height)
{
    if (clientId == 0)
        return;
    ZuAxHostTask* task = findTask((uint32_t)clientId);
    if (!task || !buffer)
        return;
    uint32_t bytes;
    if (!ZuAxHostTask::frameBytes(width, height, bytes))
    {
        TALVO_LOG("TalvoAxhost") << "frame size refused, clientId:" << clientId << " width=" << width
                                 << " height=" << height;
        return;
    }
    if (m_port && m_port->congested())
    {
        // The client is not reading: the newest frame waits in the cache (the link said so in the log).
        task->mergeCefPaintToPendingCache(buffer, width, height, paintType);
        startTimer();
        return;
    }
    if (!task->canTakeFrame(bytes))
    {
        // The client has not acknowledged frames in the sections this page outgrew: no further one is made
        // until it does. The frame waits in the cache and the timer offers it again.
        TALVO_LOG_LIMITED("TalvoAxhost", task->heldBackLogGate())
            << "frame dropped, clientId:" << clientId << ", sections the client has not acknowledged: "
            << (unsigned)task->retiredSections();
        task->mergeCefPaintToPendingCache(buffer, width, height, paintType);
        startTimer();
        return;
    }
    if (!task->bigSizeChange(width, height))
    {
        if (task->isAckLocked())
        {
            TALVO_LOG_LIMITED("TalvoAxhost", task->heldBackLogGate())
                << "lock error, so skip clientId:" << clientId << ", and frame cache";
            task->mergeCefPaintToPendingCache(buffer, width, height, paintType);
            startTimer();
            return;
        }
        task->lockAck();
    }
    KAxhostPaintMsg msg;
    if (task->hasCacheFrame())
    {
        // A held-back frame changed areas this paint's rectangles do not cover: the whole frame is copied,
        // and the client is told to redraw all of it.
        TALVO_LOG_LIMITED("TalvoAxhost", task->fullCopyLogGate())
            << "clientid=" << clientId << ", now has cacheframe,  so copy full buffer to sharemem";
        task->clearCacheFrame();
        task->mergeCefPaintBuffer(buffer, width, height);
        AxRect all;
        all.right = width;
        all.bottom = height;
        msg.rects.push_back(all);
    }
    else
    {
        task->mergeCefPaintBufferEx(buffer, rects, width, height);
        msg.rects = rects;
    }
    msg.paintType = (uint32_t)paintType;
    msg.width = (uint32_t)width;
    msg.height = (uint32_t)height;
    msg.bufferSize = task->getBufferSize();
    msg.mappingHandle = (uint32_t)(ULONG_PTR)task->getMappingHandle();
    msg.processId = GetCurrentProcessId();
    send(clientId, msg);
    task->frameSent();
}

void ZuAxHostTaskMgr::OnTimer(uint32_t timerId)
{
    if (timerId != m_timerId)
        return;
    for (auto& entry : m_tasks)
    {
        ZuAxHostTask* task = entry.second;
        if (!task || !task->hasCacheFrame())
            continue;
        int32_t clientId = (int32_t)(uint32_t)entry.first;
        TALVO_LOG_LIMITED("TalvoAxhost", task->resendLogGate()) << "cef_onPaintCacheFrame_msg clientId:" << clientId;
        _cef_onPaintCacheFrame_msg(clientId, task);
    }
}

void ZuAxHostTaskMgr::_cef_onPaintCacheFrame_msg(int32_t clientId, ZuAxHostTask* task)
{
    if (clientId == 0 || !task)
        return;
    int32_t width = task->cacheWidth();
    int32_t height = task->cacheHeight();
    uint32_t bytes = 0;
    if (m_port && m_port->congested())
        return; // the client is not reading yet
    if (ZuAxHostTask::frameBytes(width, height, bytes) && !task->canTakeFrame(bytes))
        return; // still waiting for the client's acknowledgement (logged when the frame was held back)
    if (!task->bigSizeChange(width, height))
    {
        if (task->isAckLocked())
        {
            TALVO_LOG_LIMITED("TalvoAxhost", task->resendLogGate())
                << "lock error, so skip clientId:" << clientId << ", in PaintCacheFrame";
            return;
        }
        task->lockAck();
    }
    task->clearCacheFrame();
    task->mergeCefPaintBuffer(task->cacheData(), width, height);
    KAxhostPaintMsg msg;
    msg.paintType = (uint32_t)task->cachePaintType();
    msg.width = (uint32_t)width;
    msg.height = (uint32_t)height;
    AxRect all;
    all.right = width;
    all.bottom = height;
    msg.rects.push_back(all);
    msg.bufferSize = task->getBufferSize();
    msg.mappingHandle = (uint32_t)(ULONG_PTR)task->getMappingHandle();
    msg.processId = GetCurrentProcessId();
    send(clientId, msg);
    task->frameSent();
}

void ZuAxHostTaskMgr::cef_onLoadWebStatus(int32_t clientId, int32_t loadStatus, int32_t statusCode,
                                          const std::wstring& url)
{
    TALVO_PAGE_LOG("TalvoAxhost") << "clientId:" << clientId << " loadStatus=" << loadStatus
                             << ", statusCode=" << statusCode << ", webUrl=" << redactUrl(url);
    KAxhostLoadStatusMsg msg;
    msg.loadStatus = loadStatus;
    msg.statusCode = statusCode;
    msg.url = url;
    send(clientId, msg);
}

void ZuAxHostTaskMgr::cef_onTooltip(int32_t clientId, const std::wstring& text)
{
    if (text.empty() && m_lastTooltip.empty())
        return;
    KAxhostTooltipMsg msg;
    msg.text = text;
    send(clientId, msg);
    m_lastTooltip = text;
    // A tooltip is the page's text, which can carry what the page shows its user: its length only.
    if (!text.empty())
        TALVO_PAGE_LOG("CEF") << "tooltip: " << (unsigned)text.size() << " chars";
}

void ZuAxHostTaskMgr::cef_onCursorChange(int32_t clientId, HCURSOR cursor)
{
    auto it = m_cursors.find(cursor);
    HCURSOR copy = nullptr;
    if (it != m_cursors.end())
        copy = it->second;
    else if ((copy = CopyIcon(cursor)) != nullptr)
        m_cursors[cursor] = copy;
    if (copy)
    {
        ClientCursors& shown = m_clientCursors[clientId];
        if (shown.current != cursor)
        {
            shown.previous = shown.current;
            shown.current = cursor;
        }
    }
    KAxhostCursorMsg msg;
    msg.value = (uint32_t)(ULONG_PTR)copy;
    send(clientId, msg);
    pruneCursorCopies();
}

void ZuAxHostTaskMgr::pruneCursorCopies()
{
    const size_t kMaxClientsWithoutTask = 16;
    // Cursors of ids that have no task (a page that went) are forgotten once a few have gathered.
    size_t orphans = 0;
    for (const auto& entry : m_clientCursors)
        orphans += findTask((uint32_t)entry.first) ? 0 : 1;
    if (orphans > kMaxClientsWithoutTask)
        for (auto it = m_clientCursors.begin(); it != m_clientCursors.end();)
            it = findTask((uint32_t)it->first) ? std::next(it) : m_clientCursors.erase(it);
    for (auto it = m_cursors.begin(); it != m_cursors.end();)
    {
        bool shown = false;
        for (const auto& entry : m_clientCursors)
            shown = shown || entry.second.current == it->first || entry.second.previous == it->first;
        if (shown)
            ++it;
        else
        {
            DestroyCursor(it->second);
            it = m_cursors.erase(it);
        }
    }
}

bool ZuAxHostTaskMgr::isClientProcess(DWORD processId) const
{
    if (processId == 0)
        return false;
    for (const auto& entry : m_tasks)
    {
        DWORD owner = 0;
        if (entry.second && entry.second->parentWindow() &&
            GetWindowThreadProcessId(entry.second->parentWindow(), &owner) && owner == processId)
            return true;
    }
    return false;
}

void ZuAxHostTaskMgr::sendWindowHandle(int32_t clientId, HWND window)
{
    KAxhostHwndMsg msg;
    msg.value = (uint32_t)(ULONG_PTR)window;
    send(clientId, msg, MessageKind::Awaited);
}

bool ZuAxHostTaskMgr::sendJsonCmd(int32_t clientId, const std::wstring& command, const std::wstring& argument,
                                  MessageKind kind)
{
    ZUJsonRW json;
    json.set("Cmd", ZUJsonRW::TypeString, wideToUtf8(command));
    json.setarray("Args", ZUJsonRW::TypeString, wideToUtf8(argument), 0, "");
    KAxhostJsonCmdMsg msg;
    json.save(msg.text);
    return send(clientId, msg, kind);
}
