#include "assemblystorename.h"

#include "cmanifestscanner.h"

#include <windows.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

uint32_t assemblyTextHash(const std::wstring& text)
{
    uint32_t hash = 0;
    for (wchar_t c : text)
    {
        uint32_t unit = uint16_t(c);
        if (unit >= L'a' && unit <= L'z')
            unit -= L'a' - L'A';
        hash = hash * 65599u + unit;
    }
    return hash;
}

std::wstring assemblyStoreFolderNameOfText(const std::wstring& text)
{
    CManifestScanner scanner(text);
    int documentDepth = -1;
    bool haveIdentity = false;
    std::vector<std::pair<std::wstring, std::wstring>> identity;
    for (;;)
    {
        CManifestScanner::Node node = scanner.next();
        if (node.kind == CManifestScanner::End || node.kind == CManifestScanner::Error)
            return std::wstring();
        if (documentDepth < 0)
        {
            if (node.kind == CManifestScanner::ElementStart)
                documentDepth = node.depth;
            continue;
        }
        if (node.kind == CManifestScanner::ElementStart && node.depth == documentDepth + 1 &&
            node.name == L"assemblyIdentity" && !haveIdentity)
        {
            identity = node.attributes;
            haveIdentity = true;
        }
        else if (node.kind == CManifestScanner::ElementEnd && node.depth == documentDepth)
        {
            break;
        }
    }

    // Ordinal order of the names; of repeated names the last one counts; "*" values take no part.
    std::map<std::wstring, std::wstring> attributes;
    for (const auto& [name, value] : identity)
    {
        if (value != L"*")
            attributes[name] = value;
    }
    if (!attributes.count(L"name") || attributes.size() < 2)
        return std::wstring();

    uint32_t hash = 0;
    for (const auto& [name, value] : attributes)
        hash = hash * 65599u + (assemblyTextHash(name) * 65599u + assemblyTextHash(value));

    auto part = [&](const wchar_t* key, const wchar_t* missing)
    {
        auto found = attributes.find(key);
        return found == attributes.end() ? std::wstring(missing) : found->second;
    };
    wchar_t hashText[16] = {};
    swprintf(hashText, 16, L"%08lx", static_cast<unsigned long>(hash));
    return part(L"processorArchitecture", L"none") + L"_" + part(L"name", L"none") + L"_" +
           part(L"publicKeyToken", L"none") + L"_" + part(L"version", L"none") + L"_" +
           part(L"language", L"x-ww") + L"_" + hashText;
}

std::wstring assemblyStoreFolderName(const std::wstring& manifestPath)
{
    HANDLE file = CreateFileW(manifestPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::wstring();
    std::string bytes;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof(buffer), &got, nullptr) && got > 0)
        bytes.append(buffer, got);
    CloseHandle(file);

    size_t skip = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    if (bytes.size() <= skip)
        return std::wstring();
    int length = MultiByteToWideChar(CP_UTF8, 0, bytes.data() + skip, int(bytes.size() - skip), nullptr, 0);
    if (length <= 0)
        return std::wstring();
    std::wstring text(size_t(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, bytes.data() + skip, int(bytes.size() - skip), text.data(), length);
    return assemblyStoreFolderNameOfText(text);
}
