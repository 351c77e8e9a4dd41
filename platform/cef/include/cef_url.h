// CEF's URL parser: a URL read the way the browser reads it before it loads anything, so that code judging a URL
// sees the address the browser will really use. Leading and trailing control characters and spaces go, tabs, CR
// and LF go wherever they are, the scheme and host are lower-cased; for the special schemes (http, https, ws, wss,
// ftp, file) a backslash is a slash, the user name and password end at the last '@' of the authority, numeric
// hosts are written as dotted IPv4, a default port is dropped and "." and ".." segments are resolved.
#pragma once

#include "include/cef_string.h"

struct CefURLParts
{
    CefString spec;     // the whole URL as the browser writes it back (the field name is CEF's own)
    CefString scheme;   // lower case, without ':'
    CefString username; // percent-encoded
    CefString password; // percent-encoded
    CefString host;     // lower case; empty for a file URL without one and for URLs of other schemes
    CefString port;     // empty for the scheme's default port or none
    CefString path;     // "/" at least for the special schemes; everything after "scheme:" for the others
    CefString query;    // without '?'
    CefString fragment; // without '#'
};

// False when the text is no URL the browser could load (no scheme, a special URL without a valid host or with a
// port that is not a number up to 65535); `parts` is then left as it was.
bool CefParseURL(const CefString& url, CefURLParts& parts);
