// A small scanner that walks an assembly manifest as a flat run of nodes, enough to find the identity of the
// assembly it declares. It is not an XML parser: it knows element starts with their attributes, element
// ends, comments, text, and skips processing instructions; entities, CDATA and declarations are errors.
//
//   <assembly a="1">   start  depth 1      (the depth rises with every start)
//     <identity/>      start  depth 2, end depth 2
//     text             text   depth 1
//   </assembly>        end    depth 1      (an end carries the depth before it falls)
//
// Owned by its caller, one thread; the text must outlive the scanner.
#pragma once

#include <string>
#include <utility>
#include <vector>

class CManifestScanner
{
public:
    enum NodeKind
    {
        ElementStart,
        ElementEnd,
        Comment,
        Text,
        End,
        Error
    };

    struct Node
    {
        NodeKind kind = End;
        int depth = 0;
        std::wstring name; // element name of a start or an end tag; the text of a text or comment node
        std::vector<std::pair<std::wstring, std::wstring>> attributes; // of a start, in document order
    };

    explicit CManifestScanner(const std::wstring& text);

    // The next node. After an End or Error node every further call answers the same kind again.
    Node next();

private:
    void skipSpace();
    bool atName() const;
    std::wstring readName();
    bool startsWith(const wchar_t* token) const;

    const std::wstring& m_text;
    size_t m_pos = 0;
    int m_depth = 0;
    bool m_finished = false;
    NodeKind m_finalKind = End;
};
