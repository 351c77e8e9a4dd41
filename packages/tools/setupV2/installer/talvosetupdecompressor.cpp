#include "talvosetupdecompressor.h"

#include "cdiskoutputer.h"
#include "extractarchive.h"
#include "isetuplistener.h"
#include "setuplog.h"

namespace
{
constexpr int kArchiveResourceId = 101;
}

TalvoSetupDecompressor::TalvoSetupDecompressor() : m_listener(nullptr), m_forceQuit(0) {}

TalvoSetupDecompressor::~TalvoSetupDecompressor()
{
    CThreadBase::stop();
}

void TalvoSetupDecompressor::launch(bool async)
{
    if (async)
        CThreadBase::startThread();
    else
        _syncDecompress();
}

void TalvoSetupDecompressor::stop()
{
    CThreadBase::stop();
}

void TalvoSetupDecompressor::setListener(ISetupListener* listener)
{
    m_listener = listener;
}

void TalvoSetupDecompressor::forceQuit()
{
    setupLog(L"TalvoSetupDecompressor::forceQuit, User want to force quit Talvo.");
    m_forceQuit = 1;
}

bool TalvoSetupDecompressor::isCancelled()
{
    return isStopRequested();
}

void TalvoSetupDecompressor::setInstallDir(const std::wstring& folder)
{
    m_installDir = folder;
}

bool TalvoSetupDecompressor::_readSummary(ArchiveSummary* summary)
{
    HGLOBAL handle = nullptr;
    const void* data = nullptr;
    uint32_t size = 0;
    if (!_load7zDataFromResource(&handle, &data, &size))
        return false;
    bool read = readArchiveSummary(data, size, summary);
    FreeResource(handle);
    return read;
}

size_t TalvoSetupDecompressor::deepestInstallItem()
{
    ArchiveSummary summary;
    return _readSummary(&summary) ? CDiskOutputer::deepestInstallItem(summary) : 0;
}

uint64_t TalvoSetupDecompressor::requiredInstallBytes()
{
    ArchiveSummary summary;
    return _readSummary(&summary) ? CDiskOutputer::requiredBytes(summary) : 0;
}

std::wstring TalvoSetupDecompressor::foreignEntry(const std::wstring& folder)
{
    HGLOBAL handle = nullptr;
    const void* data = nullptr;
    uint32_t size = 0;
    ArchiveSummary summary;
    if (!_load7zDataFromResource(&handle, &data, &size))
        return {};
    bool read = readArchiveSummary(data, size, &summary);
    FreeResource(handle);
    return read ? CDiskOutputer::foreignEntry(summary, folder) : std::wstring();
}

void TalvoSetupDecompressor::execute()
{
    setupLog(L"TalvoSetupDecompressor::execute, aync decompress.");
    bool result = true;
    DWORD pid = 0;
    if (_isTalvoRunning(&pid))
    {
        if (m_listener)
            m_listener->onTalvoRunning();
        _waitForQuit();
    }
    if (isStopRequested())
        return;
    if (m_listener)
        m_listener->onDecompressBegin();
    _terminateVersionProcesses();
    cleanUpFile();
    if (!_decompress())
    {
        setupLog(L"TalvoSetupDecompressor::execute, _decompress return false.");
        result = false;
    }
    if (m_listener)
        m_listener->onDecompressFinish(result);
}

void TalvoSetupDecompressor::_syncDecompress()
{
    setupLog(L"TalvoSetupDecompressor::_syncDecompress begin [silence model].");
    DWORD pid = 0;
    if (_isTalvoRunning(&pid))
    {
        setupLog(L"TalvoSetupDecompressor::_syncDecompress, _isTalvoRunning return true.");
        if (m_listener)
            m_listener->onTalvoRunning();
        return;
    }
    _terminateVersionProcesses();
    bool result = false;
    HGLOBAL handle = nullptr;
    const void* data = nullptr;
    uint32_t size = 0;
    if (_load7zDataFromResource(&handle, &data, &size))
    {
        cleanUpFile();
        result = extract7zFromMemory(data, size, m_installDir, m_listener, nullptr, m_madeFolders, m_versionFolders);
        FreeResource(handle);
    }
    if (m_listener)
        m_listener->onDecompressFinish(result);
}

bool TalvoSetupDecompressor::_load7zDataFromResource(HGLOBAL* handle, const void** data, uint32_t* size)
{
    HMODULE module = GetModuleHandleW(nullptr);
    HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(kArchiveResourceId), L"zip");
    if (!resource)
    {
        setupLog(L"TalvoSetupDecompressor::_load7zDataFromResource, Find resource(talvo.7z) fail.");
        return false;
    }
    *handle = LoadResource(module, resource);
    if (!*handle)
    {
        setupLog(L"TalvoSetupDecompressor::_load7zDataFromResource, Load resource(talvo.7z) fail.");
        return false;
    }
    *size = SizeofResource(module, resource);
    *data = LockResource(*handle);
    return *data != nullptr;
}

bool TalvoSetupDecompressor::_decompress()
{
    HGLOBAL handle = nullptr;
    const void* data = nullptr;
    uint32_t size = 0;
    if (!_load7zDataFromResource(&handle, &data, &size))
    {
        setupLog(L"TalvoSetupDecompressor::_decompress, _load7zDataFromResource fail.");
        return false;
    }
    bool ok = extract7zFromMemory(data, size, m_installDir, m_listener, this, m_madeFolders, m_versionFolders);
    FreeResource(handle);
    return ok;
}
