// A data object as a drag source hands one over: formats in HGLOBAL memory (or another medium, to be passed
// over), each fetched as a fresh copy. For the drop tests.
#pragma once

#include "hostglobals.h"

#include <ole2.h>
#include <shellapi.h>
#include <shlobj.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

class DropDataObject : public IDataObject
{
public:
    void add(CLIPFORMAT format, const std::string& bytes, DWORD tymed = TYMED_HGLOBAL)
    {
        m_items.push_back({format, tymed, bytes});
    }

    static DropDataObject* unicodeText(const std::wstring& text)
    {
        DropDataObject* o = new DropDataObject;
        o->add(CF_UNICODETEXT, std::string((const char*)text.c_str(), (text.size() + 1) * sizeof(wchar_t)));
        return o;
    }
    static DropDataObject* link(const std::wstring& value)
    {
        DropDataObject* o = new DropDataObject;
        o->add((CLIPFORMAT)g_clipboardFormats.mozUrl,
               std::string((const char*)value.c_str(), (value.size() + 1) * sizeof(wchar_t)));
        return o;
    }
    static DropDataObject* files(const std::vector<std::wstring>& paths)
    {
        std::string list(sizeof(DROPFILES), '\0');
        DROPFILES* header = (DROPFILES*)&list[0];
        header->pFiles = sizeof(DROPFILES);
        header->fWide = TRUE;
        for (const std::wstring& p : paths)
            list.append((const char*)p.c_str(), (p.size() + 1) * sizeof(wchar_t));
        list.append(2, '\0');
        DropDataObject* o = new DropDataObject;
        o->add(CF_HDROP, list);
        return o;
    }
    // "HTML Format" as browsers put it: a header with offsets, then the document with fragment markers.
    static std::string htmlFormat(const std::string& fragment, const std::string& sourceUrl)
    {
        const char* head = "Version:0.9\r\nStartHTML:%010zu\r\nEndHTML:%010zu\r\nStartFragment:%010zu\r\n"
                           "EndFragment:%010zu\r\nSourceURL:%s\r\n";
        std::string pre = "<html><body>\r\n<!--StartFragment-->", post = "<!--EndFragment-->\r\n</body></html>";
        char buffer[512];
        size_t headerSize = (size_t)snprintf(buffer, sizeof buffer, head, (size_t)0, (size_t)0, (size_t)0, (size_t)0,
                                             sourceUrl.c_str());
        size_t startHtml = headerSize, startFragment = headerSize + pre.size();
        size_t endFragment = startFragment + fragment.size(), endHtml = endFragment + post.size();
        snprintf(buffer, sizeof buffer, head, startHtml, endHtml, startFragment, endFragment, sourceUrl.c_str());
        return std::string(buffer) + pre + fragment + post;
    }
    static DropDataObject* html(const std::string& fragment, const std::string& sourceUrl)
    {
        DropDataObject* o = new DropDataObject;
        std::string text = htmlFormat(fragment, sourceUrl);
        o->add((CLIPFORMAT)g_clipboardFormats.html, std::string(text.c_str(), text.size() + 1));
        return o;
    }

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDataObject))
        {
            *object = static_cast<IDataObject*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&m_refs); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        LONG refs = InterlockedDecrement(&m_refs);
        if (refs == 0)
            delete this;
        return refs;
    }
    // IDataObject
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override
    {
        for (const Item& item : m_items)
            if (item.format == format->cfFormat && (format->tymed & item.tymed) && item.tymed == TYMED_HGLOBAL)
            {
                HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, item.bytes.size());
                memcpy(GlobalLock(memory), item.bytes.data(), item.bytes.size());
                GlobalUnlock(memory);
                medium->tymed = TYMED_HGLOBAL;
                medium->hGlobal = memory;
                medium->pUnkForRelease = nullptr;
                return S_OK;
            }
        return DV_E_FORMATETC;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override
    {
        for (const Item& item : m_items)
            if (item.format == format->cfFormat && (format->tymed & item.tymed))
                return S_OK;
        return DV_E_FORMATETC;
    }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override
    {
        out->ptd = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) override
    {
        if (direction != DATADIR_GET)
            return E_NOTIMPL;
        std::vector<FORMATETC> formats;
        for (const Item& item : m_items)
            formats.push_back({item.format, nullptr, DVASPECT_CONTENT, -1, item.tymed});
        return SHCreateStdEnumFmtEtc((UINT)formats.size(), formats.data(), out);
    }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override
    {
        return OLE_E_ADVISENOTSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

    virtual ~DropDataObject() = default;

private:
    struct Item
    {
        CLIPFORMAT format;
        DWORD tymed;
        std::string bytes;
    };
    std::vector<Item> m_items;
    LONG m_refs = 1;
};
