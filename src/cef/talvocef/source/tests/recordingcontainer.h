// The container of one page in the handler tests: it records the addresses, titles and load states the handler
// told it of (a load state as loading * 4 + back * 2 + forward), and ignores the rest.
#pragma once

#include "talvo_handler.h"

#include <string>
#include <vector>

class RecordingContainer : public CefTalvoHandler::Delegate
{
public:
    void onAfterCreated(CefRefPtr<CefBrowser>) override {}
    void onBeforeClose(CefRefPtr<CefBrowser>) override {}
    void doClose(CefRefPtr<CefBrowser>) override {}
    void onAddressChange(CefRefPtr<CefBrowser>, const CefString& url) override { addresses.push_back(url.ToWString()); }
    void onTitleChange(CefRefPtr<CefBrowser>, const CefString& title) override { titles.push_back(title.ToWString()); }
    void onLoadingStateChange(CefRefPtr<CefBrowser>, bool loading, bool back, bool forward) override
    {
        states.push_back((loading ? 4 : 0) | (back ? 2 : 0) | (forward ? 1 : 0));
    }
    void onLoadStart(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>) override {}
    void onLoadEnd(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, int) override {}
    void onLoadError(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, ErrorCode, const CefString&,
                     const CefString&) override {}
    void updateDragCursor(CefRefPtr<CefBrowser>, DragOperation) override {}
    void clearHandler() override {}
    HWND windowHandle() const override { return nullptr; }

    std::vector<std::wstring> addresses;
    std::vector<std::wstring> titles;
    std::vector<int> states;
};
