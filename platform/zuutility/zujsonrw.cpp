// A small, strict JSON reader and writer (RFC 8259) for the stand-in of ZUJsonRW.
#include "zujsonrw.h"

#include <windows.h>

#include <cstdint>
#include <utility>
#include <vector>

struct ZUJsonRW::Value
{
    enum Kind
    {
        Null,
        Bool,
        Number,
        String,
        Array,
        Object
    };
    Kind kind = Null;
    bool boolean = false;
    std::string text; // a string's UTF-8 bytes, or a number's literal
    std::vector<Value> items;
    std::vector<std::pair<std::string, Value>> members;

    Value* member(const std::string& key)
    {
        // The last of duplicate names wins, as in most readers.
        for (auto it = members.rbegin(); it != members.rend(); ++it)
            if (it->first == key)
                return &it->second;
        return nullptr;
    }
};

namespace
{
using Value = ZUJsonRW::Value;

const int kMaxDepth = 256;

void appendUtf8(std::string& out, uint32_t cp)
{
    if (cp < 0x80)
        out += (char)cp;
    else if (cp < 0x800)
    {
        out += (char)(0xC0 | (cp >> 6));
        out += (char)(0x80 | (cp & 0x3F));
    }
    else if (cp < 0x10000)
    {
        out += (char)(0xE0 | (cp >> 12));
        out += (char)(0x80 | ((cp >> 6) & 0x3F));
        out += (char)(0x80 | (cp & 0x3F));
    }
    else
    {
        out += (char)(0xF0 | (cp >> 18));
        out += (char)(0x80 | ((cp >> 12) & 0x3F));
        out += (char)(0x80 | ((cp >> 6) & 0x3F));
        out += (char)(0x80 | (cp & 0x3F));
    }
}

class Parser
{
public:
    Parser(const std::string& text) : m_p(text.data()), m_end(text.data() + text.size()) {}

    bool parseDocument(Value& out)
    {
        skipSpace();
        if (!parseValue(out, 0))
            return false;
        skipSpace();
        return m_p == m_end;
    }

private:
    const char* m_p;
    const char* m_end;

    void skipSpace()
    {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\t' || *m_p == '\n' || *m_p == '\r'))
            ++m_p;
    }

    bool literal(const char* word)
    {
        const char* p = m_p;
        for (; *word; ++word, ++p)
            if (p >= m_end || *p != *word)
                return false;
        m_p = p;
        return true;
    }

    bool parseValue(Value& out, int depth)
    {
        if (depth > kMaxDepth || m_p >= m_end)
            return false;
        switch (*m_p)
        {
        case '{':
            return parseObject(out, depth);
        case '[':
            return parseArray(out, depth);
        case '"':
            out.kind = Value::String;
            return parseString(out.text);
        case 't':
            out.kind = Value::Bool;
            out.boolean = true;
            return literal("true");
        case 'f':
            out.kind = Value::Bool;
            out.boolean = false;
            return literal("false");
        case 'n':
            out.kind = Value::Null;
            return literal("null");
        default:
            out.kind = Value::Number;
            return parseNumber(out.text);
        }
    }

    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    bool parseNumber(std::string& out)
    {
        const char* start = m_p;
        if (m_p < m_end && *m_p == '-')
            ++m_p;
        if (m_p >= m_end)
            return false;
        if (*m_p == '0')
            ++m_p;
        else if (isDigit(*m_p))
            while (m_p < m_end && isDigit(*m_p))
                ++m_p;
        else
            return false;
        if (m_p < m_end && *m_p == '.')
        {
            ++m_p;
            if (m_p >= m_end || !isDigit(*m_p))
                return false;
            while (m_p < m_end && isDigit(*m_p))
                ++m_p;
        }
        if (m_p < m_end && (*m_p == 'e' || *m_p == 'E'))
        {
            ++m_p;
            if (m_p < m_end && (*m_p == '+' || *m_p == '-'))
                ++m_p;
            if (m_p >= m_end || !isDigit(*m_p))
                return false;
            while (m_p < m_end && isDigit(*m_p))
                ++m_p;
        }
        out.assign(start, m_p);
        return true;
    }

    bool hex4(uint32_t& value)
    {
        if (m_end - m_p < 4)
            return false;
        value = 0;
        for (int i = 0; i < 4; ++i)
        {
            char c = *m_p++;
            value <<= 4;
            if (c >= '0' && c <= '9')
                value |= (uint32_t)(c - '0');
            else if (c >= 'a' && c <= 'f')
                value |= (uint32_t)(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                value |= (uint32_t)(c - 'A' + 10);
            else
                return false;
        }
        return true;
    }

    bool parseString(std::string& out)
    {
        ++m_p; // opening quote
        out.clear();
        while (m_p < m_end)
        {
            unsigned char c = (unsigned char)*m_p++;
            if (c == '"')
                return true;
            if (c < 0x20)
                return false;
            if (c != '\\')
            {
                out += (char)c;
                continue;
            }
            if (m_p >= m_end)
                return false;
            char e = *m_p++;
            switch (e)
            {
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            case '/':
                out += '/';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u':
            {
                uint32_t cp;
                if (!hex4(cp))
                    return false;
                if (cp >= 0xD800 && cp <= 0xDBFF)
                {
                    // A high surrogate needs its low half; alone it becomes U+FFFD.
                    const char* save = m_p;
                    uint32_t low;
                    if (m_end - m_p >= 6 && m_p[0] == '\\' && m_p[1] == 'u' && (m_p += 2, hex4(low)) &&
                        low >= 0xDC00 && low <= 0xDFFF)
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    else
                    {
                        m_p = save;
                        cp = 0xFFFD;
                    }
                }
                else if (cp >= 0xDC00 && cp <= 0xDFFF)
                    cp = 0xFFFD;
                appendUtf8(out, cp);
                break;
            }
            default:
                return false;
            }
        }
        return false;
    }

    bool parseArray(Value& out, int depth)
    {
        out.kind = Value::Array;
        ++m_p;
        skipSpace();
        if (m_p < m_end && *m_p == ']')
        {
            ++m_p;
            return true;
        }
        for (;;)
        {
            out.items.emplace_back();
            skipSpace();
            if (!parseValue(out.items.back(), depth + 1))
                return false;
            skipSpace();
            if (m_p >= m_end)
                return false;
            if (*m_p == ',')
            {
                ++m_p;
                continue;
            }
            if (*m_p == ']')
            {
                ++m_p;
                return true;
            }
            return false;
        }
    }

    bool parseObject(Value& out, int depth)
    {
        out.kind = Value::Object;
        ++m_p;
        skipSpace();
        if (m_p < m_end && *m_p == '}')
        {
            ++m_p;
            return true;
        }
        for (;;)
        {
            skipSpace();
            if (m_p >= m_end || *m_p != '"')
                return false;
            std::string key;
            if (!parseString(key))
                return false;
            skipSpace();
            if (m_p >= m_end || *m_p != ':')
                return false;
            ++m_p;
            skipSpace();
            out.members.emplace_back(std::move(key), Value());
            if (!parseValue(out.members.back().second, depth + 1))
                return false;
            skipSpace();
            if (m_p >= m_end)
                return false;
            if (*m_p == ',')
            {
                ++m_p;
                continue;
            }
            if (*m_p == '}')
            {
                ++m_p;
                return true;
            }
            return false;
        }
    }
};

// Length of the valid UTF-8 sequence at p (1-4), or 0 when the bytes there are not one.
int utf8Length(const unsigned char* p, const unsigned char* end)
{
    unsigned char c = p[0];
    int n;
    uint32_t cp;
    if (c < 0x80)
        return 1;
    if ((c & 0xE0) == 0xC0)
        n = 2, cp = c & 0x1F;
    else if ((c & 0xF0) == 0xE0)
        n = 3, cp = c & 0x0F;
    else if ((c & 0xF8) == 0xF0)
        n = 4, cp = c & 0x07;
    else
        return 0;
    if (end - p < n)
        return 0;
    for (int i = 1; i < n; ++i)
    {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    if ((n == 2 && cp < 0x80) || (n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

void writeString(std::string& out, const std::string& text)
{
    static const char hex[] = "0123456789abcdef";
    out += '"';
    const unsigned char* p = (const unsigned char*)text.data();
    const unsigned char* end = p + text.size();
    while (p < end)
    {
        unsigned char c = *p;
        switch (c)
        {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20)
            {
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 15];
            }
            else if (c < 0x80)
                out += (char)c;
            else
            {
                int n = utf8Length(p, end);
                if (n == 0)
                {
                    out += "\xEF\xBF\xBD"; // a byte that is not UTF-8 becomes U+FFFD
                    ++p;
                    continue;
                }
                out.append((const char*)p, n);
                p += n;
                continue;
            }
        }
        ++p;
    }
    out += '"';
}

void writeValue(std::string& out, const Value& v)
{
    switch (v.kind)
    {
    case Value::Null:
        out += "null";
        break;
    case Value::Bool:
        out += v.boolean ? "true" : "false";
        break;
    case Value::Number:
        out += v.text;
        break;
    case Value::String:
        writeString(out, v.text);
        break;
    case Value::Array:
        out += '[';
        for (size_t i = 0; i < v.items.size(); ++i)
        {
            if (i)
                out += ',';
            writeValue(out, v.items[i]);
        }
        out += ']';
        break;
    case Value::Object:
        out += '{';
        for (size_t i = 0; i < v.members.size(); ++i)
        {
            if (i)
                out += ',';
            writeString(out, v.members[i].first);
            out += ':';
            writeValue(out, v.members[i].second);
        }
        out += '}';
        break;
    }
}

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

ZUJsonRW::ZUJsonRW() : m_root(new Value)
{
    m_root->kind = Value::Object;
}

ZUJsonRW::~ZUJsonRW() = default;

bool ZUJsonRW::load(const std::string& text, bool isFile)
{
    std::string content;
    if (isFile && !readFileText(text, content))
    {
        m_root.reset(new Value);
        m_root->kind = Value::Object;
        return false;
    }
    std::unique_ptr<Value> root(new Value);
    Parser parser(isFile ? content : text);
    if (!parser.parseDocument(*root) || root->kind != Value::Object)
    {
        m_root.reset(new Value);
        m_root->kind = Value::Object;
        return false;
    }
    m_root = std::move(root);
    return true;
}

std::string ZUJsonRW::get(const std::string& key) const
{
    Value* v = m_root->member(key);
    return v && v->kind == Value::String ? v->text : std::string();
}

int ZUJsonRW::getarraycount(const std::string& key) const
{
    Value* v = m_root->member(key);
    return v && v->kind == Value::Array ? (int)v->items.size() : 0;
}

bool ZUJsonRW::getarray(const std::string& key, int index, std::string& value) const
{
    Value* v = m_root->member(key);
    if (!v || v->kind != Value::Array || index < 0 || (size_t)index >= v->items.size())
        return false;
    const Value& item = v->items[index];
    if (item.kind != Value::String)
        return false;
    value = item.text;
    return true;
}

bool ZUJsonRW::set(const std::string& key, int type, const std::string& value)
{
    if (type != TypeString)
        return false;
    Value* v = m_root->member(key);
    if (!v)
    {
        m_root->members.emplace_back(key, Value());
        v = &m_root->members.back().second;
    }
    *v = Value();
    v->kind = Value::String;
    v->text = value;
    return true;
}

bool ZUJsonRW::setarray(const std::string& key, int type, const std::string& value, int index,
                        const std::string& subKey)
{
    if (type != TypeString || index < 0 || index > 0xFFFF)
        return false;
    Value* v = m_root->member(key);
    if (!v)
    {
        m_root->members.emplace_back(key, Value());
        v = &m_root->members.back().second;
    }
    if (v->kind != Value::Array)
    {
        *v = Value();
        v->kind = Value::Array;
    }
    if ((size_t)index >= v->items.size())
        v->items.resize((size_t)index + 1);
    Value str;
    str.kind = Value::String;
    str.text = value;
    Value& item = v->items[index];
    if (subKey.empty())
        item = std::move(str);
    else
    {
        if (item.kind != Value::Object)
        {
            item = Value();
            item.kind = Value::Object;
        }
        if (Value* m = item.member(subKey))
            *m = std::move(str);
        else
            item.members.emplace_back(subKey, std::move(str));
    }
    return true;
}

bool ZUJsonRW::save(std::string& text) const
{
    text.clear();
    writeValue(text, *m_root);
    return true;
}
