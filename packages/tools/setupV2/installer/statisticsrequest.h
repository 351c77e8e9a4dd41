// The statistics requests: fire-and-forget GETs of "/c.gif" on the statistics server, each signed with an MD5
// key over its time stamp and the shared salt (a build setting). These functions only build the request
// URLs; the senders (the setup core, the main window) send them with send().
#pragma once

#include <cstdint>
#include <string>

namespace statistics
{
// The statistics server's address (scheme, host and port, no closing '/').
std::wstring serverAddress();
// The options server's address, in the same form (each installer program compiles both with its settings).
std::wstring optionsServerAddress();
// The whole-request deadlines (ms): of one statistics request, and of the options list's download. Neither
// server holds the user's next step or the program's exit longer than this.
unsigned long statisticsDeadlineMs();
unsigned long optionsDeadlineMs();
constexpr unsigned long kStatisticsDeadlineMs = 4000;
constexpr unsigned long kOptionsDeadlineMs = 3000;
// The options list is a few KB; a longer answer is refused.
constexpr unsigned long kOptionsMaxBytes = 256 * 1024;

// Sends one statistics request (a GET whose answer is dropped) within the statistics deadline; false when it
// failed (already logged by the HTTP client). Once a request of this process has had its whole deadline and no
// answer within it, the later ones are not sent and fail at once (logged once). Within a StepBound, a request
// gets only what is left of its step's deadline.
bool send(const std::wstring& url);

// The statistics requests of one step of the wizard (the finish page's coming, the finishing) hold it at most one
// statistics deadline together, however many there are: while a StepBound lives, each request its thread sends
// gets what is left of the step's deadline, and once nothing is left, the step's later requests are not sent
// (logged once). A request cut short this way says nothing about the server: later steps still send theirs.
class StepBound
{
public:
    // The step's time runs on zuTickCount64, which a test can move itself (zuSetTickSource).
    StepBound();
    ~StepBound();
    StepBound(const StepBound&) = delete;
    StepBound& operator=(const StepBound&) = delete;

    // Milliseconds left of the step's deadline (0 once it has passed).
    unsigned long leftMs() const;

private:
    friend bool send(const std::wstring& url);
    unsigned long long m_start;
    unsigned long m_deadlineMs;
    bool m_skipLogged = false;
    StepBound* m_outer;
};

// The deadline (ms) the next request of this thread gets: the statistics deadline, cut to what is left of the
// thread's step when it is less (*cut then says so); 0 once the step has nothing left, and the request is not sent.
unsigned long requestDeadlineMs(bool* cut);

// The current time in seconds since 1970 (UTC), cut to a signed 32-bit integer, in decimal.
std::wstring timeText();

// 32 lower-case hex digits: MD5 of the ANSI bytes of "pcsdkprotocol" + time + salt.
std::wstring requestKey(const std::wstring& time);

// Event 20014357 with {"resourceid","act_type","mcode"}.
std::wstring resourceEventUrl(const std::wstring& server, const std::wstring& time, int32_t id,
                              int32_t actType, const std::wstring& mcode);
// A general event with {"mcode"} and, when from is not empty, "from".
std::wstring generalEventUrl(const std::wstring& server, const std::wstring& time, int32_t eventId,
                             const std::wstring& mcode, const std::wstring& from);
// Event 20032529 with {"from": channel, "act_type": "103"}.
std::wstring installFinishedUrl(const std::wstring& server, const std::wstring& time,
                                const std::wstring& channel);
} // namespace statistics
