// What the task manager tells its observer (the module manager) about the client's pages; called on the main
// thread, in this slot order.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

class IAxHostTaskObserver
{
public:
    virtual void onHostNewTaskMsg(int32_t clientId, HWND parentWnd, int32_t x, int32_t y, int32_t width,
                                  int32_t height, int32_t transparent, const std::wstring& url) = 0;
    virtual void onNavigateNewUrlMsg(int32_t clientId, const std::wstring& url) = 0;
    virtual void onRemoveTaskMsg(int32_t clientId) = 0;
    virtual void onHostWindowMsg(int32_t clientId, uint32_t message, uint32_t wParam, uint32_t lParam) = 0;
    virtual void onShow(int32_t clientId, bool visible) = 0;
    virtual void onExecuteJavaScript(int32_t clientId, const std::wstring& code) = 0;
    virtual void onReload(int32_t clientId) = 0;
    // The client raised an event for the pages ("fireEvent"): its id or name, its list as JSON, the failure flag.
    virtual void onClientEvent(int32_t /*clientId*/, const std::wstring& /*event*/, const std::wstring& /*listJson*/,
                               int32_t /*failed*/)
    {
    }

    // The client answered a page's call ("reply"): the call's sequence number and its result list as JSON.
    virtual void onClientReply(int32_t /*clientId*/, const std::wstring& /*seq*/, const std::wstring& /*listJson*/)
    {
    }

protected:
    ~IAxHostTaskObserver() = default;
};
