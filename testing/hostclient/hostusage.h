// What the host holds, read from outside while it runs, so long runs can show it stays flat.
//
// Under Wine, GetProcessHandleCount and GetGuiResources read 0 for every process, so the handle count comes from
// the system's handle table (NtQuerySystemInformation's extended handle list, which Wine fills from the
// wineserver's table of every process): the entries owned by the host are the handles it holds, the same figure
// GetProcessHandleCount gives on Windows. The Linux process that runs the host (found by the token on its command
// line) gives its resident memory, threads and open file descriptors.
#pragma once

#include <windows.h>

class HostProcess;

struct HostUsage
{
    double residentMb = 0; // of the Linux process
    long threads = 0;      // of the Linux process
    long handles = -1;     // owned by the host in the system's handle table; -1 when unreadable
    long unixFds = -1;     // open descriptors of the Linux process; -1 when there is none (on Windows)
};

// The handles process `pid` holds: GetProcessHandleCount where it reads, else the system's handle table.
long processHandleCount(DWORD pid);

// The host's figures; false when its Linux process cannot be found (the handle count is read all the same).
bool readHostUsage(const HostProcess& host, HostUsage& usage);
