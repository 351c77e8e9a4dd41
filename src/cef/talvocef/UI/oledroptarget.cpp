#include "oledroptarget.h"

#include "hostglobals.h"
#include "rootwindow.h"

#include <shellapi.h>

#include <cstdlib>
#include <cwchar>
#include <vector>

int dropEffectToDragOperation(DWORD effect)
{
    int operation = DRAG_OPERATION_NONE;
    if (effect & DROPEFFECT_COPY)
        operation |= DRAG_OPERATION_COPY;
    if (effect & DROPEFFECT_MOVE)
        operation |= DRAG_OPERATION_MOVE;
    if (effect & DROPEFFECT_LINK)
        operation |= DRAG_OPERATION_LINK;
    return operation;
}

DWORD dragOperationToDropEffect(int operation)
{
    DWORD effect = DROPEFFECT_NONE;
    if (operation & DRAG_OPERATION_COPY)
        effect |= DROPEFFECT_COPY;
    if (operation & DRAG_OPERATION_MOVE)
        effect |= DROPEFFECT_MOVE;
    if (operation & DRAG_OPERATION_LINK)
        effect |= DROPEFFECT_LINK;
    return effect;
}

namespace
{
// A header value of "HTML Format": the decimal number after `name`, or -1 when it is missing or not a number.
long long headerOffset(const std::string& text, const char* name)
{
    size_t at = text.find(name);
    if (at == std::string::npos)
        return -1;
    const char* digits = text.c_str() + at + strlen(name);
    if (*digits < '0' || *digits > '9')
        return -1;
    char* end = nullptr;
    long long v = strtoll(digits, &end, 10);
    return v;
}

std::wstring fromCodePage(UINT codePage, const char* text, size_t size)
{
    if (size == 0)
        return std::wstring();
    int n = MultiByteToWideChar(codePage, 0, text, (int)size, nullptr, 0);
    std::wstring wide(n > 0 ? n : 0, L'\0');
    if (n > 0)
        MultiByteToWideChar(codePage, 0, text, (int)size, &wide[0], n);
    return wide;
}

// Global memory is read within its size: a text need not end in a terminator.
std::string bytesOf(const void* data, SIZE_T size)
{
    const char* p = static_cast<const char*>(data);
    return std::string(p, strnlen(p, size));
}

std::wstring wideOf(const void* data, SIZE_T size)
{
    const wchar_t* p = static_cast<const wchar_t*>(data);
    return std::wstring(p, wcsnlen(p, size / sizeof(wchar_t)));
}
} // namespace

CFHtml CFHtmlExtract(const std::string& text)
{
    CFHtml result;
    size_t source = text.find("SourceURL:");
    if (source != std::string::npos)
    {
        size_t from = source + strlen("SourceURL:");
        size_t lf = text.find('\n', from);
        if (lf != std::string::npos)
            result.baseUrl = text.substr(from, lf - from);
    }
    long long start = -1, end = -1;
    size_t html = text.find("<html");
    size_t tag = html == std::string::npos ? std::string::npos : text.find("<!--StartFragment", html);
    if (tag != std::string::npos)
    {
        size_t close = text.find('>', tag);
        if (close != std::string::npos)
            start = (long long)close + 1;
        size_t endTag = text.rfind("<!--EndFragment");
        size_t lastOpen = endTag != std::string::npos ? endTag : text.rfind('<');
        if (lastOpen != std::string::npos)
            end = (long long)lastOpen;
    }
    else
    {
        start = headerOffset(text, "StartFragment:");
        end = headerOffset(text, "EndFragment:");
    }
    // Offsets come from whichever program made the data: they are used only when they lie inside the text in
    // order.
    if (start >= 0 && end >= start && (unsigned long long)end <= text.size())
        result.fragment = text.substr((size_t)start, (size_t)(end - start));
    return result;
}

CefRefPtr<CefDragData> OleDropTarget::DataObjectToDragData(IDataObject* dataObject)
{
    CefRefPtr<CefDragData> data = CefDragData::Create();
    IEnumFORMATETC* formats = nullptr;
    if (!dataObject || FAILED(dataObject->EnumFormatEtc(DATADIR_GET, &formats)) || !formats)
        return data;
    formats->Reset();
    FORMATETC batch[10];
    for (;;)
    {
        ULONG fetched = 0;
        HRESULT hr = formats->Next(10, batch, &fetched);
        for (ULONG i = 0; i < fetched && i < 10; ++i)
        {
            FORMATETC& f = batch[i];
            CLIPFORMAT cf = f.cfFormat;
            bool known = cf == CF_UNICODETEXT || cf == CF_TEXT || cf == CF_HDROP ||
                         cf == g_clipboardFormats.mozUrl || cf == g_clipboardFormats.html;
            if (f.ptd)
                CoTaskMemFree(f.ptd);
            if (!known || f.tymed != TYMED_HGLOBAL)
                continue;
            FORMATETC wanted = {cf, nullptr, f.dwAspect, f.lindex, TYMED_HGLOBAL};
            STGMEDIUM medium = {};
            if (FAILED(dataObject->GetData(&wanted, &medium)))
                continue;
            if (medium.tymed != TYMED_HGLOBAL || !medium.hGlobal)
            {
                ReleaseStgMedium(&medium);
                continue;
            }
            void* p = GlobalLock(medium.hGlobal);
            if (!p)
            {
                ReleaseStgMedium(&medium);
                continue;
            }
            SIZE_T size = GlobalSize(medium.hGlobal);
            if (cf == CF_UNICODETEXT)
                data->SetFragmentText(wideOf(p, size));
            else if (cf == CF_TEXT)
            {
                // CF_TEXT is in the system's ANSI code page.
                std::string bytes = bytesOf(p, size);
                data->SetFragmentText(fromCodePage(CP_ACP, bytes.data(), bytes.size()));
            }
            else if (cf == g_clipboardFormats.mozUrl)
            {
                std::wstring text = wideOf(p, size);
                size_t lf = text.rfind(L'\n');
                data->SetLinkURL(lf == std::wstring::npos ? text : text.substr(0, lf));
                data->SetLinkTitle(lf == std::wstring::npos ? text : text.substr(lf + 1));
            }
            else if (cf == g_clipboardFormats.html)
            {
                CFHtml html = CFHtmlExtract(bytesOf(p, size));
                data->SetFragmentHtml(fromCodePage(CP_UTF8, html.fragment.data(), html.fragment.size()));
                data->SetFragmentBaseURL(fromCodePage(CP_UTF8, html.baseUrl.data(), html.baseUrl.size()));
            }
            else if (cf == CF_HDROP)
            {
                HDROP drop = static_cast<HDROP>(medium.hGlobal);
                UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
                std::vector<wchar_t> path(4096);
                for (UINT n = 0; n < count; ++n)
                {
                    UINT length = DragQueryFileW(drop, n, path.data(), (UINT)path.size());
                    if (length == 0)
                        continue;
                    std::wstring full(path.data(), wcsnlen(path.data(), path.size()));
                    size_t slash = full.rfind(L'\\');
                    data->AddFile(full, slash == std::wstring::npos ? full : full.substr(slash + 1));
                }
            }
            GlobalUnlock(medium.hGlobal);
            // The medium is released by its owner's rule (a file list's memory belongs to it as to any other
            // format here: the data object handed us a copy).
            ReleaseStgMedium(&medium);
        }
        if (hr != S_OK)
            break;
    }
    formats->Release();
    return data;
}

HRESULT OleDropTarget::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDropTarget))
    {
        *object = static_cast<IDropTarget*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG OleDropTarget::Release()
{
    ULONG refs = --m_refs;
    if (refs == 0)
        delete this;
    return refs;
}

CefMouseEvent OleDropTarget::eventAt(DWORD keyState, POINTL point) const
{
    POINT p = {point.x, point.y};
    ScreenToClient(m_window, &p);
    CefMouseEvent event;
    event.x = p.x;
    event.y = p.y;
    event.modifiers = (uint32_t)mouseEventModifiers(keyState);
    return event;
}

HRESULT OleDropTarget::DragEnter(IDataObject* dataObject, DWORD keyState, POINTL point, DWORD* effect)
{
    if (!m_delegate)
        return E_UNEXPECTED;
    if (!effect)
        return E_INVALIDARG;
    CefRefPtr<CefDragData> data = DataObjectToDragData(dataObject);
    int operation = m_delegate->onDragEnter(data, eventAt(keyState, point),
                                            (DragOperationsMask)dropEffectToDragOperation(*effect));
    *effect = dragOperationToDropEffect(operation);
    return S_OK;
}

HRESULT OleDropTarget::DragOver(DWORD keyState, POINTL point, DWORD* effect)
{
    if (!m_delegate)
        return E_UNEXPECTED;
    if (!effect)
        return E_INVALIDARG;
    int operation = m_delegate->onDragOver(eventAt(keyState, point),
                                           (DragOperationsMask)dropEffectToDragOperation(*effect));
    *effect = dragOperationToDropEffect(operation);
    return S_OK;
}

HRESULT OleDropTarget::DragLeave()
{
    if (!m_delegate)
        return E_UNEXPECTED;
    m_delegate->onDragLeave();
    return S_OK;
}

HRESULT OleDropTarget::Drop(IDataObject*, DWORD keyState, POINTL point, DWORD* effect)
{
    if (!m_delegate)
        return E_UNEXPECTED;
    if (!effect)
        return E_INVALIDARG;
    int operation = m_delegate->onDrop(eventAt(keyState, point),
                                       (DragOperationsMask)dropEffectToDragOperation(*effect));
    *effect = dragOperationToDropEffect(operation);
    return S_OK;
}
