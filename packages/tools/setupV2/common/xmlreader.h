// CXmlReader: a small, lenient, read-only XML reader (the installer reads "Launcher.xml" with it).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Load() decodes a UTF-8 file into UTF-16 and indexes every element once into a table of element
// positions; the caller then walks the tree level by level and reads attributes:
//
//     reader.Load(path);                        // true when the document is well-formed
//     if (reader.FindElement(L"LauncherInfo")) {
//         reader.EnterElement();                // search among its children
//         while (reader.FindElement(L"VersionInfo"))
//             use(reader.GetAttribute(reader.GetCurrentPosition(), L"talvoPath"));
//         reader.LeaveElement();
//     }
//
// Navigation state: the current parent (whose children are searched; 0 is the document, whose first
// child is the root), the current position (the element found last, 0 before the first search of a
// level) and the current child. Element names and attribute names compare case-sensitively; a given name
// may go on after the element's name with one of blank, '=', '/', '[' or ']'. An empty name matches any
// element. Elements, attributes, text, comments, CDATA sections, processing instructions and DOCTYPE
// declarations are handled well enough to skip; entities other than the five predefined ones and numeric
// references are left as written, and nothing is validated. Elements nest at most kMaxDepth levels; a
// deeper document is refused (Load is false), without recursion at any depth.
//
// GetResultText() describes the last load: "<n> bytes to <m> wide chars", then ", " and the first
// problem met, if any ("Element 'x' at offset 12 not ended", "Root element has sibling", ...).
// Not thread-safe; one reader per thread.
class CXmlReader
{
public:
    static constexpr int kMaxDepth = 65535;

    CXmlReader();
    ~CXmlReader();
    CXmlReader(const CXmlReader&) = delete;
    CXmlReader& operator=(const CXmlReader&) = delete;

    // Reads, decodes and indexes the file; whether the document is well-formed (a table, one root
    // element, every element ended, no mismatched end tag). Navigation works on what was indexed even
    // when it is not. A file that cannot be opened gives false and the runtime's error text.
    bool Load(const std::wstring& path);
    // Finds the next element of the current level named `name`, after the current position (or from the
    // first child of the current parent); it becomes the current position. Nothing changes on failure.
    bool FindElement(const std::wstring& name = std::wstring());
    // The current element becomes the current parent; the next search starts at its first child.
    bool EnterElement();
    // Back to the level of the current parent, which becomes the current position again.
    bool LeaveElement();
    // The decoded value of attribute `name` of the element at `position`; an attribute written without
    // a value gives its name; empty when absent, for position 0 or when the current node is no element.
    std::wstring GetAttribute(int32_t position, const std::wstring& name) const;

    int32_t GetCurrentPosition() const { return m_position; }
    int32_t GetCurrentParent() const { return m_parent; }
    const std::wstring& GetResultText() const { return m_result; }
    bool IsWellFormed() const;

private:
    struct Element;
    struct OpenElement;

    void _parse();
    void _resetTable();
    int32_t _newElement();
    void _grow(int64_t needed);
    Element& _at(int32_t position) const;
    bool _valid(int32_t position) const;
    void _problem(const std::wstring& text);
    void _closeElement(const OpenElement& open, size_t end, size_t endTagLength);
    bool _parseStartTag(size_t start, std::vector<OpenElement>& open, size_t& next);

    std::wstring m_doc;
    std::wstring m_result;
    std::wstring m_loadText;
    std::wstring m_problem;
    int32_t m_parent;
    int32_t m_position;
    int32_t m_child;
    int32_t m_firstFree;
    int32_t m_nodeType;
    std::vector<std::unique_ptr<Element[]>> m_segments;
    int64_t m_allocated;
};
