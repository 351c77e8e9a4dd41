#ifndef ZUDEVICE_H
#define ZUDEVICE_H

// ZuDevice: an abstract byte device with an open mode; ZuFile is the device on a named file.
//
// Mode bits: 1 read, 2 write, 4 append (position at the end after opening), 8 truncate (create or empty).
// The mode is 0 while closed. Positions and lengths are 64-bit in the interface; the Win32 file engine
// handles files below 4 GiB only.
//
// Owning thread: the GUI thread. A device is a tree object without parent unless the caller gives one.

#include "zubytearray.h"
#include "zustring.h"
#include "zutreeobject.h"

#include <cstdint>

class ZuFileEngine;

class ZuDevice : public ZuTreeObject
{
public:
    enum OpenMode
    {
        NotOpen = 0,
        ReadOnly = 1,
        WriteOnly = 2,
        Append = 4,
        Truncate = 8,
    };

    ZuDevice();
    ~ZuDevice() override;

    virtual bool atEnd();
    virtual bool open(int mode);
    virtual void close();
    virtual int64_t bytesAvailable();
    virtual int64_t pos();
    virtual bool seek(int64_t position);
    virtual int64_t size();
    virtual int64_t read(void* buffer, int64_t length) = 0;
    virtual int64_t write(const void* buffer, int64_t length) = 0;

    int openMode() const { return m_mode; }

    /// All bytes from the position to the end, read with one read(). The array holds the bytes actually
    /// read: a short or failed read gives a shorter (or empty) array, never undefined bytes.
    ZuByteArray readAll();

private:
    int m_mode = 0;
};

class ZuFile : public ZuDevice
{
public:
    explicit ZuFile(const ZuString& path);
    ~ZuFile() override;

    /// Whether a file or folder exists at path; paths that begin with ':' never exist.
    static bool exists(const ZuString& path);

    bool atEnd() override;
    bool open(int mode) override;
    void close() override;
    int64_t bytesAvailable() override;
    int64_t pos() override;
    bool seek(int64_t position) override;
    int64_t size() override;
    int64_t read(void* buffer, int64_t length) override;
    int64_t write(const void* buffer, int64_t length) override;

private:
    ZuFileEngine* m_engine = nullptr;
};

#endif // ZUDEVICE_H
