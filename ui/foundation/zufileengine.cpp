#include "zufileengine.h"

#include "zudebugstream.h"
#include "zudevice.h"
#include "zusingleton.h"

#include <windows.h>

namespace
{
void notImplemented()
{
    ZuDebugStream(0) << "ZuResourceFileEngine Not implemented";
}

// Made before main: the Win32 factory first, so the resource factory (inserted in front of it) is asked
// first and every path it refuses goes to the Win32 factory.
ZuWin32FileEngineFactory g_win32Factory;
ZuResourceFileEngineFactory g_resourceFactory;
} // namespace

// ---- ZuFileEngine ----------------------------------------------------------------------------------

ZuFileEngine::ZuFileEngine(const ZuString& fileName) : m_fileName(fileName) {}

// Engines are deleted through this base, so the destructor is virtual (the derived engine closes its
// handle in its own destructor).
ZuFileEngine::~ZuFileEngine() = default;

// ---- ZuWin32FileEngine ----------------------------------------------------------------------------

ZuWin32FileEngine::ZuWin32FileEngine(const ZuString& fileName)
    : ZuFileEngine(fileName), m_handle(INVALID_HANDLE_VALUE)
{
}

ZuWin32FileEngine::~ZuWin32FileEngine()
{
    close();
}

bool ZuWin32FileEngine::exists(const ZuString& path)
{
    return GetFileAttributesW(path.data()) != INVALID_FILE_ATTRIBUTES;
}

bool ZuWin32FileEngine::atEnd()
{
    return pos() == size();
}

int64_t ZuWin32FileEngine::pos()
{
    LARGE_INTEGER zero = {};
    LARGE_INTEGER position = {};
    if (!SetFilePointerEx(m_handle, zero, &position, FILE_CURRENT))
        return 0;
    return position.QuadPart;
}

int64_t ZuWin32FileEngine::size()
{
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (!GetFileAttributesExW(fileName().data(), GetFileExInfoStandard, &data))
        return -1;
    return (static_cast<int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

bool ZuWin32FileEngine::open(int mode)
{
    DWORD access = 0;
    if (mode & ZuDevice::ReadOnly)
        access |= GENERIC_READ;
    if (mode & ZuDevice::WriteOnly)
        access |= GENERIC_WRITE;
    DWORD disposition = OPEN_EXISTING;
    if (mode & ZuDevice::Truncate)
        disposition = CREATE_ALWAYS;
    else if (mode & ZuDevice::WriteOnly)
        disposition = OPEN_ALWAYS;
    SECURITY_ATTRIBUTES security = {};
    security.nLength = sizeof(security);
    security.lpSecurityDescriptor = nullptr;
    security.bInheritHandle = FALSE;
    close();
    m_handle = CreateFileW(fileName().data(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &security,
                           disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_handle == INVALID_HANDLE_VALUE)
        return false;
    if (mode & ZuDevice::Append)
        SetFilePointer(m_handle, 0, nullptr, FILE_END);
    return true;
}

bool ZuWin32FileEngine::seek(int64_t position)
{
    const DWORD low = static_cast<DWORD>(position & 0xFFFFFFFF);
    const DWORD result = SetFilePointer(m_handle, static_cast<LONG>(low), nullptr, FILE_BEGIN);
    return result == low && (position >> 32) == 0;
}

int64_t ZuWin32FileEngine::read(void* buffer, int64_t length)
{
    DWORD done = 0;
    if (!ReadFile(m_handle, buffer, static_cast<DWORD>(length & 0xFFFFFFFF), &done, nullptr))
        return 0;
    return done;
}

int64_t ZuWin32FileEngine::write(const void* buffer, int64_t length)
{
    DWORD done = 0;
    if (!WriteFile(m_handle, buffer, static_cast<DWORD>(length & 0xFFFFFFFF), &done, nullptr))
        return 0;
    return done;
}

void ZuWin32FileEngine::close()
{
    if (m_handle != INVALID_HANDLE_VALUE)
        CloseHandle(m_handle);
    m_handle = INVALID_HANDLE_VALUE;
}

// ---- ZuResourceFileEngine -------------------------------------------------------------------------

ZuResourceFileEngine::ZuResourceFileEngine(const ZuString& fileName) : ZuFileEngine(fileName) {}

bool ZuResourceFileEngine::exists()
{
    notImplemented();
    return false;
}

bool ZuResourceFileEngine::atEnd()
{
    notImplemented();
    return false;
}

int64_t ZuResourceFileEngine::pos()
{
    notImplemented();
    return 0;
}

int64_t ZuResourceFileEngine::size()
{
    notImplemented();
    return 0;
}

bool ZuResourceFileEngine::open(int)
{
    notImplemented();
    return false;
}

bool ZuResourceFileEngine::seek(int64_t)
{
    notImplemented();
    return false;
}

int64_t ZuResourceFileEngine::read(void*, int64_t)
{
    notImplemented();
    return 0;
}

int64_t ZuResourceFileEngine::write(const void*, int64_t)
{
    notImplemented();
    return 0;
}

void ZuResourceFileEngine::close()
{
    notImplemented();
}

// ---- factories and registry -----------------------------------------------------------------------

ZuFileEngineFactory::ZuFileEngineFactory()
{
    if (ZuFileEngineRegistry* registry = ZuFileEngineRegistry::instance())
        registry->addFactory(this);
}

ZuFileEngineFactory::~ZuFileEngineFactory()
{
    if (ZuFileEngineRegistry* registry = ZuFileEngineRegistry::instance())
        registry->removeFactory(this);
}

ZuFileEngine* ZuWin32FileEngineFactory::create(const ZuString& path)
{
    return new ZuWin32FileEngine(path);
}

ZuFileEngine* ZuResourceFileEngineFactory::create(const ZuString& path)
{
    if (path.startsWith(ZuString(L":")))
        return new ZuResourceFileEngine(path);
    return nullptr;
}

ZuFileEngineRegistry* ZuFileEngineRegistry::instance()
{
    return ZuSingleton<ZuFileEngineRegistry>::instance();
}

void ZuFileEngineRegistry::addFactory(ZuFileEngineFactory* factory)
{
    ZuList<ZuFileEngineFactory*>& list = m_factories.list();
    list.insert(list.begin(), factory);
}

void ZuFileEngineRegistry::removeFactory(ZuFileEngineFactory* factory)
{
    m_factories.removeAll(factory);
}

ZuFileEngine* ZuFileEngineRegistry::createEngine(const ZuString& path)
{
    for (ZuFileEngineFactory* factory : m_factories.constList())
    {
        if (ZuFileEngine* engine = factory->create(path))
            return engine;
    }
    ZuDebugStream(0) << ZuString(L"no file engine for file ") + path;
    return nullptr;
}

ZuFileEngine* zuCreateFileEngine(const ZuString& path)
{
    ZuFileEngineRegistry* registry = ZuFileEngineRegistry::instance();
    return registry ? registry->createEngine(path) : nullptr;
}
