// CJsonReader and CJsonNode: the reader of the install-options list (JSON).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

struct JsonTreeNode;
class JsonNodeArena;

// A handle to one node of a CJsonReader's tree, valid while the reader keeps that tree; may be null.
class CJsonNode
{
public:
    CJsonNode() : m_node(nullptr) {}
    explicit CJsonNode(JsonTreeNode* node) : m_node(node) {}

    bool IsValid() const { return m_node != nullptr; }
    // The number of children (members of an object, elements of an array); 0 for a null handle.
    int32_t ChildCount() const;
    // The child at `index`; a null handle for a null handle or an index out of range.
    CJsonNode ChildAt(int32_t index) const;
    // The value of member `name` (compared byte for byte as written, escapes unresolved) as UTF-16:
    // a string with its escapes resolved, a number as written, "true" or "false". Members whose value is
    // an object, an array or null are passed over; when a name occurs more than once the last member
    // with a string, number or boolean value wins; empty when there is none.
    std::wstring GetString(const std::string& name) const;

private:
    JsonTreeNode* m_node;
};

// Parses NUL-terminated UTF-8 JSON text into a tree and keeps it until the next successful parse or
// Clear(). The root must be an object or an array; white space may follow it, nothing else. An array
// may end with a trailing comma, an object may not. Strings keep their escapes until a value is asked
// for. Containers nest at most kMaxDepth levels; the parser and the tree never recurse, so a deeper
// document fails cleanly. A failed parse leaves the previous tree as it was; a diagnostic line
// "JSON: state <n>: defaulted at line <m>" goes to the standard error stream for an unexpected token.
// Not thread-safe.
class CJsonReader
{
public:
    static constexpr int kMaxDepth = 65535;

    CJsonReader();
    ~CJsonReader();
    CJsonReader(const CJsonReader&) = delete;
    CJsonReader& operator=(const CJsonReader&) = delete;

    bool Parse(const char* text);
    // The root (a null handle before the first successful parse and after Clear()).
    CJsonNode Root() const { return CJsonNode(m_root); }
    void Clear();

private:
    JsonTreeNode* m_root;
    std::unique_ptr<JsonTreeNode[]> m_tree; // every node of the reading tree, the root first
    std::unique_ptr<JsonNodeArena> m_arena; // the parse tree
};
