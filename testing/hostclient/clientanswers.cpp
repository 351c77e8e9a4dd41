/*
 * Builds the client's reply to a page's call from the frame alone, plus the state a script has set
 * beforehand. answerFor unpacks the frame, then the command, then the call inside it, and either
 * returns a finished reply frame or parks it until release() takes it. One mutex guards the mode,
 * lists, held replies and counter, because the script and the reader thread both reach them.
 */
#include "clientanswers.h"

#include "clientmessages.h"

#include <nlohmann/json.hpp>

using json = nlohmann::json;

void ClientAnswers::setMode(Mode mode, bool keep)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_mode = mode;
    m_keep = keep;
}

bool ClientAnswers::keepCalls()
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_keep;
}

void ClientAnswers::set(const std::string& name, const std::string& listJson)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_lists[name] = listJson;
}

bool ClientAnswers::answerFor(const std::string& frame, std::string& reply)
{
    ClientMsg::Reader r(frame);
    int32_t clientId = 0;
    uint32_t messageId = 0;
    std::string text;
    // Frames that are too short or carry another message id leave here, before the call counter
    // moves.
    if (!r.i32(clientId) || !r.u32(messageId) || messageId != 113 || !r.text(text))
        return false;
    json command = json::parse(text, nullptr, false);
    if (!command.is_object() || !command.contains("Args") || !command["Args"].is_array() ||
        command["Args"].size() != 1 || !command["Args"][0].is_string() || !command.contains("Cmd") ||
        !command["Cmd"].is_string())
        return false;
    // The argument is itself JSON text, hence a second parse. A "seq" of 7 passes; -1 or "7" does
    // not.
    json call = json::parse(command["Args"][0].get<std::string>(), nullptr, false);
    if (!call.is_object() || !call.contains("seq") || !call["seq"].is_number_unsigned())
        return false;
    const std::string name = command["Cmd"].get<std::string>();
    std::lock_guard<std::mutex> hold(m_lock);
    ++m_calls;
    if (m_mode == Mode::Silent)
        return false;
    auto it = m_lists.find(name);
    std::string list = m_mode == Mode::Malformed ? "{\"not\":\"a list\"}" : it == m_lists.end() ? "[0]" : it->second;
    const json answer = {{"Cmd", "reply"}, {"Args", {std::to_string(call["seq"].get<uint64_t>()), list}}};
    // The explicit length 2 keeps both zero bytes; a plain literal would end at the first.
    reply = ClientMsg::frame(clientId, 113, ClientMsg::Writer().text(std::string("\0\0", 2) + answer.dump()).bytes());
    if (m_mode != Mode::Hold)
        return true;
    m_held.push_back(reply);
    return false;
}

std::vector<std::string> ClientAnswers::release()
{
    std::lock_guard<std::mutex> hold(m_lock);
    std::vector<std::string> out;
    out.swap(m_held);
    return out;
}

unsigned ClientAnswers::calls()
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_calls;
}
