// Parse throughput (MB/s) of CXmlReader and CJsonReader on generated 10 MB documents, against a plain
// byte scan of the same buffer (the floor any parser pays to look at every byte once) and against
// widening the buffer into fresh memory (the floor of a reader that builds a UTF-16 copy; where page
// faults are dear, as in virtual machines, this floor dominates).
#include "jsonreader.h"
#include "xmlreader.h"

#include "talvotest/benchclock.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace
{
constexpr size_t kTarget = 10 * 1000 * 1000;

// Launcher-like XML: nested elements with attributes, text, comments and entities.
std::string makeXml()
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<LauncherInfo version=\"2\">\n";
    for (int i = 0; xml.size() < kTarget; ++i)
    {
        xml += "  <VersionInfo talvoPath=\"8.50." + std::to_string(i) + "\" name='v&amp;" +
               std::to_string(i) + "' flag=yes>\n";
        xml += "    <!-- build " + std::to_string(i) + " -->\n";
        xml += "    <File path=\"bin\\talvo" + std::to_string(i % 97) + ".dll\" size=\"" +
               std::to_string(i * 31) + "\"/>\n";
        xml += "    <Note>\xE8\xAF\xAD\xE9\x9F\xB3 text &lt;" + std::to_string(i) + "&gt;</Note>\n";
        xml += "  </VersionInfo>\n";
    }
    xml += "</LauncherInfo>\n";
    return xml;
}

// Options-list-like JSON: an array of objects with strings, escapes, numbers and booleans.
std::string makeJson()
{
    std::string json = "[\n";
    for (int i = 0; json.size() < kTarget; ++i)
    {
        json += "  {\"id\":\"" + std::to_string(i) + "\",\"name\":\"option \\u00e9 " + std::to_string(i) +
                "\",\"type\":" + std::to_string(i % 3 + 1) +
                ",\"isfavor\":true,\"isopen\":false,\"ischeck\":\"1\"," +
                "\"url\":\"http:\\/\\/127.0.0.1\\/p?id=" + std::to_string(i) +
                "\",\"score\":-12.5e3,\"extra\":null,"
                "\"tags\":[1,2,3]},\n";
    }
    json += "  {}\n]";
    return json;
}

// The floor: every byte looked at once.
size_t scan(const std::string& text, char what)
{
    size_t count = 0;
    for (char c : text)
        count += c == what;
    return count;
}

template <typename F> double best(F&& run, int rounds)
{
    double fastest = 1e30;
    for (int i = 0; i < rounds; ++i)
    {
        double start = talvotest::benchSeconds();
        run();
        double elapsed = talvotest::benchSeconds() - start;
        if (elapsed < fastest)
            fastest = elapsed;
    }
    return fastest;
}

void report(const char* what, size_t bytes, double elapsed)
{
    printf("%-34s %8.1f MB/s  (%.1f MB in %.3f s)\n", what, (double)bytes / 1e6 / elapsed,
           (double)bytes / 1e6, elapsed);
}
} // namespace

int main()
{
    std::string xml = makeXml();
    std::string json = makeJson();

    wchar_t temp[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, temp);
    std::wstring path = std::wstring(temp) + L"talvo-parse-bench.xml";
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, xml.data(), (DWORD)xml.size(), &written, nullptr);
    CloseHandle(file);

    volatile size_t sink = 0;
    report("byte scan (XML buffer)", xml.size(), best([&] { sink = sink + scan(xml, '<'); }, 5));
    report("widen into fresh memory (XML)", xml.size(),
           best(
               [&]
               {
                   std::wstring wide(xml.size(), L'\0');
                   for (size_t i = 0; i < xml.size(); ++i)
                       wide[i] = (unsigned char)xml[i];
                   sink = sink + wide[wide.size() / 2];
               },
               5));
    bool ok = true;
    report("CXmlReader::Load (read+decode+index)", xml.size(),
           best(
               [&]
               {
                   CXmlReader reader;
                   ok = ok && reader.Load(path);
                   ok = ok && reader.FindElement(L"LauncherInfo") && reader.EnterElement();
                   ok = ok && reader.FindElement(L"VersionInfo");
               },
               3));
    report("byte scan (JSON buffer)", json.size(), best([&] { sink = sink + scan(json, '"'); }, 5));
    report("CJsonReader::Parse (parse+tree)", json.size(),
           best(
               [&]
               {
                   CJsonReader reader;
                   ok = ok && reader.Parse(json.c_str());
                   ok = ok && reader.Root().ChildCount() > 1000;
               },
               3));
    DeleteFileW(path.c_str());
    if (!ok)
    {
        printf("a parse failed\n");
        return 1;
    }
    return 0;
}
