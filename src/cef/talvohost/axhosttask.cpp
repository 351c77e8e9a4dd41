#include "axhosttask.h"

#include "logline.h"
#include "perfscope.h"

#include <cstdlib>
#include <cstring>

bool ZuAxHostTask::frameBytes(int32_t width, int32_t height, uint32_t& bytes)
{
    if (width <= 0 || height <= 0 || width > kMaxFrameSide || height > kMaxFrameSide)
        return false;
    uint64_t n = (uint64_t)width * (uint64_t)height * 4;
    if (n > kMaxFrameBytes)
        return false;
    bytes = (uint32_t)n;
    return true;
}

ZuAxHostTask::~ZuAxHostTask() = default;

bool ZuAxHostTask::isAckLocked()
{
    if (m_ackLock != 1)
        return false;
    if (++m_skipCount >= 10)
    {
        m_ackLock = 0;
        m_skipCount = 0;
    }
    return true;
}

void ZuAxHostTask::frameAcknowledged()
{
    ++m_framesAcknowledged;
    // Acknowledged past every message that could name a retired section: the client has done with it.
    for (auto it = m_retired.begin(); it != m_retired.end();)
        it = m_framesAcknowledged > it->framesSentBefore ? m_retired.erase(it) : it + 1;
}

bool ZuAxHostTask::bigSizeChange(int32_t width, int32_t height)
{
    bool big =
        std::llabs((int64_t)m_lastWidth - width) > 50 || std::llabs((int64_t)m_lastHeight - height) > 50;
    if (big)
        TALVO_LOG_LIMITED("TalvoAxhost", m_sizeLogGate) << "maybe big size change: (" << m_lastWidth << "," << m_lastHeight
                                 << " => (" << width << "," << height << ")";
    m_lastWidth = width;
    m_lastHeight = height;
    return big;
}

void ZuAxHostTask::mergeCefPaintToPendingCache(const char* buffer, int32_t width, int32_t height,
                                               int32_t paintType)
{
    TALVO_PERF_SCOPE("ZuAxHostTask::mergeCefPaintToPendingCache");
    uint32_t n;
    if (!buffer || !frameBytes(width, height, n))
        return;
    if (m_cacheFrame.size() < n)
        m_cacheFrame.resize(n);
    m_cachePaintType = paintType;
    m_cacheWidth = width;
    m_cacheHeight = height;
    memcpy(m_cacheFrame.data(), buffer, n);
}

bool ZuAxHostTask::canTakeFrame(uint32_t bytes) const
{
    const bool grows = m_sharedMemory && m_sharedMemory->size() < bytes;
    const bool mayBeInUse = m_sharedMemory && m_sharedMemory->usable() && m_framesSent > m_framesAcknowledged;
    return !(grows && mayBeInUse && m_retired.size() >= kMaxRetiredSections);
}

SharedMemory* ZuAxHostTask::sectionFor(uint32_t bytes)
{
    if (!canTakeFrame(bytes))
        return nullptr;
    if (!m_sharedMemory || m_sharedMemory->size() < bytes)
    {
        if (m_sharedMemory && m_sharedMemory->usable() && m_framesSent > m_framesAcknowledged)
            m_retired.push_back(RetiredSection{std::move(m_sharedMemory), m_framesSent});
        m_sharedMemory.reset(new SharedMemory(bytes));
    }
    return m_sharedMemory->usable() ? m_sharedMemory.get() : nullptr;
}

void ZuAxHostTask::mergeCefPaintBuffer(const char* buffer, int32_t width, int32_t height)
{
    TALVO_PERF_SCOPE("ZuAxHostTask::mergeCefPaintBuffer");
    uint32_t n;
    if (!buffer || !frameBytes(width, height, n))
        return;
    if (SharedMemory* section = sectionFor(n))
        memcpy(section->view(), buffer, n);
}

void ZuAxHostTask::mergeCefPaintBufferEx(const char* buffer, const std::vector<AxRect>& rects, int32_t width,
                                         int32_t height)
{
    TALVO_PERF_SCOPE("ZuAxHostTask::mergeCefPaintBufferEx");
    uint32_t n;
    if (!buffer || !frameBytes(width, height, n))
        return;
    SharedMemory* section = sectionFor(n);
    if (!section)
        return;
    const size_t stride = (size_t)width * 4;
    for (const AxRect& r : rects)
    {
        // Rectangles are clipped to the frame: nothing is written outside it.
        int32_t left = r.left < 0 ? 0 : r.left;
        int32_t top = r.top < 0 ? 0 : r.top;
        int32_t right = r.right > width ? width : r.right;
        int32_t bottom = r.bottom > height ? height : r.bottom;
        if (left >= right || top >= bottom)
            continue;
        const size_t rowBytes = (size_t)(right - left) * 4;
        for (int32_t row = top; row < bottom; ++row)
        {
            size_t offset = (size_t)row * stride + (size_t)left * 4;
            memcpy(section->view() + offset, buffer + offset, rowBytes);
        }
    }
}
