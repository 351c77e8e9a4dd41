// Collects the lines the host hands to zubase during a test (enabled or not), for exact checks of what a log
// reader sees.
#pragma once

#include "zubase_testing.h"

#include <windows.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

struct CapturedLine
{
    int level;
    std::string tag;
    std::string function;
    std::wstring text;
    std::string module;
};

class LogCapture
{
public:
    explicit LogCapture(int level = 3)
    {
        std::lock_guard<std::mutex> lock(mutex());
        lines().clear();
        ZuBaseTesting::setLogLevel(level);
        ZuBaseTesting::setLogObserver(&LogCapture::observe);
    }
    ~LogCapture()
    {
        ZuBaseTesting::setLogObserver(nullptr);
        ZuBaseTesting::setLogLevel(-1);
    }

    std::vector<CapturedLine> all() const
    {
        std::lock_guard<std::mutex> lock(mutex());
        return lines();
    }
    // The texts of the lines of one category, in order.
    std::vector<std::wstring> texts(const std::string& tag) const
    {
        std::vector<std::wstring> out;
        for (const auto& l : all())
            if (l.tag == tag)
                out.push_back(l.text);
        return out;
    }
    // Every text, "tag|text", in order.
    std::vector<std::wstring> tagged() const
    {
        std::vector<std::wstring> out;
        for (const auto& l : all())
            out.push_back(std::wstring(l.tag.begin(), l.tag.end()) + L"|" + l.text);
        return out;
    }
    bool contains(const std::wstring& part) const
    {
        for (const auto& l : all())
            if (l.text.find(part) != std::wstring::npos)
                return true;
        return false;
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(mutex());
        lines().clear();
    }

private:
    static std::mutex& mutex()
    {
        static std::mutex m;
        return m;
    }
    static std::vector<CapturedLine>& lines()
    {
        static std::vector<CapturedLine> v;
        return v;
    }
    static void observe(uint16_t level, const char* tag, const char*, uint16_t, const char* function,
                        const wchar_t* text, const char* module)
    {
        std::lock_guard<std::mutex> lock(mutex());
        lines().push_back(
            {level, tag ? tag : "", function ? function : "", text ? text : L"", module ? module : ""});
    }
};
