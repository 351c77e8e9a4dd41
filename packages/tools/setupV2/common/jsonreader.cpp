#include "jsonreader.h"

#include "jsonparser_p.h"
#include "textconv.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace
{
enum Token
{
    TokenEnd,
    TokenError,
    TokenObjectBegin,
    TokenObjectEnd,
    TokenArrayBegin,
    TokenArrayEnd,
    TokenColon,
    TokenComma,
    TokenTrue,
    TokenFalse,
    TokenNull,
    TokenString,
    TokenNumber
};

// Parser states, numbered as the diagnostic line shows them.
enum State
{
    StateStart = 0,
    StateOpenObject = 1,
    StateInObject = 2,
    StateAfterName = 3,
    StateMemberValue = 4,
    StateAfterMember = 5,
    StateAfterComma = 6,
    StateOpenArray = 7,
    StateInArray = 8,
    StateAfterElement = 9,
    StateDone = 10
};

inline bool isDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

inline bool isHex(unsigned char c)
{
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

inline int hexValue(unsigned char c)
{
    return isDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10;
}

// The hand-written lexer. Blank and tab are skipped; CR and LF are skipped and each counts a line. The
// end of the text ends every token and is reported as the end.
struct Lexer
{
    const unsigned char* p;
    size_t line = 1;
    const unsigned char* tokenStart = nullptr;
    size_t tokenLength = 0;

    void skipSpace()
    {
        for (;; ++p)
        {
            if (*p == ' ' || *p == '\t')
                continue;
            if (*p == '\r' || *p == '\n')
            {
                ++line;
                continue;
            }
            return;
        }
    }

    Token keyword(const char* word, Token token)
    {
        for (const char* w = word; *w; ++w, ++p)
        {
            if (!*p)
                return TokenEnd;
            if (*p != (unsigned char)*w)
                return TokenError;
        }
        return token;
    }

    Token string()
    {
        tokenStart = ++p;
        for (;;)
        {
            unsigned char c = *p;
            if (!c)
                return TokenEnd;
            if (c == '"')
            {
                tokenLength = (size_t)(p - tokenStart);
                ++p;
                return TokenString;
            }
            if (c < 32)
                return TokenError;
            ++p;
            if (c != '\\')
                continue;
            c = *p;
            if (!c)
                return TokenEnd;
            if (c == '"' || c == '/' || c == '\\' || c == 'b' || c == 'f' || c == 'n' || c == 'r' || c == 't')
            {
                ++p;
                continue;
            }
            if (c != 'u')
                return TokenError;
            ++p;
            for (int i = 0; i < 4; ++i, ++p)
            {
                if (!*p)
                    return TokenEnd;
                if (!isHex(*p))
                    return TokenError;
            }
        }
    }

    // The digits a fraction or an exponent must have: TokenNumber when there are some, TokenEnd when the text
    // ends first.
    Token digits()
    {
        if (!*p)
            return TokenEnd;
        if (!isDigit(*p))
            return TokenError;
        while (isDigit(*p))
            ++p;
        return TokenNumber;
    }

    Token number()
    {
        tokenStart = p;
        if (*p == '-')
            ++p;
        if (!*p)
            return TokenEnd;
        if (*p == '0')
            ++p;
        else if (isDigit(*p))
            while (isDigit(*p))
                ++p;
        else
            return TokenError;
        if (*p == '.')
        {
            ++p;
            if (const Token t = digits(); t != TokenNumber)
                return t;
        }
        if (*p == 'e' || *p == 'E')
        {
            ++p;
            if (*p == '+' || *p == '-')
                ++p;
            if (const Token t = digits(); t != TokenNumber)
                return t;
        }
        tokenLength = (size_t)(p - tokenStart);
        unsigned char c = *p;
        if (!c)
            return TokenEnd;
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
        {
            // The number takes the white space that ends it.
            if (c == '\r' || c == '\n')
                ++line;
            ++p;
            return TokenNumber;
        }
        if (c == ',' || c == ']' || c == '}')
            return TokenNumber;
        return TokenError;
    }

    Token next()
    {
        skipSpace();
        switch (*p)
        {
        case 0:
            return TokenEnd;
        case '{':
            ++p;
            return TokenObjectBegin;
        case '}':
            ++p;
            return TokenObjectEnd;
        case '[':
            ++p;
            return TokenArrayBegin;
        case ']':
            ++p;
            return TokenArrayEnd;
        case ':':
            ++p;
            return TokenColon;
        case ',':
            ++p;
            return TokenComma;
        case 't':
            return keyword("true", TokenTrue);
        case 'f':
            return keyword("false", TokenFalse);
        case 'n':
            return keyword("null", TokenNull);
        case '"':
            return string();
        default:
            if (*p == '-' || isDigit(*p))
                return number();
            return TokenError;
        }
    }
};

JsonParseNode* newNode(JsonNodeArena& arena, int32_t type, const unsigned char* text, size_t length,
                       bool hasText)
{
    JsonParseNode* node = static_cast<JsonParseNode*>(arena.allocate(sizeof(JsonParseNode)));
    if (!node)
        return nullptr;
    std::memset(node, 0, sizeof *node);
    node->type = type;
    if (hasText)
    {
        node->text = static_cast<char*>(arena.allocate(length + 1));
        if (!node->text)
            return nullptr;
        std::memcpy(node->text, text, length);
        node->text[length] = 0;
    }
    return node;
}

// The tree's shape: an object holds only names (string nodes); an array or a name holds any node;
// nothing else holds children.
bool insertNode(JsonParseNode* parent, JsonParseNode* child)
{
    if (!parent)
        return false;
    if (parent->type == JsonObject && child->type != JsonString)
        return false;
    if (parent->type != JsonObject && parent->type != JsonArray && parent->type != JsonString)
        return false;
    child->parent = parent;
    child->prev = parent->lastChild;
    if (parent->lastChild)
        parent->lastChild->next = child;
    else
        parent->firstChild = child;
    parent->lastChild = child;
    return true;
}

bool isScalar(Token token)
{
    return token == TokenTrue || token == TokenFalse || token == TokenNull || token == TokenString ||
           token == TokenNumber;
}

int32_t scalarType(Token token)
{
    switch (token)
    {
    case TokenTrue:
        return JsonTrue;
    case TokenFalse:
        return JsonFalse;
    case TokenNull:
        return JsonNull;
    case TokenString:
        return JsonString;
    default:
        return JsonNumber;
    }
}

void appendUtf8(std::string& out, uint32_t code)
{
    if (code < 0x80)
        out += (char)code;
    else if (code < 0x800)
    {
        out += (char)(0xC0 | (code >> 6));
        out += (char)(0x80 | (code & 0x3F));
    }
    else if (code < 0x10000)
    {
        out += (char)(0xE0 | (code >> 12));
        out += (char)(0x80 | ((code >> 6) & 0x3F));
        out += (char)(0x80 | (code & 0x3F));
    }
    else
    {
        out += (char)(0xF0 | (code >> 18));
        out += (char)(0x80 | ((code >> 12) & 0x3F));
        out += (char)(0x80 | ((code >> 6) & 0x3F));
        out += (char)(0x80 | (code & 0x3F));
    }
}

uint32_t readHex4(const char* p)
{
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
    {
        if (!isHex((unsigned char)p[i]))
            return 0xFFFFFFFF;
        value = value * 16 + (uint32_t)hexValue((unsigned char)p[i]);
    }
    return value;
}

// Resolves the escapes of a string as written into UTF-8. A surrogate pair of two \u escapes becomes one
// four-byte sequence; a surrogate without its partner becomes U+FFFD.
std::string unescape(const char* text)
{
    std::string out;
    for (const char* p = text; *p;)
    {
        if (*p != '\\')
        {
            out += *p++;
            continue;
        }
        ++p;
        char c = *p ? *p++ : 0;
        switch (c)
        {
        case 'b':
            out += '\b';
            break;
        case 'f':
            out += '\f';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case 'u':
        {
            uint32_t code = readHex4(p);
            if (code == 0xFFFFFFFF)
                return out; // cannot happen for lexed text
            p += 4;
            if (code >= 0xD800 && code <= 0xDBFF)
            {
                uint32_t low = p[0] == '\\' && p[1] == 'u' ? readHex4(p + 2) : 0xFFFFFFFF;
                if (low >= 0xDC00 && low <= 0xDFFF)
                {
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                    p += 6;
                }
                else
                    code = 0xFFFD;
            }
            else if (code >= 0xDC00 && code <= 0xDFFF)
                code = 0xFFFD;
            appendUtf8(out, code);
            break;
        }
        case 0:
            return out;
        default: // '"', '/', '\\'
            out += c;
            break;
        }
    }
    return out;
}

} // namespace

namespace
{
constexpr size_t kArenaBlock = 64 * 1024;
constexpr size_t kArenaAlign = alignof(JsonParseNode);
} // namespace

JsonNodeArena::~JsonNodeArena()
{
    clear();
}

void* JsonNodeArena::allocate(size_t size)
{
    size = (size + kArenaAlign - 1) & ~(kArenaAlign - 1);
    if (size > m_left)
    {
        size_t blockSize = size > kArenaBlock / 4 ? size : kArenaBlock;
        char* block = static_cast<char*>(std::malloc(blockSize));
        if (!block)
            return nullptr;
        try
        {
            m_blocks.push_back(block);
        }
        catch (const std::bad_alloc&)
        {
            std::free(block);
            return nullptr;
        }
        if (blockSize != kArenaBlock)
            return block; // a large request gets a block of its own; the current block goes on
        m_next = block;
        m_left = blockSize;
    }
    void* result = m_next;
    m_next += size;
    m_left -= size;
    return result;
}

void JsonNodeArena::clear()
{
    for (char* block : m_blocks)
        std::free(block);
    m_blocks.clear();
    m_next = nullptr;
    m_left = 0;
}

int jsonParse(const char* text, JsonNodeArena& arena, JsonParseNode** rootOut, size_t* nodeCount)
{
    *rootOut = nullptr;
    *nodeCount = 0;
    arena.clear();
    if (!text)
        return JsonParseIncomplete;
    Lexer lexer{reinterpret_cast<const unsigned char*>(text)};
    State state = StateStart;
    JsonParseNode* root = nullptr;
    JsonParseNode* cursor = nullptr;
    int depth = 0;
    int result = 0;
    size_t nodes = 0;

    auto fail = [&](int code)
    {
        arena.clear();
        root = nullptr;
        result = code;
    };
    auto defaulted = [&]()
    {
        fprintf(stderr, "JSON: state %d: defaulted at line %zd\n", (int)state, (ptrdiff_t)lexer.line);
        fail(JsonParseMalformed);
    };
    // A new container as the root or under the cursor; it becomes the cursor.
    auto openContainer = [&](int32_t type) -> bool
    {
        if (depth >= CJsonReader::kMaxDepth)
        {
            fail(JsonParseRefused);
            return false;
        }
        JsonParseNode* node = newNode(arena, type, nullptr, 0, false);
        if (!node)
        {
            fail(JsonParseOutOfMemory);
            return false;
        }
        if (!root)
            root = node;
        else if (!insertNode(cursor, node))
        {
            fail(JsonParseRefused);
            return false;
        }
        ++nodes;
        cursor = node;
        ++depth;
        state = type == JsonObject ? StateInObject : StateInArray;
        return true;
    };
    // A scalar or a name under the cursor.
    auto addNode = [&](Token token) -> JsonParseNode*
    {
        bool hasText = token == TokenString || token == TokenNumber;
        JsonParseNode* node = newNode(arena, scalarType(token), lexer.tokenStart, lexer.tokenLength, hasText);
        if (!node)
        {
            fail(JsonParseOutOfMemory);
            return nullptr;
        }
        if (!insertNode(cursor, node))
        {
            fail(JsonParseRefused);
            return nullptr;
        }
        ++nodes;
        return node;
    };
    // Closing moves the cursor to the container's parent: through a name on to its object, or to an array.
    auto close = [&]() -> bool
    {
        JsonParseNode* parent = cursor->parent;
        --depth;
        if (!parent)
        {
            state = StateDone;
            return true;
        }
        if (parent->type == JsonString && parent->parent)
        {
            cursor = parent->parent;
            state = StateAfterMember;
            return true;
        }
        if (parent->type == JsonArray)
        {
            cursor = parent;
            state = StateAfterElement;
            return true;
        }
        fail(JsonParseBadClose);
        return false;
    };

    // A value where one may stand: a scalar is added (and `added` moves on), a container opened.
    auto takeValue = [&](Token token, auto added)
    {
        if (isScalar(token))
        {
            if (addNode(token))
                added();
        }
        else if (token == TokenObjectBegin)
            openContainer(JsonObject);
        else if (token == TokenArrayBegin)
            openContainer(JsonArray);
        else if (token == TokenError)
            fail(JsonParseBadValue);
        else
            defaulted();
    };
    // After a member or an element: the container's end closes it, a comma asks for the next.
    auto afterItem = [&](Token token, Token end, State next)
    {
        if (token == end)
            close();
        else if (token == TokenComma)
            state = next;
        else
            defaulted();
    };

    while (!result)
    {
        if (state == StateDone)
        {
            // White space may follow the root; anything else is malformed.
            lexer.skipSpace();
            if (!*lexer.p)
            {
                result = JsonParseSuccess;
                break;
            }
            defaulted();
            break;
        }
        Token token = lexer.next();
        if (token == TokenEnd)
        {
            fail(JsonParseIncomplete);
            break;
        }
        switch (state)
        {
        case StateStart:
            if (token == TokenObjectBegin)
                openContainer(JsonObject);
            else if (token == TokenArrayBegin)
                openContainer(JsonArray);
            else
                defaulted();
            break;
        case StateInObject:
        case StateAfterComma:
            if (token == TokenObjectEnd && state == StateInObject)
                close();
            else if (token == TokenString)
            {
                if (JsonParseNode* name = addNode(token))
                {
                    cursor = name;
                    state = StateAfterName;
                }
            }
            else if (token == TokenError && state == StateAfterComma)
                fail(JsonParseBadValue);
            else
                defaulted();
            break;
        case StateAfterName:
            if (token == TokenColon)
                state = StateMemberValue;
            else
                defaulted();
            break;
        case StateMemberValue:
            takeValue(token, [&]() {
                cursor = cursor->parent;
                state = StateAfterMember;
            });
            break;
        case StateAfterMember:
            afterItem(token, TokenObjectEnd, StateAfterComma);
            break;
        case StateInArray:
            if (token == TokenArrayEnd)
                close();
            else
                takeValue(token, [&]() { state = StateAfterElement; });
            break;
        case StateAfterElement:
            afterItem(token, TokenArrayEnd, StateInArray);
            break;
        default:
            defaulted();
            break;
        }
    }
    if (result == JsonParseSuccess)
    {
        *rootOut = root;
        *nodeCount = nodes;
    }
    return result;
}

int32_t CJsonNode::ChildCount() const
{
    return m_node ? m_node->childCount : 0;
}

CJsonNode CJsonNode::ChildAt(int32_t index) const
{
    if (!m_node || index < 0 || index >= m_node->childCount)
        return CJsonNode();
    return CJsonNode(m_node->firstChild + index);
}

std::wstring CJsonNode::GetString(const std::string& name) const
{
    std::wstring result;
    if (!m_node)
        return result;
    for (int32_t i = 0; i < m_node->childCount; ++i)
    {
        const JsonParseNode* member = m_node->firstChild[i].node;
        if (!member->text || name != member->text || !member->firstChild)
            continue;
        const JsonParseNode* value = member->firstChild;
        switch (value->type)
        {
        case JsonString:
        {
            std::string bytes = unescape(value->text);
            result = multiByteToUnicode(bytes.data(), (int)bytes.size(), CP_UTF8);
            break;
        }
        case JsonNumber:
            result = multiByteToUnicode(value->text, -1, CP_UTF8);
            break;
        case JsonTrue:
            result = L"true";
            break;
        case JsonFalse:
            result = L"false";
            break;
        default:
            break;
        }
    }
    return result;
}

CJsonReader::CJsonReader() : m_root(nullptr) {}

CJsonReader::~CJsonReader() = default;

bool CJsonReader::Parse(const char* text)
{
    std::unique_ptr<JsonNodeArena> arena(new (std::nothrow) JsonNodeArena);
    if (!arena)
        return false;
    JsonParseNode* parsed = nullptr;
    size_t count = 0;
    if (jsonParse(text, *arena, &parsed, &count) != JsonParseSuccess)
        return false;
    // The mirror in one array, level by level: the array is its own work queue, and each node's
    // children land next to each other. No recursion at any depth.
    std::unique_ptr<JsonTreeNode[]> tree(new (std::nothrow) JsonTreeNode[count]);
    if (!tree)
        return false;
    tree[0] = JsonTreeNode{parsed, nullptr, 0};
    size_t used = 1;
    for (size_t i = 0; i < used; ++i)
    {
        tree[i].firstChild = tree.get() + used;
        for (JsonParseNode* child = tree[i].node->firstChild; child; child = child->next)
        {
            if (used >= count)
                return false; // cannot happen: the parser counted every node
            tree[used++] = JsonTreeNode{child, nullptr, 0};
            ++tree[i].childCount;
        }
    }
    m_tree.swap(tree);
    m_arena.swap(arena);
    m_root = &m_tree[0];
    return true;
}

void CJsonReader::Clear()
{
    m_root = nullptr;
    m_tree.reset();
    m_arena.reset();
}
