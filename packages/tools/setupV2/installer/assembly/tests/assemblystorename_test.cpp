// The store-folder name of a manifest. The runtime names below are the folder names the store itself gives
// these runtimes on the systems that use such names, so they check the hash independently of this code.
#include "assemblystorename.h"

#include "testfolder.h"

#include <gtest/gtest.h>

namespace
{

// The identity sits at depth 2, between a sibling element and a file element with nested, prefixed
// children, so the search has to pass over other nodes and still read the document to its end. The
// attributes go in verbatim: each case decides on quotes, order and repeats.
std::wstring manifestWithIdentity(const std::wstring& attributes)
{
    return L"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           L"<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">\n"
           L"    <noInheritable></noInheritable>\n"
           L"    <assemblyIdentity " +
           attributes +
           L"></assemblyIdentity>\n"
           L"    <file name=\"msvcr90.dll\" hashalg=\"SHA1\" "
           L"hash=\"e0dcdcbfcb452747da530fae6b000d47c8674671\">"
           L"<asmv2:hash "
           L"xmlns:asmv2=\"urn:schemas-microsoft-com:asm.v2\"><dsig:DigestValue>KSaO8M0iCtPF6YEr79P1dZsnomY="
           L"</dsig:DigestValue></asmv2:hash></file>\n"
           L"</assembly>\n";
}

// Every part except the language is given, which is why the expected names end in "x-ww" before
// the hash.
std::wstring vc90(const std::wstring& version)
{
    return L"type=\"win32\" name=\"Microsoft.VC90.CRT\" version=\"" + version +
           L"\" processorArchitecture=\"x86\" publicKeyToken=\"1fc8b3b9a1e18e3b\"";
}

TEST(AssemblyStoreName, KnownRuntimesGetTheStoresFolderNames)
{
    struct Case
    {
        const wchar_t* version;
        const wchar_t* folder;
    } cases[] = {
        {L"9.0.30729.6161", L"x86_Microsoft.VC90.CRT_1fc8b3b9a1e18e3b_9.0.30729.6161_x-ww_31a54e43"},
        {L"9.0.30729.4148", L"x86_Microsoft.VC90.CRT_1fc8b3b9a1e18e3b_9.0.30729.4148_x-ww_d495ac4e"},
        {L"9.0.30729.1", L"x86_Microsoft.VC90.CRT_1fc8b3b9a1e18e3b_9.0.30729.1_x-ww_6f74963e"},
        {L"9.0.21022.8", L"x86_Microsoft.VC90.CRT_1fc8b3b9a1e18e3b_9.0.21022.8_x-ww_d08d0375"},
    };
    // Only the version differs between the rows, so a different hash at the end shows that the
    // version takes part in it.
    for (const Case& c : cases)
        EXPECT_EQ(assemblyStoreFolderNameOfText(manifestWithIdentity(vc90(c.version))), c.folder)
            << c.version;
}

TEST(AssemblyStoreName, TextHashFoldsUpperCase)
{
    EXPECT_EQ(assemblyTextHash(L""), 0u);
    // Hashing starts at 0, so a single character gives its upper-case code: 'a' folds to 'A',
    // which is 65.
    EXPECT_EQ(assemblyTextHash(L"a"), uint32_t(L'A'));
    // Each step multiplies the value so far by 65599 and adds the next folded character: 65 *
    // 65599 + 66 = 4264001.
    EXPECT_EQ(assemblyTextHash(L"ab"), uint32_t(L'A') * 65599u + uint32_t(L'B'));
    EXPECT_EQ(assemblyTextHash(L"x86"), assemblyTextHash(L"X86"));
    // Only a to z fold: other letters keep their case.
    EXPECT_NE(assemblyTextHash(L"\u00e9"), assemblyTextHash(L"\u00c9"));
}

// Each row names an identity or manifest shape and the folder name it must give: either a literal (empty:
// no name; the two hashes were computed by a separate script of the store's rule), or the name of another,
// equivalent identity.
TEST(AssemblyStoreName, IdentityShapes)
{
    const std::wstring plain = assemblyStoreFolderNameOfText(manifestWithIdentity(vc90(L"9.0.30729.6161")));
    // Many rows compare against this name. If it were empty, they would pass for a function that
    // never finds an identity.
    ASSERT_FALSE(plain.empty());
    // The refused rows matter as much as the accepted ones. An error after a good identity, such
    // as an unterminated comment or a document element that never ends, still gives no name, so a
    // result may not be handed out before the whole text has been scanned. A name alone is not
    // enough either, while a name with a language is.
    struct Case
    {
        // Printed when a row fails, as several rows share the same expected name.
        const char* what;
        std::wstring text;
        std::wstring expected;
    } cases[] = {
        {"a language of \"*\" is left out of name and hash",
         manifestWithIdentity(vc90(L"9.0.30729.6161") + L" language=\"*\""), plain},
        {"a language is part of the name and the hash",
         manifestWithIdentity(L"name=\"A\" language=\"en-us\""), L"none_A_none_none_en-us_a60174cc"},
        {"missing parts are written none",
         manifestWithIdentity(L"name=\"Kestrova.Talvo.TestRuntime\" version=\"1.0.0.1\""),
         L"none_Kestrova.Talvo.TestRuntime_none_1.0.0.1_x-ww_c925b2e6"},
        {"of repeated attributes the last counts",
         manifestWithIdentity(L"name=\"B\" " + vc90(L"9.0.30729.6161")), plain},
        {"single quotes and blanks around '='",
         manifestWithIdentity(L"type = 'win32' name='Microsoft.VC90.CRT' version='9.0.30729.6161' "
                              L"processorArchitecture='x86' publicKeyToken='1fc8b3b9a1e18e3b'"),
         plain},
        {"a self-closed identity",
         L"<assembly><assemblyIdentity " + vc90(L"9.0.30729.6161") + L"/></assembly>", plain},
        {"comments and text around the identity",
         L"<?xml version=\"1.0\"?><!-- runtime --><assembly><!-- a --><assemblyIdentity " +
             vc90(L"9.0.30729.6161") + L"/>some text</assembly>",
         plain},
        {"no name attribute", manifestWithIdentity(L"type=\"win32\" version=\"1.0.0.0\""), L""},
        {"a name of \"*\"", manifestWithIdentity(L"name=\"*\" version=\"1.0.0.0\""), L""},
        {"nothing besides the name", manifestWithIdentity(L"name=\"Microsoft.VC90.CRT\""), L""},
        {"the identity deeper than a child of the document element",
         L"<assembly><dependency><assemblyIdentity " + vc90(L"9.0.30729.6161") +
             L"/></dependency></assembly>",
         L""},
        {"the document element never ends", L"<assembly><assemblyIdentity " + vc90(L"9.0.30729.6161") + L"/>",
         L""},
        {"an unterminated comment before the end",
         L"<assembly><assemblyIdentity " + vc90(L"9.0.30729.6161") + L"/><!-- open</assembly>", L""},
        {"a declaration is an error",
         L"<!DOCTYPE x><assembly><assemblyIdentity " + vc90(L"9.0.30729.6161") + L"/></assembly>", L""},
        {"no element at all", L"just text", L""},
        {"empty text", L"", L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(assemblyStoreFolderNameOfText(c.text), c.expected) << c.what;
}

TEST(AssemblyStoreName, ReadsUtf8FilesWithOrWithoutMark)
{
    TestFolder folder(L"storename");
    std::wstring text = manifestWithIdentity(vc90(L"9.0.30729.6161"));
    // Each wide character is cut down to one byte here, which is right for characters below 128; a
    // test with other letters would need a real conversion to UTF-8.
    std::string utf8(text.begin(), text.end()); // the text is ASCII
    EXPECT_EQ(assemblyStoreFolderName(folder.write(L"plain.manifest", utf8)),
              L"x86_Microsoft.VC90.CRT_1fc8b3b9a1e18e3b_9.0.30729.6161_x-ww_31a54e43");
    // The three bytes in front are the UTF-8 byte order mark. The name has to come out the same,
    // so the mark may not reach the scanned text as a character.
    EXPECT_EQ(assemblyStoreFolderName(folder.write(L"marked.manifest", "\xEF\xBB\xBF" + utf8)),
              L"x86_Microsoft.VC90.CRT_1fc8b3b9a1e18e3b_9.0.30729.6161_x-ww_31a54e43");
    // An empty file, a file holding nothing but the mark and a missing file all give the empty
    // name: the caller cannot tell them apart by the result.
    EXPECT_EQ(assemblyStoreFolderName(folder.write(L"empty.manifest", "")), L"");
    EXPECT_EQ(assemblyStoreFolderName(folder.write(L"markonly.manifest", "\xEF\xBB\xBF")), L"");
    EXPECT_EQ(assemblyStoreFolderName(folder / L"missing.manifest"), L"");
}

} // namespace
