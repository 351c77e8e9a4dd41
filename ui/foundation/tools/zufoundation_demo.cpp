// Shows the framework's memory pool and strings at work and prints what it did.
// Start it with "/disablemempool" to see every request go to the C runtime heap instead.

#include "zudebugstream.h"
#include "zumempool_p.h"
#include "zumodulepath.h"
#include "zustring.h"
#include "zubytearray.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace
{

// Console output in UTF-8, whatever the console's code page.
void print(const ZuString& line)
{
    // The first call has no buffer and returns the byte count the second call needs. The length is
    // passed explicitly, so no terminator is counted or written. An empty line makes both calls
    // return 0, which leaves just the newline.
    const int n = WideCharToMultiByte(CP_UTF8, 0, line.data(), line.length(), nullptr, 0, nullptr, nullptr);
    std::string bytes(n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, line.data(), line.length(), bytes.data(), n, nullptr, nullptr);
    bytes += '\n';
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fflush(stdout);
}

ZuString num(int value)
{
    return ZuString::number(value, 10);
}

// Raised once per printReport call and printed at the end of the misuse tests in showPool.
int g_reportCount = 0;

void printReport(const wchar_t* text, const wchar_t* caption)
{
    ++g_reportCount;
    print(ZuString(L"  pool report [") + ZuString(caption) + ZuString(L"]: ") + ZuString(text));
}

void showPool()
{
    const bool on = ZuMemPool::isEnabled();
    print(ZuString(L"memory pool: ") + (on ? "on" : "off (every request goes to the C runtime heap)"));
    // Installed before the deliberate misuse below, so that those reports reach the console and
    // the counter.
    ZuMemPool::setReporter(&printReport);

    print(ZuString(L"size classes (request -> usable size, source):"));
    const uint32_t requests[] = {0, 9, 20, 33, 100, 256, 257, 4000};
    for (uint32_t request : requests)
    {
        void* p = mp_alloc(request);
        print(ZuString(L"  ") + num(static_cast<int>(request)) + " -> " + num(static_cast<int>(mp_msize(p))) +
              (ZuMemPool::isPoolBlock(p) ? ", pool" : ", heap"));
        // Freed within the same pass, so the loop holds one test block at a time.
        mp_free(p);
    }
    print(ZuString(L"chunks in use: ") + num(static_cast<int>(ZuMemPool::chunkCount())));

    void* p = mp_alloc(20);
    // The result replaces p, since a realloc may move the block. From here on the latest pointer
    // alone is used and freed.
    void* same = mp_realloc(p, 24);
    print(ZuString(L"realloc 20 -> 24 bytes: ") + (same == p ? "kept in place" : "moved"));
    void* moved = mp_realloc(same, 25);
    print(ZuString(L"realloc 24 -> 25 bytes: ") + (moved == same ? "kept in place" : "moved") +
          ", usable size " + num(static_cast<int>(mp_msize(moved))));

    // These tests run with the pool on. On the C runtime heap a double free or an overrun is
    // undefined behaviour and could end the program instead of producing a report.
    if (on)
    {
        print(ZuString(L"freeing a block twice (reported, the second free is ignored):"));
        mp_free(moved);
        mp_free(moved);
        auto* q = static_cast<unsigned char*>(mp_alloc(40));
        print(ZuString(L"writing one byte past a 48-byte block, then freeing it (reported, still freed):"));
        // The request for 40 bytes has 48 usable ones, at indexes 0 to 47, so index 48 is the
        // first byte past the end.
        q[48] = 0;
        mp_free(q);
        print(ZuString(L"reports: ") + num(g_reportCount));
    }
    else
    {
        mp_free(moved);
    }
}

void showStrings()
{
    const ZuString null;
    const ZuString empty(L"");
    print(ZuString(L"default string: null ") + (null.isNull() ? "yes" : "no") + ", empty " +
          (null.isEmpty() ? "yes" : "no"));
    print(ZuString(L"string from \"\": null ") + (empty.isNull() ? "yes" : "no") + ", empty " +
          (empty.isEmpty() ? "yes" : "no") + "; equal to the default: " + (null == empty ? "yes" : "no"));

    ZuString path(L"C:\\Program Files\\Talvo\\Talvo.exe");
    ZuString copy = path;
    // The count is read while both strings are alive and again after the replace, so the two lines
    // show whether the copy has left the shared block.
    print(ZuString(L"a copy shares the block: ") + (copy.block() == path.block() ? "yes" : "no") +
          ", count " + num(path.block()->ref));
    copy.replace(ZuString(L"\\"), ZuString(L"/"));
    print(ZuString(L"after replacing \\ by / in the copy: ") + copy);
    print(ZuString(L"the original is unchanged: ") + path + ", count " + num(path.block()->ref));
    print(ZuString(L"directory part: ") + zuDirectoryPart(path));
    print(ZuString(L"upper case: ") + path.toUpper());

    ZuString grown;
    ZuString capacities;
    int last = -1;
    for (int i = 0; i < 300; ++i)
    {
        grown.append(static_cast<wchar_t>(L'a' + i % 26));
        // A capacity is noted when it differs from the last one, which gives one entry per growth
        // instead of 300. Starting at -1 gets the first capacity listed too.
        if (grown.capacity() != last)
        {
            last = grown.capacity();
            capacities.append(num(last)).append(L' ');
        }
    }
    print(ZuString(L"capacities while appending 300 units one by one: ") + capacities);

    print(ZuString(L"number(255, 16) = ") + ZuString::number(255, 16) +
          ", number(-1, 16) = " + ZuString::number(-1, 16) +
          ", number(-5, 10) = " + ZuString::number(-5, 10) + ", number(-1, 2) = " + ZuString::number(-1, 2));
    // The non-ASCII bytes are written as escapes, so the input does not depend on the encoding of
    // the source file.
    print(ZuString(L"from UTF-8: ") +
          ZuString::fromUtf8("gr\xC3\xBC\xC3\x9F dich, \xE4\xBD\xA0\xE5\xA5\xBD"));

    // The length has to be given: the leading zero byte would end a C string at length 0.
    ZuByteArray bytes("\0ab", 3);
    print(ZuString(L"byte array of 3 bytes starting with 0: length ") + num(bytes.length()) + ", capacity " +
          num(bytes.capacity()));
    bytes.resize(100);
    // Saved before the second resize so that both capacities can be printed side by side.
    const int big = bytes.capacity();
    bytes.resize(10);
    print(ZuString(L"byte array resized to 100 bytes: capacity ") + num(big) +
          "; then to 10 bytes: capacity " + num(bytes.capacity()));

    print(ZuString(L"program: ") + zuApplicationFilePath());
    print(ZuString(L"its folder: ") + zuApplicationDirPath());
    ZuDebugStream(0) << "zufoundation_demo:" << ZuString(L"diagnostic line with a number") << 42;
}

} // namespace

// Nothing here checks a result: the exit code is 0 whatever was printed, so the output has to be
// read.
int main()
{
    showPool();
    showStrings();
    print(ZuString(L"done"));
    return 0;
}
