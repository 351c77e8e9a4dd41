#ifndef ZUURL_H
#define ZUURL_H

// ZuUrl: a resource URL split into its seven parts. Built once from a text, read afterwards.
//
//     scheme://user@host:port/path?query#fragment        "zugui:x.png" -> dll:///theme/gui/x.png
//
// Aliases ("zugui:", "setup:", ...) are resolved first (ZuAssignLib); a text without a scheme, or with a
// drive letter, is a "file" URL whose path is the whole text. toString() composes the parts back; the
// composed text is the key of resources and cached images, so two URLs name the same resource exactly
// when their composed texts are equal. The composer writes the fragment before the query.
//
// Owning thread: the GUI thread; copies share their part strings.

#include "zustring.h"

class ZuUrl
{
public:
    ZuUrl();
    ZuUrl(const ZuString& text);
    ZuUrl(const char* text); // ANSI code page

    /// Clears the parts, resolves aliases and fills the parts; false only for a scheme not followed by "//".
    bool parse(const ZuString& text);
    ZuString toString() const;

    const ZuString& scheme() const { return m_scheme; }
    const ZuString& user() const { return m_user; }
    const ZuString& host() const { return m_host; }
    const ZuString& port() const { return m_port; }
    const ZuString& path() const { return m_path; }
    const ZuString& fragment() const { return m_fragment; }
    const ZuString& query() const { return m_query; }

private:
    void clear();

    ZuString m_scheme;
    ZuString m_user;
    ZuString m_host;
    ZuString m_port;
    ZuString m_path;
    ZuString m_fragment;
    ZuString m_query;
};

#endif // ZUURL_H
