// One client page of the task manager: its shared-memory section, the acknowledgement lock and the cache of
// the newest frame held back while the client has not taken the last one.
//
//   paint ──► bigSizeChange? ──yes──────────────────────────────► copy into section, send
//                 │ no
//                 ▼
//             isAckLocked? ──yes──► keep in cache (newest only), 50 ms timer resends it
//                 │ no
//                 ▼
//             lockAck, copy into section (whole frame after a cached one), send
//
// Frame sizes are computed in 64 bits and refused above kMaxFrameSide per side or kMaxFrameBytes in all; the
// section only grows and is re-created (a new handle) when a frame needs more bytes. Owned by the task
// manager; used on the main thread only.
#pragma once

#include "axhostmsg.h"
#include "logline.h"
#include "sharedmemory.h"

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ZuAxHostTask
{
public:
    static const int32_t kMaxFrameSide = 16384;
    static const uint32_t kMaxFrameBytes = 256u << 20;
    // The bytes of a width x height frame, or false when the size is refused.
    static bool frameBytes(int32_t width, int32_t height, uint32_t& bytes);

    ZuAxHostTask() = default;
    virtual ~ZuAxHostTask();

    void setParentWindow(HWND parent) { m_parentWindow = parent; }
    void setUrl(const std::wstring& url) { m_url = url; }
    void setClientKey(uint64_t key) { m_clientKey = key; }
    HWND parentWindow() const { return m_parentWindow; }
    const std::wstring& url() const { return m_url; }
    uint64_t clientKey() const { return m_clientKey; }

    HANDLE getMappingHandle() const { return m_sharedMemory ? m_sharedMemory->handle() : nullptr; }
    uint32_t getBufferSize() const { return m_sharedMemory ? m_sharedMemory->size() : 0; }
    const uint8_t* sectionView() const { return m_sharedMemory ? m_sharedMemory->view() : nullptr; }

    void lockAck() { m_ackLock = 1; }
    void unlockAck() { m_ackLock = 0; }

    // A section that grew stays open until the client has acknowledged a frame in its successor: the client
    // may still duplicate the old handle from a paint message it has not read yet, and a closed handle's value
    // can be given to another page's section at once. Every paint message sent and every acknowledgement
    // received is counted; the client acknowledges paint messages in the order they came.
    // At most kMaxRetiredSections such sections are kept: while that many wait for a client that does not
    // acknowledge, a frame that needs a bigger section cannot be taken (the caller holds it back).
    static constexpr size_t kMaxRetiredSections = 3;
    void frameSent() { ++m_framesSent; }
    void frameAcknowledged();
    size_t retiredSections() const { return m_retired.size(); }
    // False when a frame of `bytes` needs a new section and no further one may be retired now.
    bool canTakeFrame(uint32_t bytes) const;

    // Lines a client can make repeat for as long as it does not acknowledge are held to a bound per task.
    LogRepeatGate& heldBackLogGate() { return m_heldBackLogGate; }
    LogRepeatGate& resendLogGate() { return m_resendLogGate; }
    // A page that paints in a loop while its client acknowledges late has its held-back frame go out whole as
    // often.
    LogRepeatGate& fullCopyLogGate() { return m_fullCopyLogGate; }
    // The client replies to each call of its page: a page calling in a loop makes the client's command line as
    // often, and hides no other task's.
    LogRepeatGate& clientCommandLogGate() { return m_clientCommandLogGate; }
    // True while the lock is held; every call that finds it held counts one held-back frame, and the 10th
    // releases the lock (the count is never reset otherwise).
    bool isAckLocked();
    int32_t skipCount() const { return m_skipCount; }

    bool hasCacheFrame() const { return !m_cacheFrame.empty() && m_cacheWidth != 0 && m_cacheHeight != 0; }
    void clearCacheFrame()
    {
        m_cacheWidth = 0;
        m_cacheHeight = 0;
    }
    int32_t cachePaintType() const { return m_cachePaintType; }
    int32_t cacheWidth() const { return m_cacheWidth; }
    int32_t cacheHeight() const { return m_cacheHeight; }
    const char* cacheData() const { return m_cacheFrame.data(); }

    // True when width or height differs by more than 50 pixels from the last frame; remembers this size.
    bool bigSizeChange(int32_t width, int32_t height);

    void mergeCefPaintToPendingCache(const char* buffer, int32_t width, int32_t height, int32_t paintType);
    void mergeCefPaintBuffer(const char* buffer, int32_t width, int32_t height);
    void mergeCefPaintBufferEx(const char* buffer, const std::vector<AxRect>& rects, int32_t width,
                               int32_t height);

private:
    // A section of at least `bytes`, re-created when the current one is smaller; null when unusable.
    SharedMemory* sectionFor(uint32_t bytes);

    uint64_t m_clientKey = 0;
    std::wstring m_url;
    std::unique_ptr<SharedMemory> m_sharedMemory;
    struct RetiredSection
    {
        std::unique_ptr<SharedMemory> section;
        uint64_t framesSentBefore; // paint messages that may name it
    };
    std::vector<RetiredSection> m_retired;
    uint64_t m_framesSent = 0;
    uint64_t m_framesAcknowledged = 0;
    HWND m_parentWindow = nullptr;
    int32_t m_ackLock = 0;
    int32_t m_skipCount = 0;
    int32_t m_lastWidth = 0;
    int32_t m_lastHeight = 0;
    std::string m_cacheFrame; // only grows
    int32_t m_cachePaintType = 0;
    int32_t m_cacheWidth = 0;
    int32_t m_cacheHeight = 0;
    LogRepeatGate m_heldBackLogGate;
    LogRepeatGate m_resendLogGate;
    LogRepeatGate m_fullCopyLogGate;
    LogRepeatGate m_sizeLogGate;
    LogRepeatGate m_clientCommandLogGate;
};
