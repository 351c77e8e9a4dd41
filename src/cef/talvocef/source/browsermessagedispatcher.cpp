#include "browsermessagedispatcher.h"

#include "commandutil.h"

BrowserMessageDispatcher::BrowserMessageDispatcher()
{
    if (m_delegates.empty())
        m_delegates.insert(new DataRequestMessageDelegate);
}

bool BrowserMessageDispatcher::dispatch(int id, CefRefPtr<CefBrowser> browser, CefRefPtr<CefProcessMessage> message)
{
    for (auto& d : m_delegates)
        if (d->onProcessMessageReceived(id, browser, message))
            return true;
    return false;
}

bool DataRequestMessageDelegate::onProcessMessageReceived(int, CefRefPtr<CefBrowser> browser,
                                                          CefRefPtr<CefProcessMessage> message)
{
    if (!message)
        return false;
    const std::string name = message->GetName().ToString();
    if (name == "dataRequst2BrowserMessage")
    {
        commandutil::onDataRequest2Browser(browser, message);
        return true;
    }
    return name == "extMessage2BrowserMessage";
}
