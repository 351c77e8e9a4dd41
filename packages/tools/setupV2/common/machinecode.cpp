#include "machinecode.h"

#include <windows.h>
#include <iphlpapi.h>
#include <nb30.h>

#include <cstdio>
#include <vector>

namespace
{
typedef UCHAR(APIENTRY* NetbiosFunction)(PNCB);
typedef DWORD(WINAPI* GetAdaptersInfoFunction)(PIP_ADAPTER_INFO, PULONG);

// A NetBIOS call through a freshly loaded NETAPI32; 255 when the library or the entry is missing.
UCHAR callNetbios(NCB* ncb)
{
    HMODULE library = LoadLibraryW(L"NETAPI32.DLL");
    if (!library)
        return 255;
    UCHAR result = 255;
    NetbiosFunction netbios =
        reinterpret_cast<NetbiosFunction>(reinterpret_cast<void*>(GetProcAddress(library, "Netbios")));
    if (netbios)
        result = netbios(ncb);
    FreeLibrary(library);
    return result;
}

// The adapter list through a freshly loaded IPHLPAPI; 50 (not supported) when it is missing.
DWORD callGetAdaptersInfo(IP_ADAPTER_INFO* info, ULONG* size)
{
    HMODULE library = LoadLibraryW(L"IPHLPAPI.DLL");
    if (!library)
        return 50;
    DWORD result = 50;
    GetAdaptersInfoFunction get = reinterpret_cast<GetAdaptersInfoFunction>(
        reinterpret_cast<void*>(GetProcAddress(library, "GetAdaptersInfo")));
    if (get)
        result = get(info, size);
    FreeLibrary(library);
    return result;
}

std::string fromAdapterList()
{
    constexpr ULONG kBufferBytes = 20736;
    std::vector<unsigned char> buffer(kBufferBytes, 0);
    ULONG size = kBufferBytes;
    IP_ADAPTER_INFO* info = reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data());
    if (callGetAdaptersInfo(info, &size) != ERROR_SUCCESS)
        return std::string();
    char text[8];
    snprintf(text, sizeof text, "%02d", (int)(info->Index % 100));
    std::string code = text;
    UINT length =
        info->AddressLength < MAX_ADAPTER_ADDRESS_LENGTH ? info->AddressLength : MAX_ADAPTER_ADDRESS_LENGTH;
    for (UINT i = 0; i < length; ++i)
    {
        snprintf(text, sizeof text, "%02X", info->Address[i]);
        code += text;
    }
    return code;
}
} // namespace

std::string getMacAddress()
{
    LANA_ENUM lanas;
    ZeroMemory(&lanas, sizeof lanas);
    NCB ncb;
    ZeroMemory(&ncb, sizeof ncb);
    ncb.ncb_command = NCBENUM;
    ncb.ncb_buffer = reinterpret_cast<PUCHAR>(&lanas);
    ncb.ncb_length = sizeof lanas;
    if (callNetbios(&ncb) != NRC_GOODRET)
        return fromAdapterList();

    for (UCHAR i = 0; i < lanas.length && i < MAX_LANA + 1; ++i)
    {
        UCHAR lana = lanas.lana[i];
        ZeroMemory(&ncb, sizeof ncb);
        ncb.ncb_command = NCBRESET;
        ncb.ncb_lana_num = lana;
        callNetbios(&ncb);

        // ADAPTER_STATUS followed by room for 30 names: 600 bytes.
        unsigned char status[600];
        ZeroMemory(status, sizeof status);
        ZeroMemory(&ncb, sizeof ncb);
        ncb.ncb_command = NCBASTAT;
        ncb.ncb_lana_num = lana;
        memcpy(ncb.ncb_callname, "*               ", NCBNAMSZ);
        ncb.ncb_buffer = status;
        ncb.ncb_length = sizeof status;
        if (callNetbios(&ncb) == NRC_GOODRET)
        {
            const ADAPTER_STATUS* adapter = reinterpret_cast<const ADAPTER_STATUS*>(status);
            char text[32];
            snprintf(text, sizeof text, "%02d%02X%02X%02X%02X%02X%02X", lana % 100,
                     adapter->adapter_address[0], adapter->adapter_address[1], adapter->adapter_address[2],
                     adapter->adapter_address[3], adapter->adapter_address[4], adapter->adapter_address[5]);
            return text;
        }
    }
    return std::string();
}
