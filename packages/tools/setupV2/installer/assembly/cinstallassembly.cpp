#include "cinstallassembly.h"

#include "assemblystorename.h"
#include "cassemblysystem.h"
#include "setuplog.h"

#include <vector>

namespace
{

bool endsWithNoCase(const std::wstring& name, const wchar_t* suffix)
{
    size_t length = wcslen(suffix);
    return name.size() > length && _wcsicmp(name.c_str() + name.size() - length, suffix) == 0;
}

std::wstring withClosingBackslash(std::wstring path)
{
    if (path.empty() || path.back() != L'\\')
        path += L'\\';
    return path;
}

void* asPointer(HRESULT result)
{
    return reinterpret_cast<void*>(static_cast<uintptr_t>(static_cast<ULONG>(result)));
}

} // namespace

CInstallAssembly::CInstallAssembly()
{
    DWORD version = CAssemblySystem::current().version();
    int major = LOBYTE(LOWORD(version));
    int minor = HIBYTE(LOWORD(version));
    if (major < 5 || (major == 5 && minor == 0))
        m_installRoutine = &CInstallAssembly::_copyToSystemFolder;
    else
        m_installRoutine = &CInstallAssembly::_installSideBySide;
    setupLog(L"OS main version is %d, sub version is %d, install func is %p", major, minor,
             reinterpret_cast<void*>(m_installRoutine));
}

bool CInstallAssembly::checkArguments(const std::wstring& runtimeFolder, const std::wstring& program)
{
    setupLog(L"crt dir:%ls; exe_file:%ls", runtimeFolder.c_str(), program.c_str());
    DWORD folderAttributes = GetFileAttributesW(runtimeFolder.c_str());
    DWORD programAttributes = GetFileAttributesW(program.c_str());
    setupLog(L"crt attri is %d, exe attri is %d", int(folderAttributes), int(programAttributes));
    if (folderAttributes == INVALID_FILE_ATTRIBUTES || programAttributes == INVALID_FILE_ATTRIBUTES ||
        !(folderAttributes & FILE_ATTRIBUTE_DIRECTORY) || (programAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;

    wchar_t full[MAX_PATH] = {};
    GetFullPathNameW(program.c_str(), MAX_PATH, full, nullptr);
    m_program = full;
    GetFullPathNameW(runtimeFolder.c_str(), MAX_PATH, full, nullptr);
    m_runtimeFolder = withClosingBackslash(full);
    return true;
}

bool CInstallAssembly::Install()
{
    std::vector<std::wstring> manifests;
    std::vector<std::wstring> policies;
    WIN32_FIND_DATAW entry = {};
    HANDLE find = FindFirstFileW((m_runtimeFolder + L"*").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE)
    {
        do
        {
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                continue;
            if (endsWithNoCase(entry.cFileName, L".manifest"))
                manifests.push_back(m_runtimeFolder + entry.cFileName);
            else if (endsWithNoCase(entry.cFileName, L".policy"))
                policies.push_back(m_runtimeFolder + entry.cFileName);
        } while (FindNextFileW(find, &entry));
        FindClose(find);
    }

    int jobs = (!manifests.empty() && !policies.empty()) ? 1 : 0;
    setupLog(L"CInstallAssembly::Install, count=%d", jobs);
    BOOL all = TRUE;
    BOOL one = FALSE;
    if (jobs)
    {
        const std::wstring& manifest = manifests.front();
        const std::wstring& policy = policies.front();
        setupLog(L"CInstallAssembly::Install, begin inst: %ls %ls %ls", manifest.c_str(), policy.c_str(),
                 m_program.c_str());
        one = m_installRoutine ? m_installRoutine(manifest, policy, m_program) : FALSE;
        all = all && one;
        setupLog(L"CInstallAssembly::Install, bx=%d, bo=%d", all, one);
    }
    setupLog(L"CInstallAssembly::Install, end: bx=%d, bo=%d", all, one);
    return jobs > 0 && all;
}

bool CInstallAssembly::_installSideBySide(const std::wstring& manifest, const std::wstring& policy,
                                          const std::wstring& program)
{
    CAssemblySystem& system = CAssemblySystem::current();
    HMODULE sxs = system.loadSxs();
    if (!sxs)
    {
        setupLog(L"LoadLibrary fail (sxs.dll)");
        return false;
    }
    CreateAssemblyCacheFunc createCache = system.findCreateAssemblyCache(sxs);
    if (!createCache)
    {
        setupLog(L"GetProcess [CreateAssemblyCache] fail (sxs.dll), the return-value is NULL");
        system.freeSxs(sxs);
        return false;
    }
    IAssemblyCache* cache = nullptr;
    HRESULT created = createCache(&cache, 0);
    if (FAILED(created) || !cache)
    {
        setupLog(L"CreateAssemblyCache fail (sxs.dll), the return-value is %p", asPointer(created));
        system.freeSxs(sxs);
        return false;
    }

    FUSION_INSTALL_REFERENCE reference = {};
    reference.cbSize = sizeof(reference);
    reference.dwFlags = 0;
    reference.guidScheme = kFusionRefcountFilePathGuid;
    reference.szIdentifier = program.c_str();
    reference.szNonCannonicalData = nullptr;

    setupLog(L"pChe->InstallAssembly(0, manifest, &refot)");
    HRESULT manifestResult = cache->InstallAssembly(0, manifest.c_str(), &reference);
    if (manifestResult == kAssemblyAlreadyExists)
    {
        // An empty folder left behind in the store makes the cache refuse the assembly: remove it and retry.
        setupLog(L"try inst manifest %ls again.", manifest.c_str());
        std::wstring folderName = assemblyStoreFolderName(manifest);
        if (!folderName.empty())
        {
            std::wstring storeFolder =
                withClosingBackslash(system.windowsDirectory()) + L"WinSxs\\" + folderName;
            setupLog(L"try remove %ls", storeFolder.c_str());
            if (RemoveDirectoryW(storeFolder.c_str()))
            {
                setupLog(L"reinstalling the mainifest...");
                manifestResult = cache->InstallAssembly(0, manifest.c_str(), &reference);
            }
        }
    }

    setupLog(L"pChe->InstallAssembly(0, policy, &refot)");
    HRESULT policyResult = E_FAIL;
    if (FAILED(manifestResult))
        setupLog(L"InstallAssembly fail, the last error is %d", int(GetLastError()));
    else
        policyResult = cache->InstallAssembly(0, policy.c_str(), &reference);
    setupLog(L"hr1(manifest)=%p hr2(policy)=%p (%ls,%ls,%ls)", asPointer(manifestResult),
             asPointer(policyResult), manifest.c_str(), policy.c_str(), program.c_str());
    cache->Release();
    system.freeSxs(sxs);
    return SUCCEEDED(manifestResult) && (SUCCEEDED(policyResult) || policyResult == kAssemblyAlreadyExists);
}

bool CInstallAssembly::_copyToSystemFolder(const std::wstring& manifest, const std::wstring&,
                                           const std::wstring&)
{
    std::wstring systemFolder = withClosingBackslash(CAssemblySystem::current().systemDirectory());
    size_t slash = manifest.find_last_of(L"/\\");
    std::wstring sourceFolder = slash == std::wstring::npos ? std::wstring() : manifest.substr(0, slash + 1);

    std::vector<std::wstring> copied;
    WIN32_FIND_DATAW entry = {};
    HANDLE find = FindFirstFileW((sourceFolder + L"*.dll").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE)
    {
        do
        {
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                continue;
            CopyFileW((sourceFolder + entry.cFileName).c_str(), (systemFolder + entry.cFileName).c_str(),
                      FALSE);
            copied.push_back(entry.cFileName);
        } while (FindNextFileW(find, &entry));
        FindClose(find);
    }
    for (const std::wstring& name : copied)
    {
        DWORD attributes = GetFileAttributesW((systemFolder + name).c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
            return false;
    }
    return true;
}
