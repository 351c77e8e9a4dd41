#include "cmanifestscanner.h"

#include <cwchar>
#include <cwctype>

namespace
{

bool isSpace(wchar_t c)
{
    return c < 127 && std::iswspace(c);
}
bool isNameStart(wchar_t c)
{
    return std::iswalpha(c) || c == L'-' || c == L':' || c == L'_';
}
bool isNameChar(wchar_t c)
{
    return isNameStart(c) || (c >= L'0' && c <= L'9');
}

} // namespace

CManifestScanner::CManifestScanner(const std::wstring& text) : m_text(text) {}

void CManifestScanner::skipSpace()
{
    while (m_pos < m_text.size() && isSpace(m_text[m_pos]))
        ++m_pos;
}

bool CManifestScanner::atName() const
{
    return m_pos < m_text.size() && isNameStart(m_text[m_pos]);
}

std::wstring CManifestScanner::readName()
{
    size_t begin = m_pos;
    while (m_pos < m_text.size() && isNameChar(m_text[m_pos]))
        ++m_pos;
    return m_text.substr(begin, m_pos - begin);
}

bool CManifestScanner::startsWith(const wchar_t* token) const
{
    return m_text.compare(m_pos, std::wcslen(token), token) == 0;
}

CManifestScanner::Node CManifestScanner::next()
{
    Node node;
    if (m_finished)
    {
        node.kind = m_finalKind;
        node.depth = m_depth;
        return node;
    }
    auto finish = [&](NodeKind kind)
    {
        m_finished = true;
        m_finalKind = kind;
        node.kind = kind;
        node.depth = m_depth;
        return node;
    };

    for (;;)
    {
        skipSpace();
        if (m_pos >= m_text.size())
            return finish(End);

        if (startsWith(L"<?"))
        {
            size_t close = m_text.find(L"?>", m_pos + 2);
            if (close == std::wstring::npos)
                return finish(Error);
            m_pos = close + 2;
            continue;
        }
        if (startsWith(L"<!--"))
        {
            size_t close = m_text.find(L"-->", m_pos + 4);
            if (close == std::wstring::npos)
                return finish(Error);
            node.kind = Comment;
            node.depth = m_depth;
            node.name = m_text.substr(m_pos + 4, close - m_pos - 4);
            m_pos = close + 3;
            return node;
        }
        if (startsWith(L"</"))
        {
            m_pos += 2;
            if (!atName())
                return finish(Error);
            node.name = readName();
            skipSpace();
            if (m_pos >= m_text.size() || m_text[m_pos] != L'>')
                return finish(Error);
            ++m_pos;
            node.kind = ElementEnd;
            node.depth = m_depth--;
            return node;
        }
        if (startsWith(L"/>"))
        {
            m_pos += 2;
            node.kind = ElementEnd;
            node.depth = m_depth--;
            return node;
        }
        if (m_text[m_pos] == L'<')
        {
            ++m_pos;
            if (!atName())
                return finish(Error);
            node.kind = ElementStart;
            node.name = readName();
            node.depth = ++m_depth;
            for (;;)
            {
                // Attributes: name, '=' and a quoted value; the first token that does not fit ends them.
                size_t mark = m_pos;
                skipSpace();
                if (!atName())
                {
                    m_pos = mark;
                    break;
                }
                std::wstring name = readName();
                skipSpace();
                if (m_pos >= m_text.size() || m_text[m_pos] != L'=')
                {
                    m_pos = mark;
                    break;
                }
                ++m_pos;
                skipSpace();
                if (m_pos >= m_text.size() || (m_text[m_pos] != L'"' && m_text[m_pos] != L'\''))
                {
                    m_pos = mark;
                    break;
                }
                wchar_t quote = m_text[m_pos];
                size_t close = m_text.find(quote, m_pos + 1);
                if (close == std::wstring::npos)
                {
                    m_pos = mark;
                    break;
                }
                node.attributes.emplace_back(name, m_text.substr(m_pos + 1, close - m_pos - 1));
                m_pos = close + 1;
            }
            return node;
        }
        if (m_text[m_pos] == L'>')
        {
            ++m_pos;
            continue;
        }
        size_t stop = m_text.find_first_of(L"<>", m_pos);
        if (stop == std::wstring::npos)
            stop = m_text.size();
        node.kind = Text;
        node.depth = m_depth;
        node.name = m_text.substr(m_pos, stop - m_pos);
        m_pos = stop;
        return node;
    }
}
