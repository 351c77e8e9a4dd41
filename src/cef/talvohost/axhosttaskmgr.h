// The task manager: one ZuAxHostTask per client page, keyed by (connection id << 32) + client id. It decodes
// the client's messages into calls of its observer, hands frames to the client through each task's section
// under the acknowledgement lock, resends held-back frames on a 50 ms timer, and sends load status, tooltips,
// cursors, the container window handle and JSON commands.
//
// Everything runs on the main thread (the client link's callbacks, the paint callbacks, the timer); nothing
// is locked. Without a port, sends are skipped but frames still go into the sections.
#pragma once

#include "axhostmsg.h"
#include "axhosttask.h"
#include "cwintimer.h"
#include "iaxhosttaskobserver.h"
#include "iconnectport.h"

#include <windows.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class ZuAxHostTaskMgr : public IConnectServiceSink, public ZuUtility::timer::ITimerFunc
{
public:
    ZuAxHostTaskMgr() = default;
    virtual ~ZuAxHostTaskMgr();
    ZuAxHostTaskMgr(const ZuAxHostTaskMgr&) = delete;
    ZuAxHostTaskMgr& operator=(const ZuAxHostTaskMgr&) = delete;

    void setObserver(IAxHostTaskObserver* observer) { m_observer = observer; }
    void setConnectPort(IConnectPort* port);

    // IConnectServiceSink
    void addClient(int32_t connectionId, uint32_t clientId) override;
    void removeClient(int32_t connectionId, uint32_t clientId) override;
    void onData(int32_t connectionId, uint32_t clientId, const std::string& body) override;

    // ITimerFunc: the resend timer.
    void OnTimer(uint32_t timerId) override;

    // A frame of a client page: `rects` are its dirty rectangles (right and bottom exclusive); `buffer` holds
    // the whole width x height frame.
    void cef_onPaint_msg(int32_t clientId, int32_t paintType, const std::vector<AxRect>& rects,
                         const char* buffer, int32_t width, int32_t height);
    void cef_onLoadWebStatus(int32_t clientId, int32_t loadStatus, int32_t statusCode,
                             const std::wstring& url);
    void cef_onTooltip(int32_t clientId, const std::wstring& text);
    void cef_onCursorChange(int32_t clientId, HCURSOR cursor);
    void sendWindowHandle(int32_t clientId, HWND window);
    // True when a window the client gave for one of its pages belongs to that process.
    bool isClientProcess(DWORD processId) const;
    // `kind`: a page's own command is Page traffic, a page's call the client answers a Call. False when it
    // cannot reach the client (no port, or the port failed: a caller waiting for an answer stops waiting).
    bool sendJsonCmd(int32_t clientId, const std::wstring& command, const std::wstring& argument,
                     MessageKind kind = MessageKind::Ordinary);

    ZuAxHostTask* findTask(uint32_t clientId) const;
    ZuAxHostTask* createTask(const KAxhostNewTaskMsg& msg, uint64_t clientKey) const;
    int countCachedFrames() const;
    uint32_t timerId() const { return m_timerId; }
    size_t entryCount() const { return m_tasks.size(); }
    size_t cursorCopies() const { return m_cursors.size(); }
    // The copy the clients are told of for CEF's `cursor`; null when there is none.
    HCURSOR cursorCopy(HCURSOR cursor) const
    {
        auto it = m_cursors.find(cursor);
        return it == m_cursors.end() ? nullptr : it->second;
    }
    // True once a client has connected or sent a message.
    bool hadClient() const { return m_hadClient; }
    // True while messages wait for a client that is not reading (what can wait merged is better held back).
    bool congested() const { return m_port && m_port->congested(); }

private:
    static uint64_t key(int32_t connectionId, uint32_t clientId)
    {
        return ((uint64_t)(uint32_t)connectionId << 32) + clientId;
    }
    bool send(int32_t clientId, const AxhostMsg& msg, MessageKind kind = MessageKind::Ordinary);
    void _cef_onPaintCacheFrame_msg(int32_t clientId, ZuAxHostTask* task);
    void _dealWithJsonCmd(int32_t clientId, const std::string& text);
    void _dealWithNavigateCmd(int32_t clientId, const std::wstring& argument);
    void startTimer();
    void stopTimerWhenIdle();

    std::map<uint64_t, ZuAxHostTask*> m_tasks; // owns the tasks; an entry may hold null (connected, no page)
    LogRepeatGate m_jsonCmdLogGate; // a line per command of a client without a page (a page's task has its own)
    IAxHostTaskObserver* m_observer = nullptr;
    IConnectPort* m_port = nullptr;
    // Cursor copies: one per CEF cursor that some client shows now or showed just before (the client may
    // still be drawing that one until it reads the next message); the others are destroyed at once, so a
    // page cycling cursors holds a few copies only, and a handle value CEF reuses gets a fresh copy.
    void pruneCursorCopies();
    struct ClientCursors
    {
        HCURSOR current = nullptr;
        HCURSOR previous = nullptr;
    };
    std::map<HCURSOR, HCURSOR> m_cursors;            // CEF's cursor -> the host's copy
    std::map<int32_t, ClientCursors> m_clientCursors; // what each client was told, as CEF's cursors
    std::wstring m_lastTooltip;
    uint32_t m_timerId = 0;
    bool m_hadClient = false;
};
