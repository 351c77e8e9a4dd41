// The runtime-assembly installation against a played Windows: its version, its folders and the store's
// answers come from a fake system, so every road of the installation runs here.
#include "cassemblysystem.h"
#include "cinstallassembly.h"
#include "installasm.h"

#include "setuplogreader.h"
#include "testfolder.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace
{

// One reader serves all the tests and is created on first use. Each test, and often each row,
// calls mark() before the part it checks, so that counts cover just the lines written since then.
SetupLogReader& testLog()
{
    static SetupLogReader log(L"cinstallassembly_test.log");
    return log;
}

// The store: answers InstallAssembly from a script and records each call.
struct FakeCache : IAssemblyCache
{
    // Taken from the front, one for each call. Once the script is used up, every further call
    // answers S_OK, so tests of the plain road need no script.
    std::deque<HRESULT> answers;
    std::vector<std::wstring> installed;
    FUSION_INSTALL_REFERENCE reference = {};
    std::wstring identifier;
    // Starts at 1 for the reference a created cache hands to its caller; a single Release brings
    // it to 0. Nothing is deleted at 0, since the object is a member of the fixture.
    int references = 1;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override { return --references; }
    // This method and the other unused ones answer E_NOTIMPL, so an installation that began to
    // rely on one of them would meet a failure here.
    HRESULT STDMETHODCALLTYPE UninstallAssembly(DWORD, LPCWSTR, LPCFUSION_INSTALL_REFERENCE, ULONG*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE QueryAssemblyInfo(DWORD, LPCWSTR, ASSEMBLY_INFO*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CreateAssemblyCacheItem(DWORD, PVOID, IUnknown**, LPCWSTR) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Reserved(IUnknown**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE InstallAssembly(DWORD flags, LPCWSTR manifestPath,
                                              LPCFUSION_INSTALL_REFERENCE ref) override
    {
        EXPECT_EQ(flags, 0u);
        installed.push_back(manifestPath);
        // This copies the structure with its pointers, which belong to the caller and may dangle
        // after the call. The identifier is therefore kept as a string of its own, and tests
        // compare that one.
        reference = *ref;
        identifier = ref->szIdentifier ? ref->szIdentifier : L"";
        HRESULT answer = answers.empty() ? S_OK : answers.front();
        if (!answers.empty())
            answers.pop_front();
        return answer;
    }
};

// A global, because the entry point is a plain function pointer and has no parameter to carry the
// fixture. Null makes the creation of the cache fail.
FakeCache* g_cache = nullptr;

HRESULT WINAPI fakeCreateAssemblyCache(IAssemblyCache** cache, DWORD reserved)
{
    EXPECT_EQ(reserved, 0u);
    *cache = g_cache;
    return g_cache ? S_OK : E_FAIL;
}

struct FakeSystem : CAssemblySystem
{
    // Laid out as GetVersion returns it: the lowest byte is the major version, the next one the
    // minor. 0x0106 in the low word therefore reads as 6.1.
    DWORD versionValue = 0x1DB10106; // 6.1
    std::wstring windowsFolder;
    std::wstring systemFolder;
    bool haveSxs = true;
    bool haveEntry = true;
    // Loads minus frees: back at 0 after a run, each load has been matched by a free. A refused
    // load does not count.
    int loaded = 0;

    DWORD version() override { return versionValue; }
    std::wstring windowsDirectory() override { return windowsFolder; }
    std::wstring systemDirectory() override { return systemFolder; }
    HMODULE loadSxs() override
    {
        if (!haveSxs)
            return nullptr;
        ++loaded;
        // Any value other than null will do as a handle, since the two functions that receive it
        // ignore it.
        return reinterpret_cast<HMODULE>(this);
    }
    CreateAssemblyCacheFunc findCreateAssemblyCache(HMODULE) override
    {
        return haveEntry ? &fakeCreateAssemblyCache : nullptr;
    }
    void freeSxs(HMODULE) override { --loaded; }
};

const char kManifest[] =
    "<assembly><assemblyIdentity type=\"win32\" name=\"Microsoft.VC90.CRT\" version=\"9.0.30729.6161\" "
    "processorArchitecture=\"x86\" publicKeyToken=\"1fc8b3b9a1e18e3b\"/></assembly>";
// The folder name that belongs to the identity in kManifest. The two must change together, or the
// tests with a leftover folder would prepare a folder the installer does not look for.
const wchar_t kStoreFolder[] = L"x86_Microsoft.VC90.CRT_1fc8b3b9a1e18e3b_9.0.30729.6161_x-ww_31a54e43";

// A value as the log's "%p" writes it.
std::wstring pointerText(unsigned long long value)
{
    // "%p" writes upper-case hex digits without a prefix, padded to the pointer's width: 0 becomes
    // sixteen zeros in a 64-bit build and eight in a 32-bit one.
    wchar_t text[32] = {};
    swprintf(text, 32, sizeof(void*) == 8 ? L"%016llX" : L"%08llX", static_cast<unsigned long long>(value));
    return text;
}

class InstallAssemblyTest : public ::testing::Test
{
protected:
    // The fake system has to be current before any installer is made, because the choice of the
    // routine depends on its version. Its Windows folders are real folders below the test folder,
    // so removing and copying are checked on disk.
    void SetUp() override
    {
        testLog().mark();
        system.windowsFolder = folder.folder(L"windows");
        system.systemFolder = folder.folder(L"windows\\system32");
        CAssemblySystem::setCurrent(&system);
        g_cache = &cache;
        runtime = folder.folder(L"install\\Microsoft.VC90.CRT");
        program = folder.write(L"install\\talvo.exe");
    }
    // Both globals point at members of the fixture, so they are cleared before those members are
    // destroyed.
    void TearDown() override
    {
        CAssemblySystem::setCurrent(nullptr);
        g_cache = nullptr;
    }
    // The policy's content is a mere placeholder, since the fake store records paths and does not
    // open files. The manifest needs a real identity because the store folder's name is worked out
    // from it.
    void writeRuntime(bool withPolicy = true)
    {
        folder.write(L"install\\Microsoft.VC90.CRT\\Microsoft.VC90.CRT.manifest", kManifest);
        if (withPolicy)
            folder.write(L"install\\Microsoft.VC90.CRT\\Microsoft.VC90.CRT.policy", "<assembly/>");
        folder.write(L"install\\Microsoft.VC90.CRT\\msvcr90.dll", "dll");
        folder.write(L"install\\Microsoft.VC90.CRT\\msvcp90.dll", "dll");
    }
    std::wstring manifest() const { return runtime + L"\\Microsoft.VC90.CRT.manifest"; }
    std::wstring policy() const { return runtime + L"\\Microsoft.VC90.CRT.policy"; }

    TestFolder folder{L"assembly"};
    FakeSystem system;
    FakeCache cache;
    std::wstring runtime;
    std::wstring program;
};

TEST_F(InstallAssemblyTest, RoutineFollowsTheWindowsVersion)
{
    // The border lies between 5.0 and 5.1: up to 5.0 the DLLs are copied, from 5.1 on the store is
    // used. The row 4.90 shows that a high minor version does not lift a lower major one over it.
    struct Case
    {
        int major, minor;
        CInstallAssembly::InstallRoutine routine;
    } cases[] = {
        {4, 0, &CInstallAssembly::_copyToSystemFolder}, {4, 90, &CInstallAssembly::_copyToSystemFolder},
        {5, 0, &CInstallAssembly::_copyToSystemFolder}, {5, 1, &CInstallAssembly::_installSideBySide},
        {5, 2, &CInstallAssembly::_installSideBySide},  {6, 0, &CInstallAssembly::_installSideBySide},
        {6, 1, &CInstallAssembly::_installSideBySide},  {10, 0, &CInstallAssembly::_installSideBySide},
    };
    for (const Case& c : cases)
    {
        // Puts the row's numbers into the low word: 5.1 gives 0x0105, and 4.90 gives 0x5A04, as 90
        // is 0x5A.
        system.versionValue = 0x1DB10000u | DWORD(c.minor << 8) | DWORD(c.major);
        testLog().mark();
        CInstallAssembly installer;
        EXPECT_EQ(installer.installRoutine(), c.routine) << c.major << "." << c.minor;
        wchar_t line[128] = {};
        // The log names the chosen routine by its address, so the expected line is built from the
        // same function pointer.
        swprintf(line, 128, L"OS main version is %d, sub version is %d, install func is %ls", c.major,
                 c.minor, pointerText(reinterpret_cast<uintptr_t>(c.routine)).c_str());
        EXPECT_EQ(testLog().count(line), 1) << c.major << "." << c.minor;
    }
}

TEST_F(InstallAssemblyTest, ArgumentCheck)
{
    std::wstring aFile = folder.write(L"plain.txt");
    std::wstring missing = folder / L"missing";
    struct Case
    {
        // Both paths must exist and be of the right kind: a folder for the runtime, a file for the
        // program. The last two rows exist to tell a check of the kind from one of mere existence.
        const char* what;
        std::wstring runtime, program;
        bool ok;
    } cases[] = {
        {"both fine", runtime, program, true},
        {"no runtime folder", missing, program, false},
        {"no program", runtime, missing, false},
        {"the runtime is a file", aFile, program, false},
        {"the program is a folder", runtime, runtime, false},
    };
    for (const Case& c : cases)
    {
        CInstallAssembly installer;
        EXPECT_EQ(installer.checkArguments(c.runtime, c.program), c.ok) << c.what;
    }

    CInstallAssembly installer;
    // The "." in the path must vanish and a closing '\' must appear, so later code can append file
    // names directly and compare paths as text.
    ASSERT_TRUE(installer.checkArguments(folder.path() + L"\\install\\.\\Microsoft.VC90.CRT", program));
    EXPECT_EQ(installer.runtimeFolder(), runtime + L"\\");
    EXPECT_EQ(installer.program(), program);

    testLog().mark();
    EXPECT_EQ(installAsm(missing, program), -1);
    EXPECT_EQ(testLog().count(L"crt dir:" + missing + L"; exe_file:" + program), 1);
    wchar_t attributes[64] = {};
    // A missing path has the attributes INVALID_FILE_ATTRIBUTES, all bits set, which "%d" prints
    // as -1.
    swprintf(attributes, 64, L"crt attri is -1, exe attri is %d", int(GetFileAttributesW(program.c_str())));
    EXPECT_EQ(testLog().count(attributes), 1);
    EXPECT_EQ(testLog().count(L"[installAsm] check fail"), 1);
    EXPECT_TRUE(cache.installed.empty());
}

TEST_F(InstallAssemblyTest, OneJobOfManifestAndPolicyWithAFilePathReference)
{
    writeRuntime();
    EXPECT_EQ(installAsm(runtime, program), 0);
    // The order counts too: the manifest goes to the store before its policy.
    ASSERT_EQ(cache.installed, (std::vector<std::wstring>{manifest(), policy()}));
    EXPECT_EQ(cache.reference.cbSize, sizeof(FUSION_INSTALL_REFERENCE));
    if (sizeof(void*) == 4)
    {
        // In a 32-bit build the size is two DWORDs, a GUID and two pointers: 4 + 4 + 16 + 4 + 4 =
        // 32. With 8-byte pointers it is 40, hence the condition.
        EXPECT_EQ(cache.reference.cbSize, 32u);
    }
    EXPECT_EQ(cache.reference.dwFlags, 0u);
    EXPECT_TRUE(IsEqualGUID(cache.reference.guidScheme, kFusionRefcountFilePathGuid));
    EXPECT_EQ(cache.identifier, program);
    EXPECT_EQ(cache.reference.szNonCannonicalData, nullptr);
    EXPECT_EQ(cache.references, 0) << "the cache is released once";
    EXPECT_EQ(system.loaded, 0) << "sxs.dll is freed";

    std::vector<std::wstring> expected = {
        L"[installAsm] parOK",
        L"CInstallAssembly::Install, count=1",
        L"CInstallAssembly::Install, begin inst: " + manifest() + L" " + policy() + L" " + program,
        L"pChe->InstallAssembly(0, manifest, &refot)",
        L"pChe->InstallAssembly(0, policy, &refot)",
        L"hr1(manifest)=" + pointerText(0) + L" hr2(policy)=" + pointerText(0) + L" (" + manifest() + L"," +
            policy() + L"," + program + L")",
        L"CInstallAssembly::Install, bx=1, bo=1",
        L"CInstallAssembly::Install, end: bx=1, bo=1",
    };
    auto lines = testLog().lines();
    auto at = lines.begin();
    // Each search starts where the last one matched, so the lines must come in this order, though
    // others may stand between them. After one missing line the position stays at the end, and all
    // later lines are reported as well.
    for (const std::wstring& line : expected)
    {
        at = std::find(at, lines.end(), line);
        EXPECT_NE(at, lines.end()) << "missing or out of order: " << std::string(line.begin(), line.end());
    }
}

TEST_F(InstallAssemblyTest, NoJobWithoutAPolicy)
{
    // Manifest and DLLs alone make no pair, so no job is formed, the store is never asked and the
    // exit number is 1.
    writeRuntime(false);
    EXPECT_EQ(installAsm(runtime, program), 1);
    EXPECT_TRUE(cache.installed.empty());
    EXPECT_EQ(testLog().count(L"CInstallAssembly::Install, count=0"), 1);
    EXPECT_EQ(testLog().count(L"CInstallAssembly::Install, end: bx=1, bo=0"), 1);
}

// The store's answers in turn, the leftover store folder before the run, and what must follow.
TEST_F(InstallAssemblyTest, ResultSequencesOfTheStore)
{
    // A store folder left behind without files can make the store claim that the assembly exists.
    // The three states separate the case that can be repaired, the empty folder, from the two that
    // cannot.
    enum Leftover
    {
        NoFolder,
        EmptyFolder,
        FullFolder
    };
    const HRESULT exists = kAssemblyAlreadyExists;
    struct Case
    {
        const char* what;
        // One answer for each expected call: in the retry row that wins, the manifest takes
        // "exists" and then S_OK, and the policy takes the last S_OK.
        std::deque<HRESULT> answers;
        Leftover leftover;
        bool installed;
        int manifestCalls;
        int policyCalls;
    } cases[] = {
        {"both installed", {S_OK, S_OK}, NoFolder, true, 1, 1},
        {"the policy exists already", {S_OK, exists}, NoFolder, true, 1, 1},
        {"the policy fails", {S_OK, E_FAIL}, NoFolder, false, 1, 1},
        {"the manifest fails: no policy", {E_ACCESSDENIED}, NoFolder, false, 1, 0},
        {"exists, no leftover folder", {exists}, NoFolder, false, 1, 0},
        {"exists, an empty leftover is removed and the retry wins",
         {exists, S_OK, S_OK},
         EmptyFolder,
         true,
         2,
         1},
        {"exists, an empty leftover is removed but the retry fails",
         {exists, E_FAIL},
         EmptyFolder,
         false,
         2,
         0},
        {"exists, a full store folder stays", {exists}, FullFolder, false, 1, 0},
    };
    writeRuntime();
    std::wstring store = system.windowsFolder + L"\\WinSxs\\" + kStoreFolder;
    for (const Case& c : cases)
    {
        // Every row starts without a store, so a folder left by the row before cannot decide this
        // one.
        TestFolder::removeTree(system.windowsFolder + L"\\WinSxs");
        if (c.leftover != NoFolder)
            TestFolder::makeFolders(store);
        if (c.leftover == FullFolder)
            folder.write(L"windows\\WinSxs\\" + std::wstring(kStoreFolder) + L"\\msvcr90.dll");
        cache.installed.clear();
        cache.answers = c.answers;
        testLog().mark();

        // Calls the routine directly, past the argument check and the search for jobs, so its
        // result depends on the store's answers and the leftover folder alone.
        EXPECT_EQ(CInstallAssembly::_installSideBySide(manifest(), policy(), program), c.installed) << c.what;
        EXPECT_EQ(std::count(cache.installed.begin(), cache.installed.end(), manifest()), c.manifestCalls)
            << c.what;
        EXPECT_EQ(std::count(cache.installed.begin(), cache.installed.end(), policy()), c.policyCalls)
            << c.what;
        // Only a full folder may still be there: an empty one has been removed by the installer,
        // and in the remaining rows none was made.
        EXPECT_EQ(TestFolder::exists(store), c.leftover == FullFolder) << c.what;
        // The lines about trying again and removing the folder follow from the first "exists"
        // answer, even where no second call comes. The reinstalling line below appears only when
        // the manifest really is handed over twice.
        bool retried = c.answers.front() == exists;
        EXPECT_EQ(testLog().count(L"try inst manifest " + manifest() + L" again."), retried ? 1 : 0)
            << c.what;
        EXPECT_EQ(testLog().count(L"try remove " + store), retried ? 1 : 0) << c.what;
        EXPECT_EQ(testLog().count(L"reinstalling the mainifest..."), c.manifestCalls == 2 ? 1 : 0) << c.what;
        // The policy is tried once the manifest is in, so no policy call means that the manifest
        // failed for good. A failing policy does not write the "InstallAssembly fail" line.
        bool manifestFailed = c.policyCalls == 0;
        EXPECT_EQ(testLog().countStartingWith(L"InstallAssembly fail, the last error is "),
                  manifestFailed ? 1 : 0)
            << c.what;
    }
    // The failed manifest's line carries the failure and E_FAIL for the policy it never tried.
    cache.answers = {E_ACCESSDENIED};
    testLog().mark();
    CInstallAssembly::_installSideBySide(manifest(), policy(), program);
    // ULONG keeps the value from being sign-extended: E_ACCESSDENIED has to print as
    // 0000000080070005 in a 64-bit build, not with eight leading F digits.
    EXPECT_EQ(testLog().count(L"hr1(manifest)=" + pointerText(ULONG(E_ACCESSDENIED)) + L" hr2(policy)=" +
                              pointerText(ULONG(E_FAIL)) + L" (" + manifest() + L"," + policy() + L"," +
                              program + L")"),
              1);
}

TEST_F(InstallAssemblyTest, MissingStoreLibraryEntryOrCache)
{
    // The three things the routine needs are taken away one at a time, in the order it asks for
    // them: the library, its entry point, then the cache. Each must give its own log line.
    writeRuntime();
    system.haveSxs = false;
    EXPECT_FALSE(CInstallAssembly::_installSideBySide(manifest(), policy(), program));
    EXPECT_EQ(testLog().count(L"LoadLibrary fail (sxs.dll)"), 1);

    system.haveSxs = true;
    system.haveEntry = false;
    EXPECT_FALSE(CInstallAssembly::_installSideBySide(manifest(), policy(), program));
    EXPECT_EQ(testLog().count(L"GetProcess [CreateAssemblyCache] fail (sxs.dll), the return-value is NULL"),
              1);

    system.haveEntry = true;
    g_cache = nullptr;
    EXPECT_FALSE(CInstallAssembly::_installSideBySide(manifest(), policy(), program));
    EXPECT_EQ(testLog().count(L"CreateAssemblyCache fail (sxs.dll), the return-value is " +
                              pointerText(ULONG(E_FAIL))),
              1);
    // In the second and third run the library had been loaded before the failure, so this proves
    // that the failing roads free it as well.
    EXPECT_EQ(system.loaded, 0);
    EXPECT_TRUE(cache.installed.empty());
}

TEST_F(InstallAssemblyTest, OldWindowsCopiesTheDllsIntoTheSystemFolder)
{
    writeRuntime();
    // The low word 0x0005 reads as major 5, minor 0, the last version on the copying side.
    system.versionValue = 0x08930005; // 5.0
    EXPECT_EQ(installAsm(runtime, program), 0);
    EXPECT_TRUE(TestFolder::exists(system.systemFolder + L"\\msvcr90.dll"));
    EXPECT_TRUE(TestFolder::exists(system.systemFolder + L"\\msvcp90.dll"));
    // The DLLs alone are copied; the manifest stays behind in the runtime folder.
    EXPECT_FALSE(TestFolder::exists(system.systemFolder + L"\\Microsoft.VC90.CRT.manifest"));
    EXPECT_TRUE(cache.installed.empty());

    TestFolder empty(L"nodlls");
    // A folder without DLLs counts as success. The manifest named here does not exist: its path
    // merely tells which folder to search.
    EXPECT_TRUE(CInstallAssembly::_copyToSystemFolder(empty / L"x.manifest", L"", L""));
}

TEST_F(InstallAssemblyTest, ThreadBodyInstallsTheInstallFoldersRuntime)
{
    writeRuntime();
    // The string must come from new, as the thread body deletes it.
    unsigned result = installCrt(new std::wstring(folder.path() + L"\\install\\"));
    EXPECT_EQ(result, 0u);
    EXPECT_EQ(cache.installed.size(), 2u);
    EXPECT_EQ(testLog().count(L"----------------begin install crt----------------------"), 1);
    EXPECT_EQ(testLog().count(L"TalvoSetupCore::_installCrt, installAsm return-value is 0."), 1);
    EXPECT_EQ(testLog().count(L"----------------end install crt----------------------"), 1);

    testLog().mark();
    EXPECT_EQ(installCrt(nullptr), 0u);
    // A null argument returns ahead of the first log line, so the log stays empty.
    EXPECT_TRUE(testLog().lines().empty());
}

} // namespace
