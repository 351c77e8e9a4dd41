// Internals of the JSON reader: the parse tree and the parser's outcome codes (for the reader and its
// tests; callers use jsonreader.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

enum JsonNodeType
{
    JsonString = 0,
    JsonNumber = 1,
    JsonObject = 2,
    JsonArray = 3,
    JsonTrue = 4,
    JsonFalse = 5,
    JsonNull = 6
};

// A node of the parse tree, from a JsonNodeArena. `text` holds a string exactly as written between
// its quotes (escapes included) or a number as written; null for the other types.
struct JsonParseNode
{
    int32_t type;
    char* text;
    JsonParseNode* next;
    JsonParseNode* prev;
    JsonParseNode* parent;
    JsonParseNode* firstChild;
    JsonParseNode* lastChild;
};

// One node of the reading tree that mirrors the parse tree after a successful parse: the parse node it
// stands for and its children in document order (an object's children are its members' names, each
// holding its value as its one child; an array's children are its elements). The tree is one array laid
// out level by level, so a node's children are contiguous: `childCount` nodes from `firstChild`.
struct JsonTreeNode
{
    JsonParseNode* node;
    JsonTreeNode* firstChild;
    int32_t childCount;
};

enum JsonParseCode
{
    JsonParseSuccess = 1,    // the text ended after the root closed
    JsonParseIncomplete = 2, // the text ended before the root closed
    JsonParseMalformed = 4,  // an unexpected token, anything after the root, a lexical error at the start
    JsonParseOutOfMemory = 6,
    JsonParseBadValue = 7, // a lexical error after a comma in an object, or for a member value or element
    JsonParseBadClose = 8, // a container closing into a node that cannot hold it
    JsonParseRefused = 10  // a node refused on insertion (wrong tree shape, nested too deeply)
};

// Where the parse nodes and their texts live: blocks from the C runtime heap, all freed together (a
// parse makes millions of small nodes for a large document; one allocation each would dominate).
class JsonNodeArena
{
public:
    JsonNodeArena() = default;
    ~JsonNodeArena();
    JsonNodeArena(const JsonNodeArena&) = delete;
    JsonNodeArena& operator=(const JsonNodeArena&) = delete;

    // `size` bytes aligned for any node; null when the heap is exhausted.
    void* allocate(size_t size);
    void clear();

private:
    std::vector<char*> m_blocks;
    char* m_next = nullptr;
    size_t m_left = 0;
};

// Parses `text` into nodes from `arena`. On success *root is the tree and *nodeCount its number of
// nodes; otherwise *root is null and the arena holds nothing of the failed document.
int jsonParse(const char* text, JsonNodeArena& arena, JsonParseNode** root, size_t* nodeCount);
