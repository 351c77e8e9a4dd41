// Runs a host-client script as the client: starts the host, speaks the message set, checks what comes back,
// maps the frame sections and checks every pixel. Lines beginning with "host" belong to a host-side test
// program reading the same script and are skipped here, except that "host paint CID ID" tells the client
// which paints the host made for that client id. The commands are listed in README.md.
#pragma once

#include "clientmessages.h"
#include "framesection.h"
#include "hostprocess.h"
#include "hostusage.h"
#include "scriptlines.h"
#include "sdkpipeclient.h"
#include "testpage.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class ScriptRunner
{
public:
    ScriptRunner();
    ~ScriptRunner();
    // Runs every line; false at the first failure (reported on stdout). The host is ended if still running.
    bool run(const std::vector<ScriptLine>& lines);

private:
    struct HostMessage
    {
        int32_t clientId = 0;
        uint32_t messageId = 0;
        std::string frame; // the whole frame; fields start at byte 8
        ULONGLONG at = 0;  // when it came (GetTickCount64)
    };
    struct Screen
    {
        int width = 0;
        int height = 0;
        std::vector<uint32_t> pixels;
    };

    bool exec(size_t index);
    bool fail(const std::string& why);
    bool attach();
    bool send(int32_t clientId, uint32_t messageId, const std::string& fields);
    bool take(int32_t clientId, uint32_t messageId, unsigned timeoutMs, HostMessage& out);
    bool expectMessage(const std::vector<std::string>& t);
    bool expectNone(const std::vector<std::string>& t);
    bool expectCount(const std::vector<std::string>& t);
    bool windowText(const std::vector<std::string>& t);
    struct PaintFields
    {
        uint32_t type = 0, width = 0, height = 0, size = 0, handle = 0, pid = 0;
        std::vector<ClientMsg::Rect> rects;
        bool textEmpty = true;
    };
    static bool readPaint(const HostMessage& m, PaintFields& p);
    bool expectFrame(const std::vector<std::string>& t);
    bool cefControl(const std::vector<std::string>& t);
    bool expectPaint(const std::vector<std::string>& t, size_t index);
    bool taskMessage(uint32_t messageId, const std::vector<std::string>& t);
    bool fuzz(int count, uint32_t seed);
    bool alive();
    // Waits until the file named by the environment variable (the host's log, or the CEF stand-in's journal)
    // shows the text.
    bool waitLog(const std::string& text, unsigned timeoutMs, const wchar_t* variable = L"ZUBASE_LOG_FILE");
    // Client windows: frames of their client id are painted in them and acknowledged as they come; their mouse
    // and key messages go to the host as message 515.
    struct ClientWindow
    {
        ScriptRunner* runner = nullptr;
        int32_t clientId = 0;
        HWND hwnd = nullptr;
        int width = 0, height = 0; // of the last frame
        std::vector<uint8_t> pixels;
        FrameSection section;
        unsigned frames = 0;
    };
    bool openWindow(const std::vector<std::string>& t);
    bool waitFile(const std::vector<std::string>& t);
    bool saveFrame(const std::vector<std::string>& t);
    // The client's mapping of the frame section a paint of cid names (mapped anew when the handle changes);
    // null, with the failure printed, when it cannot be mapped.
    FrameSection* attachSection(int32_t cid, uint32_t pid, uint32_t handle, uint32_t size, bool* remapped);
    void pumpWindows();
    // A message of a client id with a window: its frame is shown and acknowledged; false for any other.
    bool takenByWindow(const HostMessage& m);
    static LRESULT CALLBACK clientWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static std::wstring wide(const std::string& utf8);
    static std::string joinArgs(const std::vector<std::string>& t, size_t from);

    const std::vector<ScriptLine>* m_lines = nullptr;
    int m_lineNumber = 0;
    HostProcess m_host;
    std::unique_ptr<SdkPipeClient> m_pipe;
    bool m_hostStarted = false;
    bool m_hostEnded = false;
    std::deque<HostMessage> m_inbox;
    TestPage m_page;
    std::map<int32_t, Screen> m_screens;
    std::map<int32_t, std::unique_ptr<FrameSection>> m_sections;
    std::map<int32_t, std::unique_ptr<ClientWindow>> m_windows;
    HostUsage m_mark; // usage-mark
};
