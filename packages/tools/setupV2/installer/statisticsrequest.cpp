#include "statisticsrequest.h"

#include "md5.h"
#include "setuplog.h"
#include "synchttpsock.h"
#include "textconv.h"
#include "talvo_build_config.h"
#include "zutickcount.h"

#include <atomic>
#include <ctime>

namespace statistics
{
namespace
{
std::wstring keyAndMoreinfo(const std::wstring& time, const std::wstring& moreinfo)
{
    return L"&key=" + requestKey(time) + L"&moreinfo=" + urlEncode(moreinfo);
}

std::wstring jsonMember(const wchar_t* name, const std::wstring& value)
{
    return std::wstring(L"\"") + name + L"\":\"" + value + L"\"";
}
} // namespace

namespace
{
// Set once a statistics request of this process has missed its deadline (the server does not answer in time);
// read and written by the UI and the extraction thread.
std::atomic<bool> g_deadlineMissed{false};
std::atomic<bool> g_skipLogged{false};
} // namespace

namespace
{
// The step whose requests the thread is sending, if any.
thread_local StepBound* t_step = nullptr;
} // namespace

StepBound::StepBound() : m_start(zuTickCount64()), m_deadlineMs(statisticsDeadlineMs()), m_outer(t_step)
{
    t_step = this;
}

StepBound::~StepBound()
{
    t_step = m_outer;
}

unsigned long StepBound::leftMs() const
{
    const unsigned long long spent = zuTickCount64() - m_start;
    return spent >= m_deadlineMs ? 0 : (unsigned long)(m_deadlineMs - spent);
}

unsigned long requestDeadlineMs(bool* cut)
{
    unsigned long deadline = statisticsDeadlineMs();
    *cut = false;
    if (StepBound* step = t_step)
    {
        const unsigned long left = step->leftMs();
        *cut = left < deadline;
        if (*cut)
            deadline = left;
    }
    return deadline;
}

bool send(const std::wstring& url)
{
    // A server that let one request run out its deadline would hold each later one as long: they are not sent,
    // so the wizard's steps and the program's exit wait for it at most once.
    if (g_deadlineMissed.load())
    {
        if (!g_skipLogged.exchange(true))
            setupLog(L"statistics::send, an earlier statistics request got no answer within its deadline: the "
                     L"statistics requests that follow in this run are not sent.");
        return false;
    }
    bool cut = false;
    const unsigned long deadline = requestDeadlineMs(&cut);
    if (deadline == 0)
    {
        StepBound* step = t_step;
        if (step && !step->m_skipLogged)
        {
            setupLog(L"statistics::send, this step's statistics requests have used up its deadline: the rest of "
                     L"them are not sent.");
            step->m_skipLogged = true;
        }
        return false;
    }
    CSyncHttpSock sock;
    sock.SetLimits(deadline, kHttpDefaultMaxAnswerBytes);
    if (sock.Send(url))
        return true;
    if (sock.GetLastErrorCode() == ERROR_INTERNET_TIMEOUT && !cut)
        g_deadlineMissed = true;
    return false;
}

std::wstring timeText()
{
    return std::to_wstring(int32_t(_time64(nullptr)));
}

std::wstring requestKey(const std::wstring& time)
{
    std::string bytes = "pcsdkprotocol" + unicodeToMultiByte(time.c_str(), -1, CP_ACP) + TALVO_STAT_SALT;
    std::string hex = md5Hex(bytes.data(), bytes.size());
    return std::wstring(hex.begin(), hex.end());
}

std::wstring resourceEventUrl(const std::wstring& server, const std::wstring& time, int32_t id,
                              int32_t actType, const std::wstring& mcode)
{
    std::wstring moreinfo = L"{" + jsonMember(L"resourceid", std::to_wstring(id)) + L"," +
                            jsonMember(L"act_type", std::to_wstring(actType)) + L"," +
                            jsonMember(L"mcode", mcode) + L"}";
    return server +
           L"/c.gif?act=pcsdkprotocol&eventid=20014357&sdkver=&region=1.0&prodid=pctalvo&value=1&time=" +
           time + keyAndMoreinfo(time, moreinfo);
}

std::wstring generalEventUrl(const std::wstring& server, const std::wstring& time, int32_t eventId,
                             const std::wstring& mcode, const std::wstring& from)
{
    std::wstring moreinfo = L"{" + jsonMember(L"mcode", mcode);
    if (!from.empty())
        moreinfo += L"," + jsonMember(L"from", from);
    moreinfo += L"}";
    return server + L"/c.gif?act=pcsdkprotocol&sdkver=&region=1.0&prodid=pctalvo&value=1&eventid=" +
           std::to_wstring(eventId) + L"&time=" + time + keyAndMoreinfo(time, moreinfo);
}

std::wstring installFinishedUrl(const std::wstring& server, const std::wstring& time,
                                const std::wstring& channel)
{
    std::wstring moreinfo =
        L"{" + jsonMember(L"from", channel) + L"," + jsonMember(L"act_type", L"103") + L"}";
    return server +
           L"/c.gif?act=pcsdkprotocol&eventid=20032529&sdkver=&region=1.0&prodid=pctalvo&value=1&time=" +
           time + keyAndMoreinfo(time, moreinfo);
}
} // namespace statistics
