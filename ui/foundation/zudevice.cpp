/*
 * ZuDevice supplies defaults for a device without position or size, and readAll() on top of the
 * virtual calls. ZuFile overrides these and forwards them to the engine that zuCreateFileEngine()
 * picks for the path. Without an engine, open() and seek() fail, sizes and transfers are 0, and
 * atEnd() is true so that read loops finish.
 */
#include "zudevice.h"

#include "zufileengine.h"

ZuDevice::ZuDevice() : ZuTreeObject(nullptr) {}

ZuDevice::~ZuDevice() = default;

bool ZuDevice::atEnd()
{
    return false;
}

bool ZuDevice::open(int mode)
{
    m_mode = mode;
    return true;
}

void ZuDevice::close()
{
    m_mode = 0;
}

int64_t ZuDevice::bytesAvailable()
{
    return 0;
}

int64_t ZuDevice::pos()
{
    return 0;
}

bool ZuDevice::seek(int64_t)
{
    return true;
}

int64_t ZuDevice::size()
{
    return 0;
}

ZuByteArray ZuDevice::readAll()
{
    const int length = static_cast<int>(static_cast<uint32_t>(bytesAvailable()));
    ZuByteArray bytes;
    if (length <= 0)
    {
        // Makes the result the empty array instead of the null one.
        bytes.resize(0);
        return bytes;
    }
    bytes.resize(length);
    // writableData() is called after the resize, so read() fills this array's own block.
    const int64_t got = read(bytes.writableData(), length);
    // Keep only what the read delivered: the rest of the block was never written.
    bytes.resize(got > 0 ? static_cast<int>(got) : 0);
    return bytes;
}

ZuFile::ZuFile(const ZuString& path) : m_engine(zuCreateFileEngine(path)) {}

ZuFile::~ZuFile()
{
    // The file owns its engine and closes it before deleting it.
    if (m_engine)
        m_engine->close();
    delete m_engine;
}

bool ZuFile::exists(const ZuString& path)
{
    if (path.startsWith(ZuString(L":")))
        return ZuResourceFileEngine(path).exists();
    return ZuWin32FileEngine::exists(path);
}

bool ZuFile::atEnd()
{
    return m_engine ? m_engine->atEnd() : true;
}

bool ZuFile::open(int mode)
{
    // The mode is recorded only after the engine has opened; a failed open leaves openMode() as it
    // was.
    if (!m_engine || !m_engine->open(mode))
        return false;
    return ZuDevice::open(mode);
}

void ZuFile::close()
{
    if (m_engine)
        m_engine->close();
}

int64_t ZuFile::bytesAvailable()
{
    return m_engine ? m_engine->size() - m_engine->pos() : 0;
}

int64_t ZuFile::pos()
{
    return m_engine ? m_engine->pos() : 0;
}

bool ZuFile::seek(int64_t position)
{
    return m_engine ? m_engine->seek(position) : false;
}

int64_t ZuFile::size()
{
    return m_engine ? m_engine->size() : 0;
}

int64_t ZuFile::read(void* buffer, int64_t length)
{
    return m_engine ? m_engine->read(buffer, length) : 0;
}

int64_t ZuFile::write(const void* buffer, int64_t length)
{
    return m_engine ? m_engine->write(buffer, length) : 0;
}
