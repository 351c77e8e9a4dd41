#ifndef PAGETESTSUPPORT_H
#define PAGETESTSUPPORT_H

// What the tests of pages share: argument lists written and printed compactly, a client-command handler that
// records what it saw and answers with a canned list, scripts run in a page and tables of dataRequest rows
// checked against that handler, event lists converted into page objects, and this program's own folder.
#include "ceftalvoutils.h"
#include "commandutil.h"
#include "fakev8/fakev8.h"
#include "msghandlerargs.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

// What the recording handler saw: "id:args" per call, args printed with kind tags (none: no list at all).
inline std::vector<std::string> g_calls;
// The recording handler's result list (a copy per call); none: an empty list.
inline CefRefPtr<CefListValue> g_answer;
// Set: the recording handler leaves the result unset.
inline bool g_leaveNoResult = false;

// [int 0, double, bool, "Text"] -> "i0,d4294967295,b1,s\"Text\""; "none" for no list at all.
inline std::string printList(CefRefPtr<CefListValue> list)
{
    if (!list)
        return "none";
    std::string out;
    char buf[64];
    for (size_t i = 0; i < list->GetSize(); ++i)
    {
        out += i ? "," : "";
        switch (list->GetType(i))
        {
        case VTYPE_INT:
            out += "i" + std::to_string(list->GetInt(i));
            break;
        case VTYPE_DOUBLE:
            std::snprintf(buf, sizeof buf, "d%.17g", list->GetDouble(i));
            out += buf;
            break;
        case VTYPE_BOOL:
            out += list->GetBool(i) ? "b1" : "b0";
            break;
        case VTYPE_STRING:
            out += "s\"" + list->GetString(i).ToString() + "\"";
            break;
        default:
            out += "?";
        }
    }
    return out;
}

// "i0 d4294967295 b1 sText s" -> [int 0, double, bool, "Text", ""]
inline CefRefPtr<CefListValue> parseList(const std::string& text)
{
    CefRefPtr<CefListValue> list = CefListValue::Create();
    std::istringstream in(text);
    std::string token;
    for (size_t i = 0; in >> token; ++i)
    {
        const std::string rest = token.substr(1);
        switch (token[0])
        {
        case 'i':
            list->SetInt(i, std::atoi(rest.c_str()));
            break;
        case 'd':
            list->SetDouble(i, std::strtod(rest.c_str(), nullptr));
            break;
        case 'b':
            list->SetBool(i, rest == "1");
            break;
        default:
            list->SetString(i, rest);
        }
    }
    return list;
}

inline void recordingHandler(MsgHandlerArgs* args, void*)
{
    const commandutil::Call* call = commandutil::currentCall();
    g_calls.push_back(std::to_string(call ? call->id : -1) + ":" + printList(args->args));
    if (!g_leaveNoResult)
        args->result = g_answer ? g_answer->Copy() : CefListValue::Create();
}

struct Row
{
    const char* request; // the object literal the page hands to dataRequest
    const char* answer;  // the handler's result list
    const char* call;    // "id:args" the handler saw, or "-" when it was not called
    const char* result;  // the page's result object, or "throw:TEXT"
};

inline const char* kNeedParams = "throw:need object parameter";

// Runs `script` in the page on the renderer thread; the printed value, or "throw:" and the error's message.
inline std::string runInPage(CefRefPtr<CefV8Context> context, const std::string& script)
{
    std::string out;
    fakev8::onRenderer([&] {
        CefRefPtr<CefV8Value> value;
        CefRefPtr<CefV8Exception> error;
        if (context->Eval(script, value, error))
            out = fakev8::dump(value);
        else
            out = "throw:" + (error ? error->GetMessage().ToString() : std::string("?"));
    });
    return out;
}

// Each row's request from the page, with the row's answer in the recording handler: the call it saw and the
// page's result.
inline void runRowsInPage(CefRefPtr<CefV8Context> context, const std::vector<Row>& rows)
{
    for (const Row& row : rows)
    {
        g_calls.clear();
        g_answer = parseList(row.answer);
        const std::string result = runInPage(context, std::string("dataRequest(") + row.request + ")");
        const std::string expectedCall = row.call;
        EXPECT_EQ(g_calls, expectedCall == "-" ? std::vector<std::string>{} : std::vector<std::string>{expectedCall})
            << row.request;
        EXPECT_EQ(result, row.result) << row.request;
    }
}

// A list from a compact literal: "d-1 i3 s\"T\" b1".
inline CefRefPtr<CefListValue> listOf(const std::string& text)
{
    CefRefPtr<CefListValue> list = CefListValue::Create();
    size_t i = 0, n = 0;
    while (i < text.size())
    {
        if (text[i] == ' ')
        {
            ++i;
            continue;
        }
        const char kind = text[i++];
        size_t end = i;
        if (kind == 's')
        {
            end = text.find('"', i + 1);
            list->SetString(n++, text.substr(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        end = text.find(' ', i);
        const std::string v = text.substr(i, end == std::string::npos ? std::string::npos : end - i);
        if (kind == 'd')
            list->SetDouble(n++, std::stod(v));
        else if (kind == 'i')
            list->SetInt(n++, std::stoi(v));
        else
            list->SetBool(n++, v == "1");
        i = end == std::string::npos ? text.size() : end;
    }
    return list;
}

// The page object event `id` makes of `list` (with `failure` as its result code), printed.
inline std::string convert(int id, int failure, CefRefPtr<CefListValue> list)
{
    CefRefPtr<CefV8Context> page = fakev8::page(new fakev8::Browser(1));
    page->Enter();
    CefRefPtr<CefV8Value> target = CefV8Value::CreateObject(nullptr, nullptr);
    int browser = 1;
    CefTalvoUtils::ArguementList2V8Object(id, failure, list, target, browser);
    page->Exit();
    return fakev8::dump(target);
}

// The folder this program lies in (for these tests, the install folder).
inline std::wstring selfFolder()
{
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring folder(self);
    folder.resize(folder.rfind(L'\\'));
    return folder;
}

inline std::string utf8(const std::wstring& text)
{
    return CefString(text).ToString();
}

#endif // PAGETESTSUPPORT_H
