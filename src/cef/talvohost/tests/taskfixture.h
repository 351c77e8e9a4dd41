// A task manager with a recording port and observer, for the tests of frames and client messages.
#pragma once

#include "axhostmsg.h"
#include "axhosttaskmgr.h"
#include "textconv.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

struct SentMessage
{
    uint32_t clientId;
    std::string body;
    MessageKind kind = MessageKind::Ordinary;
    uint32_t id() const { return body.size() >= 4 ? *reinterpret_cast<const uint32_t*>(body.data()) : 0; }
};

class RecordingPort : public IConnectPort
{
public:
    std::vector<SentMessage> sent;
    int32_t result = 0;
    int32_t send(int32_t connectionId, uint32_t clientId, const std::string& body, MessageKind kind) override
    {
        EXPECT_EQ(connectionId, 0);
        sent.push_back({clientId, body, kind});
        return result;
    }
    void reserved() override {}
    bool congested() const override { return busy; }
    bool busy = false; // a client that is not reading
    std::vector<SentMessage> take()
    {
        std::vector<SentMessage> out;
        out.swap(sent);
        return out;
    }
};

class RecordingObserver : public IAxHostTaskObserver
{
public:
    std::vector<std::string> calls;
    void onHostNewTaskMsg(int32_t id, HWND parent, int32_t x, int32_t y, int32_t w, int32_t h, int32_t t,
                          const std::wstring& url) override
    {
        record("new %d parent=%X %d %d %d %d %d ", id, (unsigned)(UINT_PTR)parent, x, y, w, h, t);
        calls.back() += wideToUtf8(url);
    }
    void onNavigateNewUrlMsg(int32_t id, const std::wstring& url) override
    {
        record("navigate %d ", id);
        calls.back() += wideToUtf8(url);
    }
    void onRemoveTaskMsg(int32_t id) override { record("remove %d", id); }
    void onHostWindowMsg(int32_t id, uint32_t m, uint32_t w, uint32_t l) override
    {
        record("window %d %u %u %u", id, m, w, l);
    }
    void onShow(int32_t id, bool v) override { record("show %d %d", id, v ? 1 : 0); }
    void onExecuteJavaScript(int32_t id, const std::wstring& code) override
    {
        record("js %d ", id);
        calls.back() += wideToUtf8(code);
    }
    void onReload(int32_t id) override { record("reload %d", id); }

private:
    template <class... A> void record(const char* format, A... args)
    {
        char buffer[512];
        snprintf(buffer, sizeof buffer, format, args...);
        calls.push_back(buffer);
    }
};

// A frame as CEF hands it over: the whole view, every pixel a function of (frame number, x, y).
struct TestFrame
{
    int32_t width, height;
    std::vector<uint32_t> pixels;
    TestFrame(int32_t w, int32_t h, uint32_t number) : width(w), height(h), pixels((size_t)w * h)
    {
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                pixels[(size_t)y * w + x] = number * 0x01000193u ^ (uint32_t)(x + (y << 12));
    }
    const char* data() const { return reinterpret_cast<const char*>(pixels.data()); }
    std::vector<AxRect> all() const
    {
        AxRect r;
        r.right = width;
        r.bottom = height;
        return {r};
    }
};

inline AxRect rect(int32_t l, int32_t t, int32_t r, int32_t b)
{
    AxRect a;
    a.left = l;
    a.top = t;
    a.right = r;
    a.bottom = b;
    return a;
}

inline std::string u32(uint32_t v)
{
    return std::string(reinterpret_cast<const char*>(&v), 4);
}

// A 102 body: parent, bulletin 0, web 0, url, param, empty extra.
inline std::string newTaskBody(uint32_t parent, const std::wstring& url, const std::wstring& param,
                               uint32_t id = 102)
{
    KAxhostNewTaskMsg m;
    m.parentWnd = parent;
    m.url = url;
    m.param = param;
    std::string body;
    m.marshal(body);
    memcpy(&body[0], &id, 4);
    return body;
}

inline KAxhostPaintMsg readPaint(const SentMessage& sent)
{
    KAxhostPaintMsg p;
    EXPECT_EQ(sent.id(), 513u);
    EXPECT_TRUE(p.unmarshal(sent.body.data() + 4, (int32_t)sent.body.size() - 4));
    return p;
}

class TaskFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mgr.setConnectPort(&port);
        mgr.setObserver(&observer);
    }
    void data(uint32_t clientId, const std::string& body) { mgr.onData(0, clientId, body); }
    void newTask(uint32_t clientId, int32_t w = 320, int32_t h = 240)
    {
        data(clientId,
             newTaskBody(0, L"about:blank",
                         std::to_wstring(0) + L"|0|" + std::to_wstring(w) + L"|" + std::to_wstring(h)));
    }
    void paint(uint32_t clientId, const TestFrame& f, const std::vector<AxRect>& rects)
    {
        mgr.cef_onPaint_msg((int32_t)clientId, 0, rects, f.data(), f.width, f.height);
    }
    void ack(uint32_t clientId) { data(clientId, u32(125) + u32(0)); }
    // True when the task's section holds exactly this frame.
    bool sectionHolds(uint32_t clientId, const TestFrame& f)
    {
        ZuAxHostTask* task = mgr.findTask(clientId);
        return task && task->sectionView() && task->getBufferSize() >= f.pixels.size() * 4 &&
               memcmp(task->sectionView(), f.data(), f.pixels.size() * 4) == 0;
    }

    RecordingPort port;
    RecordingObserver observer;
    ZuAxHostTaskMgr mgr;
};
