/*
 * Checks file access through ZuFile, the engines behind it and the factories that choose an engine
 * by path. The fixture gives each test a temporary folder, prepares files with plain Win32 calls
 * and reads results back through ZuFile. Ordinary paths end in the Win32 engine, paths with a
 * leading colon in the resource engine, and a registered factory is asked before the Win32
 * default. A small fake device covers readAll apart from any file.
 */
#include "zudebugstream.h"
#include "zudevice.h"
#include "zufileengine.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace
{
std::vector<std::wstring> g_debugLines;

/// Collects the debugger copy of every diagnostics line while it lives.
struct DebugCapture
{
    DebugCapture()
    {
        g_debugLines.clear();
        ZuDebugStream::setDebuggerOutput([](const wchar_t* text) { g_debugLines.emplace_back(text); });
    }
    ~DebugCapture() { ZuDebugStream::setDebuggerOutput(nullptr); }
};

/// A fresh folder under the temporary folder, removed with its files afterwards.
class ZuFileEngineTest : public testing::Test
{
protected:
    void SetUp() override
    {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        // The process id keeps test programs running side by side out of each other's folder.
        // GetTempPathW returns a path that ends in a backslash, so none is added.
        m_dir = std::wstring(temp) + L"zufileengine_" + std::to_wstring(GetCurrentProcessId());
        CreateDirectoryW(m_dir.c_str(), nullptr);
    }
    void TearDown() override
    {
        for (const std::wstring& f : m_files)
            DeleteFileW(f.c_str());
        // RemoveDirectoryW takes only an empty folder, so the files go first. A file whose name
        // did not come from path() would keep the folder alive.
        RemoveDirectoryW(m_dir.c_str());
    }
    std::wstring path(const wchar_t* name)
    {
        m_files.push_back(m_dir + L"\\" + name);
        return m_files.back();
    }
    static void writeFile(const std::wstring& p, const std::string& bytes)
    {
        // Share mode 0 locks the file until the handle is closed, so ZuFile can open it only after
        // this function returns.
        HANDLE h = CreateFileW(p.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD done = 0;
        WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr);
        CloseHandle(h);
    }
    static std::string readFile(const std::wstring& p)
    {
        ZuFile file{ZuString(p.c_str())};
        if (!file.open(ZuDevice::ReadOnly))
            return "<missing>";
        const ZuByteArray bytes = file.readAll();
        return std::string(bytes.data(), bytes.length());
    }

    std::wstring m_dir;
    std::vector<std::wstring> m_files;
};

TEST_F(ZuFileEngineTest, OpenModes)
{
    struct Row
    {
        const char* what;
        bool existsBefore;
        int mode;
        bool opens;
        const char* write;
        const char* after; // the file's content afterwards
    };
    // Rows with a file start from "old". Writing "XY" without truncating replaces the first two
    // bytes and leaves the d.
    const Row rows[] = {
        {"read a missing file", false, ZuDevice::ReadOnly, false, nullptr, "<missing>"},
        {"write creates", false, ZuDevice::WriteOnly, true, "new", "new"},
        {"write keeps and overwrites from the start", true, ZuDevice::WriteOnly, true, "XY", "XYd"},
        {"write and truncate empty it", true, ZuDevice::WriteOnly | ZuDevice::Truncate, true, "", ""},
        {"append writes at the end", true, ZuDevice::WriteOnly | ZuDevice::Append, true, "++", "old++"},
        {"read an existing file", true, ZuDevice::ReadOnly, true, nullptr, "old"},
    };
    int n = 0;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        // A new name for each row, so no row finds a file left by an earlier one.
        const std::wstring p = path((L"mode" + std::to_wstring(n++) + L".txt").c_str());
        if (row.existsBefore)
            writeFile(p, "old");
        {
            ZuFile file{ZuString(p.c_str())};
            EXPECT_EQ(file.open(row.mode), row.opens);
            EXPECT_EQ(file.openMode(), row.opens ? row.mode : 0);
            if (row.opens && row.write)
            {
                EXPECT_EQ(file.write(row.write, static_cast<int64_t>(strlen(row.write))),
                          static_cast<int64_t>(strlen(row.write)));
            }
            file.close();
        }
        EXPECT_EQ(readFile(p), row.after);
    }
}

TEST_F(ZuFileEngineTest, SizeIsKnownBeforeOpenAndReadAllTakesTheRest)
{
    const std::wstring p = path(L"data.bin");
    // The 300 bytes run through every byte value, zero included, so reading that stopped at a zero
    // or altered bytes would show.
    std::string bytes;
    for (int i = 0; i < 300; ++i)
        bytes.push_back(static_cast<char>(i));
    writeFile(p, bytes);
    ZuFile file{ZuString(p.c_str())};
    EXPECT_EQ(file.size(), 300);
    ASSERT_TRUE(file.open(ZuDevice::ReadOnly));
    EXPECT_FALSE(file.atEnd());
    EXPECT_TRUE(file.seek(100));
    EXPECT_EQ(file.bytesAvailable(), 200);
    const ZuByteArray rest = file.readAll();
    EXPECT_EQ(std::string(rest.data(), rest.length()), bytes.substr(100));
    EXPECT_TRUE(file.atEnd());
    // 2^32 has only zeros in its low 32 bits, so a cut to 32 bits would turn this into a valid
    // seek to 0.
    EXPECT_FALSE(file.seek(int64_t(1) << 32)); // the engine stays below 4 GiB

    const std::wstring empty = path(L"empty.bin");
    writeFile(empty, "");
    ZuFile emptyFile{ZuString(empty.c_str())};
    ASSERT_TRUE(emptyFile.open(ZuDevice::ReadOnly));
    const ZuByteArray none = emptyFile.readAll();
    EXPECT_EQ(none.length(), 0);
    EXPECT_FALSE(none.isNull());

    EXPECT_EQ(ZuFile(ZuString((m_dir + L"\\absent").c_str())).size(), -1);
    EXPECT_TRUE(ZuFile::exists(ZuString(m_dir.c_str()))); // a folder exists too
    EXPECT_FALSE(ZuFile::exists(ZuString((m_dir + L"\\absent").c_str())));
}

/// A device whose read delivers fewer bytes than it announced.
class ShortDevice : public ZuDevice
{
public:
    int64_t bytesAvailable() override { return 10; }
    // The buffer is filled even when the returned count is 0, so readAll has to go by the count
    // and not by the contents.
    int64_t read(void* buffer, int64_t) override
    {
        memcpy(buffer, "abcd", 4);
        return m_short;
    }
    int64_t write(const void*, int64_t) override { return 0; }
    int64_t m_short = 4;
};

TEST(ZuDeviceTest, ReadAllKeepsOnlyWhatWasRead)
{
    ShortDevice device;
    ZuByteArray bytes = device.readAll();
    EXPECT_EQ(std::string(bytes.data(), bytes.length()), "abcd");
    device.m_short = 0; // a failed read
    EXPECT_EQ(device.readAll().length(), 0);
}

TEST_F(ZuFileEngineTest, ColonPathsGoToTheResourceEngine)
{
    // A ':' path never reaches the disk: every operation fails and says so once.
    DebugCapture capture;
    {
        // Scoped so that the message from the destructor is recorded before the lines are
        // compared.
        ZuFile file{ZuString(L":theme/x.png")};
        EXPECT_FALSE(file.open(ZuDevice::ReadOnly));
        EXPECT_EQ(file.openMode(), 0);
    }
    EXPECT_FALSE(ZuFile::exists(ZuString(L":theme/x.png")));
    // open, close (when the file dies), exists
    EXPECT_EQ(g_debugLines, std::vector<std::wstring>(3, L"ZuResourceFileEngine Not implemented \n"));

    // The caller owns the returned engine and deletes it through the base pointer.
    ZuFileEngine* engine = zuCreateFileEngine(ZuString(L"C:/x.txt"));
    EXPECT_NE(dynamic_cast<ZuWin32FileEngine*>(engine), nullptr);
    delete engine;
}

TEST(ZuFileEngineRegistryTest, NewestFactoryIsAskedFirst)
{
    // Creating this object is enough to register it, and destroying it takes it off the list
    // again. Returning null passes the path on to the next choice.
    struct Claim : ZuFileEngineFactory
    {
        ZuFileEngine* create(const ZuString& path) override
        {
            ++asked;
            return path.startsWith(ZuString(L"claim:")) ? new ZuResourceFileEngine(path) : nullptr;
        }
        int asked = 0;
    };
    ZuFileEngine* before = nullptr;
    {
        Claim claim;
        ZuFileEngine* engine = zuCreateFileEngine(ZuString(L"claim:a"));
        EXPECT_NE(dynamic_cast<ZuResourceFileEngine*>(engine), nullptr);
        delete engine;
        engine = zuCreateFileEngine(ZuString(L"plain"));
        EXPECT_NE(dynamic_cast<ZuWin32FileEngine*>(engine), nullptr);
        delete engine;
        // Asked for both paths, including the one it declined.
        EXPECT_EQ(claim.asked, 2);
    }
    before = zuCreateFileEngine(ZuString(L"claim:a")); // unregistered: the Win32 engine takes it
    EXPECT_NE(dynamic_cast<ZuWin32FileEngine*>(before), nullptr);
    delete before;
}
} // namespace
