// CefParseURL: the URL rules browsers share for what this host loads (see include/cef_url.h). Hosts outside ASCII
// (international domain names) are not converted: such URLs do not parse.
#include "include/cef_url.h"

#include <cstdint>
#include <string>
#include <vector>

namespace
{
bool isAlpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c;
}

int hexValue(char c)
{
    return isDigit(c) ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
}

bool isSlash(char c)
{
    return c == '/' || c == '\\';
}

int defaultPort(const std::string& scheme)
{
    if (scheme == "http" || scheme == "ws")
        return 80;
    if (scheme == "https" || scheme == "wss")
        return 443;
    if (scheme == "ftp")
        return 21;
    return -1;
}

bool isSpecial(const std::string& scheme)
{
    return scheme == "file" || defaultPort(scheme) > 0;
}

// Bytes below 0x20 or above 0x7E, and those in `extra`, as %XX.
std::string encode(const std::string& in, const char* extra)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (char c : in)
    {
        const unsigned char b = (unsigned char)c;
        if (b < 0x20 || b > 0x7E || std::string(extra).find(c) != std::string::npos)
        {
            out += '%';
            out += digits[b >> 4];
            out += digits[b & 15];
        }
        else
            out += c;
    }
    return out;
}

const char kPathSet[] = " \"#<>?`{}";
const char kUserinfoSet[] = " \"#<>?`{}/:;=@[\\]^|";
const char kQuerySet[] = " \"#<>'";
const char kFragmentSet[] = " \"<>`";

std::string percentDecode(const std::string& in)
{
    std::string out;
    for (size_t i = 0; i < in.size(); ++i)
    {
        if (in[i] == '%' && i + 2 < in.size() && hexValue(in[i + 1]) >= 0 && hexValue(in[i + 2]) >= 0)
        {
            out += (char)(hexValue(in[i + 1]) * 16 + hexValue(in[i + 2]));
            i += 2;
        }
        else
            out += in[i];
    }
    return out;
}

// One part of a numeric host: decimal, 0x hexadecimal or 0 octal. False when it is none of them.
bool ipv4Number(const std::string& text, uint64_t& value)
{
    std::string digits = text;
    int radix = 10;
    if (digits.size() >= 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
    {
        digits = digits.substr(2);
        radix = 16;
    }
    else if (digits.size() >= 2 && digits[0] == '0')
    {
        digits = digits.substr(1);
        radix = 8;
    }
    value = 0;
    for (char c : digits)
    {
        const int d = hexValue(c);
        if (d < 0 || d >= radix)
            return false;
        value = value * radix + d;
        if (value > 0xFFFFFFFFull * 256)
            value = 0xFFFFFFFFull * 256; // far too big either way; no overflow
    }
    return true;
}

std::vector<std::string> split(const std::string& text, char at)
{
    std::vector<std::string> parts(1);
    for (char c : text)
        if (c == at)
            parts.emplace_back();
        else
            parts.back() += c;
    return parts;
}

// A host whose last label is a number is an IPv4 address, written back in dotted decimal. 0: not numeric,
// 1: parsed into `out`, -1: numeric but invalid.
int parseIpv4(const std::string& host, std::string& out)
{
    std::vector<std::string> parts = split(host, '.');
    if (parts.back().empty() && parts.size() > 1)
        parts.pop_back();
    uint64_t probe = 0;
    const std::string& last = parts.back();
    bool allDigits = !last.empty();
    for (char c : last)
        allDigits = allDigits && isDigit(c);
    if (!allDigits && !(last.size() >= 2 && last[0] == '0' && (last[1] == 'x' || last[1] == 'X') &&
                        ipv4Number(last, probe)))
        return 0;
    if (parts.size() > 4)
        return -1;
    std::vector<uint64_t> numbers;
    for (const std::string& part : parts)
    {
        uint64_t n = 0;
        if (part.empty() || !ipv4Number(part, n))
            return -1;
        numbers.push_back(n);
    }
    for (size_t i = 0; i + 1 < numbers.size(); ++i)
        if (numbers[i] > 255)
            return -1;
    if (numbers.back() >= (1ull << (8 * (5 - numbers.size()))))
        return -1;
    uint64_t address = numbers.back();
    for (size_t i = 0; i + 1 < numbers.size(); ++i)
        address += numbers[i] << (8 * (3 - i));
    out = std::to_string((address >> 24) & 255) + "." + std::to_string((address >> 16) & 255) + "." +
          std::to_string((address >> 8) & 255) + "." + std::to_string(address & 255);
    return 1;
}

// The host of a special URL, or false when it is not a valid one.
bool parseHost(const std::string& text, std::string& host)
{
    if (text.empty())
        return false;
    if (text[0] == '[')
    {
        // An IPv6 address: kept as written, in lower case.
        if (text.size() < 3 || text.back() != ']')
            return false;
        host = "[";
        for (size_t i = 1; i + 1 < text.size(); ++i)
        {
            const char c = lowerAscii(text[i]);
            if (hexValue(c) < 0 && c != ':' && c != '.')
                return false;
            host += c;
        }
        host += ']';
        return true;
    }
    const std::string decoded = percentDecode(text);
    std::string lowered;
    for (char c : decoded)
    {
        const unsigned char b = (unsigned char)c;
        if (b <= 0x20 || b >= 0x7F || std::string("#%/:<>?@[\\]^|").find(c) != std::string::npos)
            return false;
        lowered += lowerAscii(c);
    }
    std::string address;
    const int numeric = parseIpv4(lowered, address);
    if (numeric < 0)
        return false;
    host = numeric ? address : lowered;
    return true;
}

bool isDriveLetter(const std::string& segment)
{
    return segment.size() == 2 && isAlpha(segment[0]) && (segment[1] == ':' || segment[1] == '|');
}

bool isSingleDot(const std::string& s)
{
    return s == "." || s == "%2e" || s == "%2E";
}

bool isDoubleDot(const std::string& s)
{
    std::string l;
    for (char c : s)
        l += lowerAscii(c);
    return l == ".." || l == ".%2e" || l == "%2e." || l == "%2e%2e";
}

// The path of a special URL: segments split at '/' and '\', "." and ".." resolved (a file URL's drive letter
// stays), each segment percent-encoded.
std::string parsePath(const std::string& text, bool file)
{
    std::vector<std::string> segments;
    std::string rest = text;
    if (!rest.empty() && isSlash(rest[0]))
        rest.erase(0, 1);
    size_t start = 0;
    while (true)
    {
        size_t end = start;
        while (end < rest.size() && !isSlash(rest[end]))
            ++end;
        const std::string segment = rest.substr(start, end - start);
        const bool last = end >= rest.size();
        if (isDoubleDot(segment))
        {
            if (!segments.empty() && !(file && segments.size() == 1 && isDriveLetter(segments[0])))
                segments.pop_back();
            if (last)
                segments.emplace_back();
        }
        else if (isSingleDot(segment))
        {
            if (last)
                segments.emplace_back();
        }
        else if (file && segments.empty() && isDriveLetter(segment))
            segments.push_back(std::string(1, segment[0]) + ":");
        else
            segments.push_back(encode(segment, kPathSet));
        if (last)
            break;
        start = end + 1;
    }
    std::string path;
    for (const std::string& s : segments)
        path += "/" + s;
    return path.empty() ? "/" : path;
}
} // namespace

bool CefParseURL(const CefString& url, CefURLParts& parts)
{
    // What the browser drops before reading: control characters and spaces around, tabs and line breaks within.
    std::string raw = url.ToString();
    size_t first = 0, last = raw.size();
    while (first < last && (unsigned char)raw[first] <= 0x20)
        ++first;
    while (last > first && (unsigned char)raw[last - 1] <= 0x20)
        --last;
    std::string text;
    for (size_t i = first; i < last; ++i)
        if (raw[i] != '\t' && raw[i] != '\n' && raw[i] != '\r')
            text += raw[i];

    if (text.empty() || !isAlpha(text[0]))
        return false;
    size_t colon = 1;
    while (colon < text.size() && (isAlpha(text[colon]) || isDigit(text[colon]) || text[colon] == '+' ||
                                   text[colon] == '-' || text[colon] == '.'))
        ++colon;
    if (colon >= text.size() || text[colon] != ':')
        return false;
    std::string scheme;
    for (size_t i = 0; i < colon; ++i)
        scheme += lowerAscii(text[i]);
    std::string rest = text.substr(colon + 1);

    CefURLParts out;
    out.scheme = scheme;
    if (!isSpecial(scheme))
    {
        out.path = rest;
        out.spec = scheme + ":" + rest;
        parts = out;
        return true;
    }

    // Split off the fragment and the query first: neither can end the authority or the path later.
    std::string fragment, query;
    bool hasFragment = false, hasQuery = false;
    const size_t hash = rest.find('#');
    if (hash != std::string::npos)
    {
        fragment = rest.substr(hash + 1);
        rest.resize(hash);
        hasFragment = true;
    }
    const size_t question = rest.find('?');
    if (question != std::string::npos)
    {
        query = rest.substr(question + 1);
        rest.resize(question);
        hasQuery = true;
    }

    std::string username, password, host, port, pathText;
    const bool file = scheme == "file";
    if (file)
    {
        if (rest.size() >= 2 && isSlash(rest[0]) && isSlash(rest[1]))
        {
            size_t end = 2;
            while (end < rest.size() && !isSlash(rest[end]))
                ++end;
            const std::string hostText = rest.substr(2, end - 2);
            if (isDriveLetter(hostText))
                pathText = rest.substr(2);
            else
            {
                pathText = rest.substr(end);
                if (!hostText.empty() && !parseHost(hostText, host))
                    return false;
                if (host == "localhost")
                    host.clear();
            }
        }
        else
            pathText = rest;
    }
    else
    {
        size_t start = 0;
        while (start < rest.size() && isSlash(rest[start]))
            ++start;
        size_t end = start;
        while (end < rest.size() && !isSlash(rest[end]))
            ++end;
        std::string authority = rest.substr(start, end - start);
        pathText = rest.substr(end);
        const size_t at = authority.rfind('@');
        if (at != std::string::npos)
        {
            const std::string userinfo = authority.substr(0, at);
            const size_t split = userinfo.find(':');
            username = encode(userinfo.substr(0, split), kUserinfoSet);
            if (split != std::string::npos)
                password = encode(userinfo.substr(split + 1), kUserinfoSet);
            authority = authority.substr(at + 1);
        }
        // The port follows the first ':' outside an IPv6 address's brackets.
        size_t portAt = std::string::npos;
        bool bracket = false;
        for (size_t i = 0; i < authority.size() && portAt == std::string::npos; ++i)
            if (authority[i] == '[')
                bracket = true;
            else if (authority[i] == ']')
                bracket = false;
            else if (authority[i] == ':' && !bracket)
                portAt = i;
        if (!parseHost(authority.substr(0, portAt), host))
            return false;
        if (portAt != std::string::npos)
        {
            const std::string digits = authority.substr(portAt + 1);
            unsigned long value = 0;
            for (char c : digits)
            {
                if (!isDigit(c))
                    return false;
                value = value * 10 + (c - '0');
                if (value > 65535)
                    return false;
            }
            if (!digits.empty() && (int)value != defaultPort(scheme))
                port = std::to_string(value);
        }
    }

    out.username = username;
    out.password = password;
    out.host = host;
    out.port = port;
    const std::string path = parsePath(pathText, file);
    out.path = path;
    std::string whole = scheme + "://";
    if (!username.empty() || !password.empty())
        whole += username + (password.empty() ? "" : ":" + password) + "@";
    whole += host + (port.empty() ? "" : ":" + port) + path;
    if (hasQuery)
    {
        out.query = encode(query, kQuerySet);
        whole += "?" + out.query.ToString();
    }
    if (hasFragment)
    {
        out.fragment = encode(fragment, kFragmentSet);
        whole += "#" + out.fragment.ToString();
    }
    out.spec = whole;
    parts = out;
    return true;
}
