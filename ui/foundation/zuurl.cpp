#include "zuurl.h"

#include "zuassignlib.h"

namespace
{
bool isAsciiLetter(wchar_t c)
{
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}
} // namespace

ZuUrl::ZuUrl() = default;

ZuUrl::ZuUrl(const ZuString& text)
{
    parse(text);
}

ZuUrl::ZuUrl(const char* text)
{
    parse(ZuString(text));
}

void ZuUrl::clear()
{
    m_scheme.clear();
    m_user.clear();
    m_host.clear();
    m_port.clear();
    m_path.clear();
    m_fragment.clear();
    m_query.clear();
}

bool ZuUrl::parse(const ZuString& text)
{
    clear();
    const ZuString r = zuResolveAliases(text);

    const int a = r.indexOf(L':', 0);
    if (a < 0 || (a == 1 && isAsciiLetter(r.at(0))))
    {
        // No scheme, or a drive letter: a file path.
        m_scheme = ZuString(L"file");
        m_path = r;
        return true;
    }
    m_scheme = r.left(a);
    if (a + 2 >= r.length() || r.at(a + 1) != L'/' || r.at(a + 2) != L'/')
        return false;

    const int s = r.indexOf(L'/', a + 3);
    ZuString authority = s < 0 ? r.mid(a + 3, -1) : r.mid(a + 3, s - (a + 3));
    ZuString rest = s < 0 ? ZuString() : r.mid(s + 1, -1);

    const int c = authority.lastIndexOf(L':', -1);
    const int t = authority.indexOf(L'@', 0);
    if (c >= 0 && t >= 0 && c > t)
    {
        m_port = authority.mid(c + 1, -1);
        authority = authority.left(c);
    }
    if (t >= 0)
    {
        m_host = authority.mid(t + 1, -1);
        m_user = authority.left(t);
    }
    else
    {
        m_host = authority;
    }

    if (!rest.isEmpty())
    {
        const int q = rest.indexOf(L'?', 0);
        if (q >= 0)
        {
            m_query = rest.mid(q + 1, -1);
            rest = rest.left(q);
        }
        const int h = rest.indexOf(L'#', 0);
        if (h >= 0)
        {
            m_fragment = rest.mid(h + 1, -1);
            rest = rest.left(h);
        }
        m_path = rest;
    }
    return true;
}

ZuString ZuUrl::toString() const
{
    ZuString out(L"");
    if (!m_scheme.isEmpty())
        out.append(m_scheme + "://");
    if (!m_user.isEmpty())
        out.append(m_user + "@");
    if (!m_host.isEmpty())
        out.append(m_host);
    if (!m_port.isEmpty())
        out.append(":" + m_port);
    if (!m_path.isEmpty())
        out.append("/" + m_path);
    if (!m_fragment.isEmpty())
        out.append("#" + m_fragment);
    if (!m_query.isEmpty())
        out.append("?" + m_query);
    return out;
}
