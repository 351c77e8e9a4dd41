// The stand-in of ZUJsonRW on nlohmann-json: an ordered document (members keep the order they were written
// in).
#include "zujsonrw.h"

#include <nlohmann/json.hpp>

#include <windows.h>

using Json = nlohmann::ordered_json;

struct ZUJsonRW::Value
{
    Json doc = Json::object();

    // The member `key` of the root, or null when absent.
    const Json* member(const std::string& key) const
    {
        auto it = doc.find(key);
        return it == doc.end() ? nullptr : &*it;
    }
};

namespace
{
bool readFileText(const std::string& utf8Path, std::string& out)
{
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8Path.c_str(), -1, nullptr, 0);
    if (n <= 0)
        return false;
    std::wstring path(n, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8Path.c_str(), -1, path.data(), n);
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    char buf[4096];
    DWORD got = 0;
    bool ok = true;
    while ((ok = ReadFile(h, buf, sizeof buf, &got, nullptr)) && got > 0)
        out.append(buf, got);
    CloseHandle(h);
    return ok;
}
} // namespace

ZUJsonRW::ZUJsonRW() : m_root(new Value) {}

ZUJsonRW::~ZUJsonRW() = default;

bool ZUJsonRW::load(const std::string& text, bool isFile)
{
    m_root.reset(new Value);
    std::string content;
    if (isFile && !readFileText(text, content))
        return false;
    // No exceptions: a malformed document is a discarded value.
    Json doc = Json::parse(isFile ? content : text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object())
        return false;
    m_root->doc = std::move(doc);
    return true;
}

std::string ZUJsonRW::get(const std::string& key) const
{
    const Json* v = m_root->member(key);
    return v && v->is_string() ? v->get<std::string>() : std::string();
}

int ZUJsonRW::getarraycount(const std::string& key) const
{
    const Json* v = m_root->member(key);
    return v && v->is_array() ? (int)v->size() : 0;
}

bool ZUJsonRW::getarray(const std::string& key, int index, std::string& value) const
{
    const Json* v = m_root->member(key);
    if (!v || !v->is_array() || index < 0 || (size_t)index >= v->size())
        return false;
    const Json& item = (*v)[(size_t)index];
    if (!item.is_string())
        return false;
    value = item.get<std::string>();
    return true;
}

bool ZUJsonRW::set(const std::string& key, int type, const std::string& value)
{
    if (type != TypeString)
        return false;
    m_root->doc[key] = value;
    return true;
}

bool ZUJsonRW::setarray(const std::string& key, int type, const std::string& value, int index,
                        const std::string& subKey)
{
    if (type != TypeString || index < 0 || index > 0xFFFF)
        return false;
    Json& array = m_root->doc[key];
    if (!array.is_array())
        array = Json::array();
    // Elements before `index` that do not exist yet become null.
    while (array.size() <= (size_t)index)
        array.push_back(nullptr);
    Json& item = array[(size_t)index];
    if (subKey.empty())
        item = value;
    else
    {
        if (!item.is_object())
            item = Json::object();
        item[subKey] = value;
    }
    return true;
}

bool ZUJsonRW::save(std::string& text) const
{
    // Compact; bytes that are not UTF-8 are written as U+FFFD.
    text = m_root->doc.dump(-1, ' ', false, Json::error_handler_t::replace);
    return true;
}
