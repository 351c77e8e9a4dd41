#include "xmlreader.h"

#include "setuplog.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <new>

// One element of the table. Positions are int32: the upper 16 bits select a segment of kSegmentSize
// records, the lower 16 bits the record in it; segments never move once full, so growing the table
// never moves the records of earlier segments. Position 0 is the document itself.
struct CXmlReader::Element
{
    int32_t start;       // offset of the '<' that opens the element
    int32_t length;      // units from that '<' through the '>' of its end tag (of its start tag if empty)
    uint32_t tagLengths; // start tag length in the low 22 bits, end tag length (capped) in the top 10
    int32_t flags;       // nesting depth in the low 16 bits, kFirstChild, kIllFormed (document only)
    int32_t parent;
    int32_t firstChild;
    int32_t next;
    int32_t prev; // the first child's previous sibling is the last child
};

struct CXmlReader::OpenElement
{
    int32_t position;
    size_t nameStart;
    size_t nameLength;
};

namespace
{
constexpr int64_t kSegmentSize = 65536;
constexpr int32_t kFirstChild = 1 << 19;
constexpr int32_t kIllFormed = 1 << 23;

inline bool isBlank(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r';
}

// Where a tag name ends.
inline bool endsName(wchar_t c)
{
    return isBlank(c) || c == L'/' || c == L'>';
}

inline bool startsName(wchar_t c)
{
    return (c >= L'A' && c <= L'Z') || c == L':' || c == L'_' || c >= L'a';
}

// A name written in the document matches a given name when the given name starts with it and ends there
// or goes on with one of blank, '=', '/', '[' or ']'.
bool nameMatches(const wchar_t* written, size_t length, const std::wstring& given)
{
    if (given.size() < length || given.compare(0, length, written, length) != 0)
        return false;
    if (given.size() == length)
        return true;
    wchar_t c = given[length];
    return c == L' ' || c == L'=' || c == L'/' || c == L'[' || c == L']';
}

size_t findText(const std::wstring& text, size_t from, const wchar_t* what)
{
    return from > text.size() ? std::wstring::npos : text.find(what, from);
}

// The index of the '>' that ends a declaration scanned from `from` (quoted strings do not end it), or n.
size_t declarationEnd(const wchar_t* t, size_t n, size_t from)
{
    wchar_t q = 0;
    size_t j = from;
    for (; j < n; ++j)
    {
        if (q)
        {
            if (t[j] == q)
                q = 0;
        }
        else if (t[j] == L'"' || t[j] == L'\'')
            q = t[j];
        else if (t[j] == L'>')
            break;
    }
    return j;
}

// The problems of a markup item that begins at `start`.
std::wstring unterminated(const wchar_t* what, size_t start)
{
    return formatString(L"%s at offset %d unterminated", what, (int)start);
}
std::wstring incorrect(const wchar_t* what, size_t start)
{
    return formatString(L"Incorrect %s at offset %d", what, (int)start);
}

// The lenient UTF-8 decoding of the loader: broken sequences give '?', a sequence cut by the end is
// dropped, a zero byte ends the text; a byte-order mark stays.
std::wstring decodeUtf8(const unsigned char* bytes, size_t count)
{
    // Never more units than bytes: decode into a buffer of that size, then cut it to what was written.
    std::wstring text(count, L'\0');
    wchar_t* out = &text[0];
    size_t i = 0;
    while (i < count)
    {
        unsigned char lead = bytes[i];
        if (lead == 0)
            break;
        if (lead < 0x80)
        {
            *out++ = (wchar_t)lead;
            ++i;
            continue;
        }
        int extra;
        uint32_t code;
        if ((lead & 0xF8) == 0xF8)
        {
            *out++ = L'?';
            ++i;
            continue;
        }
        if ((lead & 0xF0) == 0xF0)
        {
            extra = 3;
            code = lead & 0x07;
        }
        else if ((lead & 0xF0) == 0xE0)
        {
            extra = 2;
            code = lead & 0x0F;
        }
        else
        {
            // 110xxxxx, and a stray continuation byte read as the same kind of lead.
            extra = 1;
            code = lead & 0x1F;
        }
        int k = 1;
        bool broken = false;
        bool cut = false;
        for (; k <= extra; ++k)
        {
            if (i + k >= count)
            {
                cut = true; // cut off by the end of the file: dropped
                break;
            }
            unsigned char next = bytes[i + k];
            if (!(next & 0x80))
            {
                broken = true;
                break;
            }
            code = (code << 6) | (next & 0x3F);
        }
        if (cut)
            break;
        if (broken)
        {
            *out++ = L'?';
            i += k; // the byte without the high bit is read again on its own
            continue;
        }
        i += extra + 1;
        if (code > 0x10FFFF)
            *out++ = L'?';
        else if (code >= 0x10000)
        {
            // Four bytes give two units: still no more units than bytes.
            code -= 0x10000;
            *out++ = (wchar_t)(0xD800 + (code >> 10));
            *out++ = (wchar_t)(0xDC00 + (code & 0x3FF));
        }
        else
            *out++ = (wchar_t)code;
    }
    text.resize((size_t)(out - text.data()));
    return text;
}

// Appends the decoded attribute value: the five predefined entities and numeric references.
std::wstring decodeValue(const wchar_t* value, size_t length)
{
    static const struct
    {
        const wchar_t* name;
        wchar_t unit;
    } kEntities[] = {{L"lt;", L'<'}, {L"amp;", L'&'}, {L"gt;", L'>'}, {L"apos;", L'\''}, {L"quot;", L'"'}};
    std::wstring out;
    out.reserve(length);
    for (size_t i = 0; i < length;)
    {
        if (value[i] != L'&')
        {
            out += value[i++];
            continue;
        }
        size_t rest = length - i - 1;
        const wchar_t* after = value + i + 1;
        bool done = false;
        for (const auto& entity : kEntities)
        {
            size_t n = wcslen(entity.name);
            if (rest >= n && wcsncmp(after, entity.name, n) == 0)
            {
                out += entity.unit;
                i += 1 + n;
                done = true;
                break;
            }
        }
        if (done)
            continue;
        if (rest >= 1 && after[0] == L'#')
        {
            bool hex = rest >= 2 && after[1] == L'x';
            size_t digits = hex ? 2 : 1;
            // At most seven characters before the ';'.
            size_t semicolon = digits;
            while (semicolon < rest && semicolon - digits < 8 && after[semicolon] != L';')
                ++semicolon;
            if (semicolon < rest && after[semicolon] == L';' && semicolon - digits <= 7)
            {
                uint32_t number = 0;
                for (size_t k = digits; k < semicolon; ++k)
                {
                    wchar_t c = after[k];
                    int digit = -1;
                    if (c >= L'0' && c <= L'9')
                        digit = c - L'0';
                    else if (hex && c >= L'a' && c <= L'f')
                        digit = c - L'a' + 10;
                    else if (hex && c >= L'A' && c <= L'F')
                        digit = c - L'A' + 10;
                    if (digit < 0)
                        break;
                    number = number * (hex ? 16 : 10) + (uint32_t)digit;
                }
                if (number >= 0x10000 && number <= 0x10FFFF)
                {
                    // A character beyond the first plane becomes its surrogate pair.
                    number -= 0x10000;
                    out += (wchar_t)(0xD800 + (number >> 10));
                    out += (wchar_t)(0xDC00 + (number & 0x3FF));
                    i += 1 + semicolon + 1;
                    continue;
                }
                if (number != 0 && number < 0x10000)
                {
                    out += (wchar_t)number;
                    i += 1 + semicolon + 1;
                    continue;
                }
            }
        }
        out += value[i++];
    }
    return out;
}
} // namespace

CXmlReader::CXmlReader()
    : m_parent(0), m_position(0), m_child(0), m_firstFree(0), m_nodeType(0), m_allocated(0)
{
    _parse();
}

CXmlReader::~CXmlReader() = default;

CXmlReader::Element& CXmlReader::_at(int32_t position) const
{
    return m_segments[(size_t)position >> 16][position & 0xFFFF];
}

bool CXmlReader::_valid(int32_t position) const
{
    return position > 0 && position < m_firstFree;
}

void CXmlReader::_resetTable()
{
    m_segments.clear();
    m_allocated = 0;
    m_firstFree = 0;
}

void CXmlReader::_grow(int64_t needed)
{
    int64_t capacity = m_allocated + m_allocated / 2;
    if (capacity < needed)
        capacity = needed;
    if (capacity > INT32_MAX)
        capacity = INT32_MAX;
    if (capacity < needed)
        throw std::bad_alloc();
    size_t oldSegments = m_segments.size();
    size_t newSegments = (size_t)((capacity + kSegmentSize - 1) / kSegmentSize);
    m_segments.resize(newSegments);
    // Only the last segment is ever partial: it grows to a full block or to what is needed.
    size_t first = oldSegments ? oldSegments - 1 : 0;
    for (size_t s = first; s < newSegments; ++s)
    {
        int64_t base = (int64_t)s * kSegmentSize;
        int64_t want = s + 1 == newSegments ? capacity - base : kSegmentSize;
        int64_t have = s < oldSegments ? m_allocated - base : 0;
        if (have > kSegmentSize)
            have = kSegmentSize;
        if (want == have)
            continue;
        std::unique_ptr<Element[]> block(new Element[(size_t)want]);
        if (have > 0)
            std::memcpy(block.get(), m_segments[s].get(), (size_t)have * sizeof(Element));
        m_segments[s] = std::move(block);
    }
    m_allocated = capacity;
}

int32_t CXmlReader::_newElement()
{
    if (m_firstFree >= m_allocated)
        _grow((int64_t)m_firstFree + 1);
    int32_t position = m_firstFree++;
    Element& e = _at(position);
    std::memset(&e, 0, sizeof e);
    return position;
}

void CXmlReader::_problem(const std::wstring& text)
{
    if (m_problem.empty())
        m_problem = text;
}

void CXmlReader::_closeElement(const OpenElement& open, size_t end, size_t endTagLength)
{
    Element& e = _at(open.position);
    e.length = (int32_t)(end - (size_t)e.start);
    uint32_t endBits = endTagLength > 1023 ? 1023u : (uint32_t)endTagLength;
    e.tagLengths = (e.tagLengths & 0x3FFFFF) | (endBits << 22);
}

// A start tag at `start` ('<' and a name character). Records the element and opens it unless it is
// empty; false when the tag is unterminated or nested too deeply (parsing ends there).
bool CXmlReader::_parseStartTag(size_t start, std::vector<OpenElement>& open, size_t& next)
{
    const wchar_t* t = m_doc.data();
    const size_t n = m_doc.size();
    size_t nameEnd = start + 1;
    while (nameEnd < n && !endsName(t[nameEnd]))
        ++nameEnd;

    // The tag ends at the first '>' outside a quoted value. A value is quoted when a quote follows its
    // '=' (after optional white space); only the same quote closes it. "/>" ends an empty element when
    // the '/' stands right after the name, after a quoted value or after white space.
    enum Last
    {
        AfterName,
        AfterQuoted,
        AfterBlank,
        AfterOther
    } last = AfterName;
    bool afterEquals = false;
    wchar_t quote = 0;
    size_t emptySlash = std::wstring::npos;
    size_t j = nameEnd;
    for (; j < n; ++j)
    {
        wchar_t c = t[j];
        if (quote)
        {
            if (c == quote)
            {
                quote = 0;
                last = AfterQuoted;
            }
            continue;
        }
        if (c == L'>')
            break;
        if (isBlank(c))
        {
            last = AfterBlank;
            continue;
        }
        if (c == L'=')
        {
            afterEquals = true;
            last = AfterOther;
            continue;
        }
        if ((c == L'"' || c == L'\'') && afterEquals)
        {
            quote = c;
            afterEquals = false;
            continue;
        }
        afterEquals = false;
        if (c == L'/' && (j == nameEnd || last != AfterOther))
            emptySlash = j;
        last = AfterOther;
    }
    if (j >= n)
    {
        _problem(unterminated(L"Element tag", start));
        return false;
    }
    bool empty = emptySlash != std::wstring::npos && emptySlash + 1 == j;

    int32_t parent = open.empty() ? 0 : open.back().position;
    size_t depth = open.size() + 1;
    if (depth > (size_t)kMaxDepth)
    {
        _problem(formatString(L"Element '%s' at offset %d nested deeper than %d levels",
                              m_doc.substr(start + 1, nameEnd - start - 1).c_str(), (int)start, kMaxDepth));
        _at(0).flags |= kIllFormed;
        return false;
    }

    int32_t position = _newElement();
    Element& e = _at(position);
    e.start = (int32_t)start;
    e.tagLengths = (uint32_t)((j - start + 1) & 0x3FFFFF);
    e.length = (int32_t)(j - start + 1);
    e.flags = (int32_t)depth;
    e.parent = parent;
    Element& p = _at(parent);
    if (!p.firstChild)
    {
        p.firstChild = position;
        e.prev = position;
        e.flags |= kFirstChild;
    }
    else
    {
        Element& first = _at(p.firstChild);
        int32_t lastChild = first.prev;
        _at(lastChild).next = position;
        e.prev = lastChild;
        first.prev = position;
    }
    if (!empty)
        open.push_back({position, start + 1, nameEnd - start - 1});
    next = j + 1;
    return true;
}

void CXmlReader::_parse()
{
    m_problem.clear();
    m_parent = m_position = m_child = 0;
    m_nodeType = 0;
    _resetTable();
    const wchar_t* t = m_doc.data();
    const size_t n = m_doc.size();

    try
    {
        _grow((int64_t)(n / 64 + 8));
        int32_t document = _newElement();
        _at(document).length = (int32_t)n;

        std::vector<OpenElement> open;
        size_t i = 0;
        while (i < n)
        {
            if (t[i] != L'<')
            {
                // Text and white space run to the next '<'.
                const wchar_t* lt = wmemchr(t + i, L'<', n - i);
                i = lt ? (size_t)(lt - t) : n;
                continue;
            }
            size_t start = i;
            if (i + 1 >= n)
            {
                _problem(unterminated(L"tag", start));
                break;
            }
            wchar_t c = t[i + 1];
            if (c == L'/')
            {
                size_t close = m_doc.find(L'>', i + 2);
                if (close == std::wstring::npos)
                {
                    _problem(unterminated(L"Element end tag", start));
                    break;
                }
                size_t nameStart = i + 2;
                size_t nameEnd = nameStart;
                while (nameEnd < close && !endsName(t[nameEnd]))
                    ++nameEnd;
                size_t nameLength = nameEnd - nameStart;
                size_t match = open.size();
                while (match > 0)
                {
                    const OpenElement& o = open[match - 1];
                    if (o.nameLength == nameLength &&
                        wmemcmp(t + o.nameStart, t + nameStart, nameLength) == 0)
                        break;
                    --match;
                }
                if (match == 0)
                {
                    _problem(formatString(L"No start tag for end tag '%s' at offset %d",
                                          m_doc.substr(nameStart, nameLength).c_str(), (int)start));
                }
                else
                {
                    if (match != open.size())
                    {
                        const OpenElement& inner = open.back();
                        _problem(formatString(
                            L"End tag '%s' at offset %d does not match start tag '%s' at offset %d",
                            m_doc.substr(nameStart, nameLength).c_str(), (int)start,
                            m_doc.substr(inner.nameStart, inner.nameLength).c_str(),
                            (int)inner.nameStart - 1));
                        _at(0).flags |= kIllFormed;
                        // The elements inside end where this end tag begins.
                        while (open.size() > match)
                        {
                            _closeElement(open.back(), start, 0);
                            open.pop_back();
                        }
                    }
                    _closeElement(open.back(), close + 1, close + 1 - start);
                    open.pop_back();
                }
                i = close + 1;
                continue;
            }
            // A section that runs to its closing text: false when the document ends first.
            auto skipPast = [&](size_t from, const wchar_t* closer, const wchar_t* what) -> bool
            {
                const size_t end = findText(m_doc, from, closer);
                if (end == std::wstring::npos)
                {
                    _problem(unterminated(what, start));
                    return false;
                }
                i = end + wcslen(closer);
                return true;
            };
            if (c == L'?')
            {
                if (!skipPast(i + 2, L"?>", L"Processing instruction"))
                    break;
                continue;
            }
            if (c == L'!')
            {
                if (i + 2 >= n)
                {
                    _problem(unterminated(L"tag", start));
                    break;
                }
                wchar_t kind = t[i + 2];
                if (kind == L'-')
                {
                    if (i + 3 < n && t[i + 3] != L'-')
                    {
                        _problem(incorrect(L"comment tag", start));
                        i = start + 1;
                        continue;
                    }
                    if (!skipPast(i + 4, L"-->", L"Comment"))
                        break;
                    continue;
                }
                if (kind == L'[')
                {
                    if (i + 3 < n && t[i + 3] != L'C')
                    {
                        _problem(incorrect(L"tag", start));
                        i = start + 1;
                        continue;
                    }
                    if (!skipPast(i + 3, L"]]>", L"CDATA Section"))
                        break;
                    continue;
                }
                if (kind == L'D')
                {
                    // The DOCTYPE ends at the first '>' that does not end a declaration inside it; such a
                    // declaration ends at its own '>', which quoted strings do not end.
                    size_t j = i + 3;
                    while (j < n && t[j] != L'>')
                    {
                        if (t[j] == L'<' && j + 1 < n && t[j + 1] == L'!')
                            j = declarationEnd(t, n, j + 2);
                        if (j < n)
                            ++j;
                    }
                    if (j >= n)
                    {
                        _problem(unterminated(L"Doctype", start));
                        break;
                    }
                    i = j + 1;
                    continue;
                }
                if (kind == L'E' || kind == L'A' || kind == L'N')
                {
                    const size_t j = declarationEnd(t, n, i + 3);
                    if (j >= n)
                    {
                        _problem(unterminated(L"tag", start));
                        break;
                    }
                    i = j + 1;
                    continue;
                }
                _problem(incorrect(L"! tag", start));
                i = start + 1;
                continue;
            }
            if (!startsName(c))
            {
                _problem(incorrect(L"tag name character", start));
                i = start + 1;
                continue;
            }
            if (!_parseStartTag(start, open, i))
                break;
        }

        if (!open.empty())
        {
            const OpenElement& inner = open.back();
            _problem(formatString(L"Element '%s' at offset %d not ended",
                                  m_doc.substr(inner.nameStart, inner.nameLength).c_str(),
                                  (int)inner.nameStart - 1));
            _at(0).flags |= kIllFormed;
            for (; !open.empty(); open.pop_back())
                _closeElement(open.back(), n, 0);
        }
    }
    catch (const std::bad_alloc&)
    {
        _resetTable();
        m_problem = L"Out of memory";
    }

    if (!m_segments.empty())
    {
        int32_t root = _at(0).firstChild;
        if (n == 0)
            m_problem = L"Empty document";
        else if (!root)
            m_problem = L"No root element";
        else if (_at(root).next)
            m_problem = L"Root element has sibling";
    }
    if (!m_loadText.empty() && !m_problem.empty())
        m_result = m_loadText + L", " + m_problem;
    else
        m_result = m_loadText.empty() ? m_problem : m_loadText;
}

bool CXmlReader::IsWellFormed() const
{
    if (m_segments.empty())
        return false;
    const Element& document = _at(0);
    return !(document.flags & kIllFormed) && document.firstChild && !_at(document.firstChild).next;
}

bool CXmlReader::Load(const std::wstring& path)
{
    FILE* file = _wfopen(path.c_str(), L"rb");
    if (!file)
    {
        std::wstring error = _wcserror(errno);
        size_t cut = error.find_first_of(L"\r\n");
        m_result = error.substr(0, cut);
        return false;
    }
    // The whole file in one read where its size is known.
    std::vector<unsigned char> bytes;
    if (_fseeki64(file, 0, SEEK_END) == 0)
    {
        long long size = _ftelli64(file);
        if (size > 0 && size < INT32_MAX)
            bytes.resize((size_t)size);
        _fseeki64(file, 0, SEEK_SET);
    }
    size_t total = bytes.empty() ? 0 : fread(bytes.data(), 1, bytes.size(), file);
    bytes.resize(total);
    unsigned char chunk[65536];
    size_t read;
    while ((read = fread(chunk, 1, sizeof chunk, file)) > 0) // a file that grew, or one without a size
        bytes.insert(bytes.end(), chunk, chunk + read);
    fclose(file);

    m_doc = decodeUtf8(bytes.data(), bytes.size());
    m_loadText = formatString(L"%s%d bytes to %d wide chars", L"", (int)bytes.size(), (int)m_doc.size());
    _parse();
    return IsWellFormed();
}

bool CXmlReader::FindElement(const std::wstring& name)
{
    if (m_segments.empty())
        return false;
    int32_t candidate = m_position ? _at(m_position).next : _at(m_parent).firstChild;
    for (; candidate; candidate = _at(candidate).next)
    {
        if (!name.empty())
        {
            const Element& e = _at(candidate);
            size_t begin = (size_t)e.start + 1;
            size_t end = begin;
            while (end < m_doc.size() && !endsName(m_doc[end]))
                ++end;
            if (!nameMatches(m_doc.data() + begin, end - begin, name))
                continue;
        }
        m_position = candidate;
        m_child = 0;
        m_nodeType = 1;
        return true;
    }
    return false;
}

bool CXmlReader::EnterElement()
{
    if (!m_position)
        return false;
    m_parent = m_position;
    m_position = 0;
    m_child = 0;
    m_nodeType = 0;
    return true;
}

bool CXmlReader::LeaveElement()
{
    if (!m_parent)
        return false;
    m_child = m_position;
    m_position = m_parent;
    m_parent = _at(m_parent).parent;
    m_nodeType = 1;
    return true;
}

std::wstring CXmlReader::GetAttribute(int32_t position, const std::wstring& name) const
{
    if (!_valid(position) || m_nodeType != 1)
        return std::wstring();
    const Element& e = _at(position);
    const wchar_t* t = m_doc.data();
    size_t end = (size_t)e.start + (e.tagLengths & 0x3FFFFF); // one past the start tag's '>'
    size_t i = (size_t)e.start + 1;
    while (i < end && !endsName(t[i]))
        ++i;

    // Tokens of the start tag after its name: names, '=' and values.
    bool pendingMatch = false; // a matching name waits for its '='
    size_t pendingStart = 0, pendingLength = 0;
    for (;;)
    {
        while (i < end && isBlank(t[i]))
            ++i;
        if (i >= end || t[i] == L'/' || t[i] == L'>' || t[i] == L'?')
            break;
        if (t[i] == L'=')
        {
            ++i;
            while (i < end && isBlank(t[i]))
                ++i;
            size_t valueStart, valueLength;
            if (i < end && (t[i] == L'"' || t[i] == L'\''))
            {
                wchar_t q = t[i++];
                valueStart = i;
                while (i < end && t[i] != q)
                    ++i;
                valueLength = i - valueStart;
                if (i < end)
                    ++i;
            }
            else
            {
                valueStart = i;
                while (i < end && !isBlank(t[i]) && t[i] != L'>')
                    ++i;
                valueLength = i - valueStart;
            }
            if (pendingMatch)
                return decodeValue(t + valueStart, valueLength);
            continue;
        }
        // A name (quoted or not).
        size_t tokenStart, tokenLength;
        if (t[i] == L'"' || t[i] == L'\'')
        {
            wchar_t q = t[i++];
            tokenStart = i;
            while (i < end && t[i] != q)
                ++i;
            tokenLength = i - tokenStart;
            if (i < end)
                ++i;
        }
        else
        {
            tokenStart = i;
            while (i < end && !isBlank(t[i]) && t[i] != L'=' && t[i] != L'>' && t[i] != L'/' && t[i] != L'?')
                ++i;
            tokenLength = i - tokenStart;
        }
        if (pendingMatch)
            return std::wstring(t + pendingStart, pendingLength); // a matching name without a value
        pendingMatch = tokenLength > 0 && nameMatches(t + tokenStart, tokenLength, name);
        pendingStart = tokenStart;
        pendingLength = tokenLength;
    }
    if (pendingMatch)
        return std::wstring(t + pendingStart, pendingLength);
    return std::wstring();
}
