// The stand-in's tests write their pages to a folder of their own process under the temporary folder and load
// them through file:// URLs: two copies of a test running at once (a flake hunt's) must not load each other's
// half-written pages.
#pragma once

#include <windows.h>

#include <fstream>
#include <string>
#include <vector>

// The pages written, removed with their folder when the test program ends.
struct PageFiles
{
    std::string folder;
    std::vector<std::string> paths;
    ~PageFiles()
    {
        for (const std::string& path : paths)
            DeleteFileA(path.c_str());
        if (!folder.empty())
            RemoveDirectoryA(folder.c_str());
    }
};
inline PageFiles pageFiles;

inline std::string fileUrl(const std::string& name, const std::string& text)
{
    if (pageFiles.folder.empty())
    {
        char dir[MAX_PATH];
        GetTempPathA(MAX_PATH, dir);
        pageFiles.folder = std::string(dir) + "cefstandin-" + std::to_string(GetCurrentProcessId());
        CreateDirectoryA(pageFiles.folder.c_str(), nullptr);
    }
    std::string path = pageFiles.folder + "\\" + name;
    std::ofstream(path, std::ios::binary) << text;
    pageFiles.paths.push_back(path);
    std::string url = "file:///" + path;
    for (char& c : url)
        if (c == '\\')
            c = '/';
    return url;
}
