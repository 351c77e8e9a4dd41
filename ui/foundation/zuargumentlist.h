#ifndef ZUARGUMENTLIST_H
#define ZUARGUMENTLIST_H

// ZuArgumentList: a command line split into tokens, asked for switches and the token after a switch.
//
// The tokens stand in the order of the text; the first token of a process command line is the program
// path. The list never changes after construction, and copies share one token vector.
//
//     -silence "C:\Program Files\Talvo" -path=C:\a
//     -> [-silence] [C:\Program Files\Talvo] [-path] [C:\a]
//
// Owning thread: any; a list and its copies belong to one thread at a time (shared, unlocked counts).

#include "zustring.h"
#include "zusharedvector.h"

/// Splits text into tokens. Every unit of `delimiters` separates tokens and runs of them never make empty
/// tokens; `quote` groups a token (delimiters kept, the quotes dropped) only when it opens the token; an
/// unterminated opening quote is dropped. A NUL unit ends the text.
ZuSharedVector<ZuString> zuSplitString(const ZuString& text, const ZuString& delimiters, wchar_t quote);

class ZuArgumentList
{
public:
    /// Splits text at blanks, tabs, line feeds and '=' with '"' as the quote character.
    explicit ZuArgumentList(const ZuString& text);

    /// Position of the first token equal to key (same units, case matters), or -1.
    int indexOf(const ZuString& key) const;
    bool contains(const ZuString& key) const;

    /// The token after the first occurrence of key, or defaultValue when key is absent or the last token.
    /// Returned by value: the caller's default may be a temporary.
    ZuString valueOf(const ZuString& key, const ZuString& defaultValue) const;

    int count() const;
    ZuString at(int index) const;

private:
    ZuSharedVector<ZuString> m_tokens;
};

#endif // ZUARGUMENTLIST_H
