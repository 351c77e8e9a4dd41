// How the test client answers the calls pages make through the host: each JSON command {"Cmd": NAME, "Args":
// [CALL]} whose CALL carries a "seq" gets {"Cmd": "reply", "Args": [SEQ, LIST]} with the result list set for
// NAME ([0] when none is), as soon as it arrives (on the link's reader thread, whatever the script is doing).
// The answers can be switched off (a silent client), made malformed, or held back until released (late).
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class ClientAnswers
{
public:
    enum class Mode
    {
        Answer,    // the list set for the command
        Silent,    // nothing
        Malformed, // a reply whose list is no JSON array
        Hold,      // the answers are kept until release()
    };

    // `keep` false: the calls answered are not received as well (a script that cannot expect each of them).
    void setMode(Mode mode, bool keep = true);
    bool keepCalls();
    // The result list (a JSON array) that answers command NAME.
    void set(const std::string& name, const std::string& listJson);
    // For a host frame on channel 101 (client id, message id, fields): the reply frame to send, when it is a call
    // to answer now.
    bool answerFor(const std::string& frame, std::string& reply);
    // The answers held back since the mode became Hold, in call order; forgotten here.
    std::vector<std::string> release();
    // How many calls have been seen.
    unsigned calls();

private:
    std::mutex m_lock;
    Mode m_mode = Mode::Answer;
    bool m_keep = true;
    std::map<std::string, std::string> m_lists;
    std::vector<std::string> m_held;
    unsigned m_calls = 0;
};
