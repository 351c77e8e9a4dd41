// CXmlReader: the load verdict and result text per document, UTF-8 decoding, navigation, attributes and
// their references, a table crossing a 65536-record segment, and nesting too deep to keep.
#include "xmlreader.h"

#include "testsupport.h"

using namespace testsupport;

namespace
{
std::wstring g_folder;

std::wstring fixture(const std::string& bytes)
{
    if (g_folder.empty())
        g_folder = scratchFolder(L"xml");
    std::wstring path = g_folder + L"\\doc.xml";
    EXPECT_TRUE(writeBytes(path, bytes));
    return path;
}

// Loads the bytes; the result text without its "<n> bytes to <m> wide chars" part.
bool load(CXmlReader& reader, const std::string& bytes, std::wstring* problem = nullptr)
{
    bool ok = reader.Load(fixture(bytes));
    if (problem)
    {
        std::wstring text = reader.GetResultText();
        size_t comma = text.find(L", ");
        *problem = comma == std::wstring::npos ? L"" : text.substr(comma + 2);
    }
    return ok;
}
} // namespace

TEST(XmlReader, LoadVerdictAndProblemTable)
{
    const struct
    {
        const char* document;
        bool ok;
        const wchar_t* problem;
    } rows[] = {
        {"", false, L"Empty document"},
        {"just text", false, L"No root element"},
        {"<a/><b/>", false, L"Root element has sibling"},
        {"<root><a>", false, L"Element 'a' at offset 6 not ended"},
        {"<root><a></b></a></root>", true, L"No start tag for end tag 'b' at offset 9"},
        {"<root><a><b></a></root>", false,
         L"End tag 'a' at offset 12 does not match start tag 'b' at offset 9"},
        {"<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY e \"x>y\"><!ELEMENT r ANY>]>\n<!-- a > b -->"
         "<r><![CDATA[<not/>]]><?pi x?>&amp;&bogus;</r>\n",
         true, L""},
        {"<r a=\"1>2\" b='3/>'/>", true, L""},                     // quoted values hide '>' and "/>"
        {"<r a=1/>", false, L"Element 'r' at offset 0 not ended"}, // "1/" is the value
        {"<r><!-x></r>", true, L"Incorrect comment tag at offset 3"},
        {"<r><!x></r>", true, L"Incorrect ! tag at offset 3"},
        {"<r><![x]></r>", true, L"Incorrect tag at offset 3"},
        {"<r><1a/></r>", true, L"Incorrect tag name character at offset 3"},
        {"<r><!-- never", false, L"Comment at offset 3 unterminated"},
        {"<r><a x='>", false, L"Element tag at offset 3 unterminated"},
        {"<r></r", false, L"Element end tag at offset 3 unterminated"},
        {"<r><?pi", false, L"Processing instruction at offset 3 unterminated"},
        {"<r><![CDATA[x", false, L"CDATA Section at offset 3 unterminated"},
        {"<r><!DOCTYPE r", false, L"Doctype at offset 3 unterminated"},
        {"<!DOCTYPE r", false, L"No root element"}, // replaces the problem met first
        {"<r><!ELEMENT x", false, L"tag at offset 3 unterminated"},
        {"<r>x<", false, L"tag at offset 4 unterminated"},
        {"\xEF\xBB\xBF<root/>", true, L""}, // the mark stays, as text before the root
    };
    CXmlReader reader;
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.document);
        std::wstring problem;
        EXPECT_EQ(load(reader, row.document, &problem), row.ok);
        EXPECT_EQ(problem, row.problem);
        EXPECT_EQ(reader.IsWellFormed(), row.ok);
    }
    EXPECT_EQ(CXmlReader().GetResultText(), L"Empty document");
    load(reader, "\xEF\xBB\xBF<root/>");
    EXPECT_EQ(reader.GetResultText(), L"10 bytes to 8 wide chars");
    EXPECT_FALSE(reader.Load(g_folder + L"\\missing.xml"));
    EXPECT_EQ(reader.GetResultText(), L"No such file or directory");
}

TEST(XmlReader, Utf8DecodingIsLenient)
{
    const struct
    {
        const char* value;
        const wchar_t* decoded;
    } rows[] = {
        {"\xC3\xA9t\xC3\xA9", L"\u00e9t\u00e9"},
        {"\xE8\xAF\xAD", L"\u8bed"},
        {"\xF0\x9F\x98\x80", L"\U0001F600"}, // a surrogate pair
        {"\xC3"
         "A",
         L"?A"}, // broken by a byte without the high bit
        {"\xE8\xAF"
         "B",
         L"?B"},
        {"\xF8x", L"?x"}, // 11111xxx
    };
    CXmlReader reader;
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.value);
        ASSERT_TRUE(load(reader, std::string("<r v=\"") + row.value + "\"/>"));
        ASSERT_TRUE(reader.FindElement(L"r"));
        EXPECT_EQ(reader.GetAttribute(reader.GetCurrentPosition(), L"v"), row.decoded);
    }
    // A sequence cut off by the end is dropped; a zero byte ends the text.
    ASSERT_TRUE(load(reader, "<r/>\xE8\xAF"));
    EXPECT_EQ(reader.GetResultText(), L"6 bytes to 4 wide chars");
    ASSERT_TRUE(load(reader, std::string("<r/>\0<x/>", 9)));
    EXPECT_EQ(reader.GetResultText(), L"9 bytes to 4 wide chars");
}

TEST(XmlReader, NavigatesTheLauncherFileByLevels)
{
    const char* launcher = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                           "<LauncherInfo>\n"
                           "  <Product name=\"Talvo\"/>\n"
                           "  <VersionInfo talvoPath=\"8.50.0.0\" />\n"
                           "  <VersionInfoExtra talvoPath=\"extra\"/>\n"
                           "  <Other><VersionInfo talvoPath=\"nested\"/></Other>\n"
                           "  <VersionInfo talvoPath='8.49.0.0'><Files><File/></Files></VersionInfo>\n"
                           "  <VersionInfo talvoPath=8.48.0.0>text</VersionInfo>\n"
                           "</LauncherInfo>\n";
    CXmlReader reader;
    ASSERT_TRUE(load(reader, launcher));
    EXPECT_FALSE(reader.FindElement(L"launcherinfo")); // names compare with case
    ASSERT_TRUE(reader.FindElement(L"LauncherInfo"));
    ASSERT_TRUE(reader.EnterElement());
    std::vector<std::wstring> paths;
    while (reader.FindElement(L"VersionInfo"))
        paths.push_back(reader.GetAttribute(reader.GetCurrentPosition(), L"talvoPath"));
    EXPECT_EQ(paths, (std::vector<std::wstring>{L"8.50.0.0", L"8.49.0.0", L"8.48.0.0"}));

    ASSERT_TRUE(reader.LeaveElement());
    EXPECT_EQ(reader.GetCurrentParent(), 0);
    EXPECT_FALSE(reader.FindElement(L"LauncherInfo")); // the root has no sibling
    EXPECT_FALSE(reader.LeaveElement());               // already at the top

    // An empty element is found and has no children; an empty name matches any element.
    ASSERT_TRUE(reader.Load(g_folder + L"\\doc.xml"));
    ASSERT_TRUE(reader.FindElement(L"LauncherInfo") && reader.EnterElement());
    ASSERT_TRUE(reader.FindElement(L"Product"));
    ASSERT_TRUE(reader.EnterElement());
    EXPECT_FALSE(reader.FindElement(L""));
    EXPECT_TRUE(reader.LeaveElement());
    EXPECT_EQ(reader.GetAttribute(reader.GetCurrentPosition(), L"name"), L"Talvo");
    ASSERT_TRUE(reader.FindElement(L""));
    EXPECT_EQ(reader.GetAttribute(reader.GetCurrentPosition(), L"talvoPath"), L"8.50.0.0");
    // A given name may go on after the element's name with blank, '=', '/', '[' or ']'.
    for (const wchar_t* name : {L"VersionInfoExtra", L"VersionInfoExtra[1]", L"VersionInfoExtra/x"})
    {
        CXmlReader again;
        ASSERT_TRUE(again.Load(g_folder + L"\\doc.xml"));
        ASSERT_TRUE(again.FindElement(L"LauncherInfo") && again.EnterElement());
        EXPECT_TRUE(again.FindElement(name)) << name;
    }
    CXmlReader none;
    ASSERT_TRUE(none.Load(g_folder + L"\\doc.xml"));
    EXPECT_FALSE(none.FindElement(L"LauncherInf"));
}

TEST(XmlReader, AttributeValuesAndReferences)
{
    const char* document =
        "<r plain=\"a&amp;b\" single='&lt;&gt;&apos;&quot;' bare=x&amp;y hex=\"&#x41;&#66;\""
        " zero=\"&#0;\" unknown=\"&nbsp;&\" astral=\"&#x1F600;\" long=\"&#x00000041;\""
        " spaced = \"s\" checked other=\"1\" talvoPath=\"p\"/>";
    const struct
    {
        const wchar_t* name;
        const wchar_t* value;
    } rows[] = {
        {L"plain", L"a&b"},         {L"single", L"<>'\""},
        {L"bare", L"x&y"},          {L"hex", L"AB"},
        {L"zero", L"&#0;"},         {L"unknown", L"&nbsp;&"},
        {L"astral", L"\U0001F600"}, {L"long", L"&#x00000041;"}, // more than seven characters: left as written
        {L"spaced", L"s"},          {L"checked", L"checked"},   // a name without a value gives the name
        {L"talvopath", L""},                                    // names compare with case
        {L"talvoPath=", L"p"},      {L"missing", L""},
    };
    CXmlReader reader;
    ASSERT_TRUE(load(reader, document));
    EXPECT_EQ(reader.GetAttribute(0, L"plain"), L""); // the document is no element
    ASSERT_TRUE(reader.FindElement(L"r"));
    int32_t position = reader.GetCurrentPosition();
    for (const auto& row : rows)
        EXPECT_EQ(reader.GetAttribute(position, row.name), row.value) << row.name;
    EXPECT_EQ(reader.GetAttribute(12345, L"plain"), L""); // no such position
    ASSERT_TRUE(reader.EnterElement());
    EXPECT_EQ(reader.GetAttribute(position, L"plain"), L""); // the current node is no element now
}

TEST(XmlReader, TableCrossesSegments)
{
    const int kElements = 140000; // positions beyond two 65536-record segments
    std::string document = "<root>";
    for (int i = 0; i < kElements; ++i)
        document += "<e i=\"" + std::to_string(i) + "\"/>";
    document += "</root>";
    CXmlReader reader;
    ASSERT_TRUE(load(reader, document));
    ASSERT_TRUE(reader.FindElement(L"root") && reader.EnterElement());
    int count = 0;
    while (reader.FindElement(L"e"))
    {
        ASSERT_EQ(reader.GetAttribute(reader.GetCurrentPosition(), L"i"), std::to_wstring(count));
        ++count;
    }
    EXPECT_EQ(count, kElements);
    EXPECT_EQ(reader.GetCurrentPosition() >> 16, 2); // the last one lives in the third segment
}

TEST(XmlReader, DeepNestingIsRefusedWithoutRecursion)
{
    auto nested = [](int levels)
    {
        std::string text;
        for (int i = 0; i < levels; ++i)
            text += "<a>";
        for (int i = 0; i < levels; ++i)
            text += "</a>";
        return text;
    };
    CXmlReader reader;
    std::wstring problem;
    EXPECT_FALSE(load(reader, nested(100000), &problem));
    EXPECT_EQ(problem, L"Element 'a' at offset 196605 nested deeper than 65535 levels");

    ASSERT_TRUE(load(reader, nested(CXmlReader::kMaxDepth), &problem));
    EXPECT_EQ(problem, L"");
    int depth = 0;
    while (reader.FindElement(L"a") && reader.EnterElement())
        ++depth;
    EXPECT_EQ(depth, CXmlReader::kMaxDepth);
}
