// The stand-in's tests write their pages to the temporary folder and load them through file:// URLs.
#pragma once

#include <windows.h>

#include <fstream>
#include <string>

inline std::string fileUrl(const std::string& name, const std::string& text)
{
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    std::string path = std::string(dir) + name;
    std::ofstream(path, std::ios::binary) << text;
    std::string url = "file:///" + path;
    for (char& c : url)
        if (c == '\\')
            c = '/';
    return url;
}
