#ifndef ZUFILEENGINE_H
#define ZUFILEENGINE_H

// File engines: the part of a ZuFile that does the work, picked for the file's path by a registry of
// engine factories (newest first).
//
//   ZuFile(path) -> zuCreateFileEngine(path) -> ZuResourceFileEngineFactory  (paths that begin with ':')
//                                            -> ZuWin32FileEngineFactory     (every other path)
//
// ZuWin32FileEngine works on one Win32 file handle (INVALID_HANDLE_VALUE while closed) and handles files
// below 4 GiB only; ZuResourceFileEngine is a reserved form whose operations all fail and log
// "ZuResourceFileEngine Not implemented". Both factories are global objects made before main and
// unregistered at exit. Owning thread: the GUI thread; only the registry's creation is interlocked.

#include "zulist.h"
#include "zustring.h"
#include "zuwinhandles.h"

#include <cstdint>

class ZuFileEngine
{
public:
    explicit ZuFileEngine(const ZuString& fileName);
    virtual ~ZuFileEngine();

    const ZuString& fileName() const { return m_fileName; }

    virtual bool atEnd() = 0;
    virtual int64_t pos() = 0;
    virtual int64_t size() = 0;
    virtual bool open(int mode) = 0;
    virtual bool seek(int64_t position) = 0;
    virtual int64_t read(void* buffer, int64_t length) = 0;
    virtual int64_t write(const void* buffer, int64_t length) = 0;
    virtual void close() = 0;

private:
    ZuString m_fileName;
};

class ZuWin32FileEngine : public ZuFileEngine
{
public:
    explicit ZuWin32FileEngine(const ZuString& fileName);
    ~ZuWin32FileEngine() override;

    /// Whether anything (a file or a folder) exists at path.
    static bool exists(const ZuString& path);

    bool atEnd() override;
    int64_t pos() override;
    /// Taken from the name, so it is known before the file is opened; -1 when there is no such file.
    int64_t size() override;
    bool open(int mode) override;
    bool seek(int64_t position) override;
    int64_t read(void* buffer, int64_t length) override;
    int64_t write(const void* buffer, int64_t length) override;
    void close() override;

private:
    ZuKernelHandle m_handle; // INVALID_HANDLE_VALUE while closed
};

class ZuResourceFileEngine : public ZuFileEngine
{
public:
    explicit ZuResourceFileEngine(const ZuString& fileName);

    /// Logs and answers false.
    bool exists();

    bool atEnd() override;
    int64_t pos() override;
    int64_t size() override;
    bool open(int mode) override;
    bool seek(int64_t position) override;
    int64_t read(void* buffer, int64_t length) override;
    int64_t write(const void* buffer, int64_t length) override;
    void close() override;
};

/// Makes engines for the paths it accepts. Constructing a factory registers it (at the front), destroying
/// it unregisters it.
class ZuFileEngineFactory
{
public:
    ZuFileEngineFactory();
    virtual ~ZuFileEngineFactory();
    ZuFileEngineFactory(const ZuFileEngineFactory&) = delete;
    ZuFileEngineFactory& operator=(const ZuFileEngineFactory&) = delete;

    /// A new engine for path, or null when the factory does not serve it.
    virtual ZuFileEngine* create(const ZuString& path) = 0;
};

class ZuWin32FileEngineFactory : public ZuFileEngineFactory
{
public:
    ZuFileEngine* create(const ZuString& path) override;
};

class ZuResourceFileEngineFactory : public ZuFileEngineFactory
{
public:
    ZuFileEngine* create(const ZuString& path) override;
};

class ZuFileEngineRegistry
{
public:
    /// Created on first use, destroyed at exit; null afterwards.
    static ZuFileEngineRegistry* instance();

    void addFactory(ZuFileEngineFactory* factory);
    void removeFactory(ZuFileEngineFactory* factory);
    /// The first engine a factory makes for path, newest factory first; null (and a debug line) when none.
    ZuFileEngine* createEngine(const ZuString& path);

private:
    ZuSharedList<ZuFileEngineFactory*> m_factories;
};

ZuFileEngine* zuCreateFileEngine(const ZuString& path);

#endif // ZUFILEENGINE_H
