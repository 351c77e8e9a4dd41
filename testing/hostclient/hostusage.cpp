/*
 * Gathers the host's figures from two places: the handle count from the system, and memory,
 * threads and descriptors from the Linux process folder under Z:\proc. readHostUsage fills in the
 * handle count first, so it is there even when the search fails. The search goes through the
 * numbered folders until one has the host's token on its command line and a usable status file.
 */
#include "hostusage.h"

#include "hostprocess.h"
#include "talvosdkwire.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// The extended handle list (information class 64): one entry per handle of every process, owner ids in full.
const ULONG kSystemExtendedHandleInformation = 64;
const LONG kInfoLengthMismatch = (LONG)0xC0000004;

// Laid over the bytes the system returns, so the order and width of the fields must stay as they
// are, including those not read here; they set the distance between entries.
struct HandleEntry
{
    PVOID object;
    ULONG_PTR ownerPid;
    ULONG_PTR handle;
    ULONG access;
    USHORT backTrace;
    USHORT type;
    ULONG attributes;
    ULONG reserved;
};

// The array is declared with one entry but stands for as many as count says.
struct HandleList
{
    ULONG_PTR count;
    ULONG_PTR reserved;
    HandleEntry entries[1];
};

using QuerySystemInformation = LONG(NTAPI*)(ULONG, PVOID, ULONG, PULONG);

// Returns -1 when the query is missing or fails, so 0 means the list was read and held no entry of
// this process.
long handleTableCount(DWORD pid)
{
    auto query = reinterpret_cast<QuerySystemInformation>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
    if (!query)
        return -1;
    // Starts at 256 KB and at least doubles: if 900000 bytes are needed, the next size is 904096,
    // as that exceeds 524288. Growth stops once the buffer has reached 64 MB.
    std::vector<char> buffer(1 << 18);
    LONG status;
    for (;;)
    {
        ULONG needed = 0;
        status = query(kSystemExtendedHandleInformation, buffer.data(), (ULONG)buffer.size(), &needed);
        if (status != kInfoLengthMismatch || buffer.size() >= (64u << 20))
            break;
        // Handles come and go between calls: ask again with room to spare.
        buffer.resize(std::max<size_t>(buffer.size() * 2, needed + 4096));
    }
    if (status < 0)
        return -1;
    const HandleList* list = reinterpret_cast<const HandleList*>(buffer.data());
    // Bounds the loop by what the buffer can hold, whatever count says.
    const size_t room = (buffer.size() - offsetof(HandleList, entries)) / sizeof(HandleEntry);
    long count = 0;
    for (size_t i = 0; i < list->count && i < room; ++i)
        if (list->entries[i].ownerPid == pid)
            ++count;
    return count;
}

bool readAll(const std::wstring& path, std::string& out)
{
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    char buf[4096];
    DWORD got = 0;
    out.clear();
    // Reads until nothing more comes instead of asking for the size, as files under /proc report a
    // size of 0.
    while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got > 0)
        out.append(buf, got);
    CloseHandle(h);
    return true;
}

// The entries of a folder, "." and ".." left out; -1 when it cannot be listed.
long countEntries(const std::wstring& folder)
{
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return -1;
    long n = 0;
    do
        if (wcscmp(found.cFileName, L".") && wcscmp(found.cFileName, L".."))
            ++n;
    while (FindNextFileW(find, &found));
    FindClose(find);
    return n;
}
} // namespace

long processHandleCount(DWORD pid)
{
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    DWORD count = 0;
    if (process)
    {
        GetProcessHandleCount(process, &count);
        CloseHandle(process);
    }
    // A count of 0 stands for "could not be read", whether the process did not open or the call
    // gave nothing, and leads to the handle table.
    return count ? (long)count : handleTableCount(pid);
}

bool readHostUsage(const HostProcess& host, HostUsage& usage)
{
    usage.handles = processHandleCount(host.pid());
    static const char hex[] = "0123456789abcdef";
    std::string token;
    // Spells the token as HostProcess::start does, high half first in lower case, so that it can
    // be found in the command line.
    for (unsigned i = 0; i < TalvoSdkWire::kTokenBytes; ++i)
    {
        token += hex[host.token()[i] >> 4];
        token += hex[host.token()[i] & 15];
    }
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW(L"Z:\\proc\\*", &found);
    if (find == INVALID_HANDLE_VALUE)
        return false;
    bool ok = false;
    do
    {
        const std::wstring name = found.cFileName;
        // Only folders named by digits alone belong to processes. Here continue goes to the loop's
        // condition and so on to the next entry.
        if (name.empty() || name.find_first_not_of(L"0123456789") != std::wstring::npos)
            continue;
        const std::wstring folder = L"Z:\\proc\\" + name;
        std::string text;
        if (!readAll(folder + L"\\cmdline", text))
            continue;
        for (char& c : text)
            c = (char)tolower((unsigned char)c);
        // After the token is found, the same string is refilled with the status file, which the
        // lines below search.
        if (text.find(token) == std::string::npos || !readAll(folder + L"\\status", text))
            continue;
        // A process without a VmRSS line, such as one that has ended but is not yet reaped, is
        // passed over.
        size_t rss = text.find("VmRSS:"), th = text.find("Threads:");
        if (rss == std::string::npos || th == std::string::npos)
            continue;
        // The offset 6 skips the label, and strtod skips the blanks after it. The figure is in kB,
        // so 204800 gives 200 MB.
        usage.residentMb = std::strtod(text.c_str() + rss + 6, nullptr) / 1024.0;
        usage.threads = std::strtol(text.c_str() + th + 8, nullptr, 10);
        // Each entry of the fd folder is one open descriptor.
        usage.unixFds = countEntries(folder + L"\\fd");
        ok = true;
        break;
    } while (FindNextFileW(find, &found));
    FindClose(find);
    return ok;
}
