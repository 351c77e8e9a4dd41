// Test helper: a fresh folder under the temporary folder, removed with everything in it at the end (links are
// removed as links, their targets never entered): the shared scratch folder of testing/support.
#pragma once

#include "talvotest/files.h"
#include "talvotest/scratch.h"

#include <string>

class TestFolder : public talvotest::ScratchFolder
{
public:
    using talvotest::ScratchFolder::ScratchFolder;

    static std::wstring writeAt(const std::wstring& path, const std::string& bytes)
    {
        makeFolders(path.substr(0, path.find_last_of(L'\\')));
        talvotest::writeBytes(path, bytes);
        return path;
    }
    static bool exists(const std::wstring& path) { return talvotest::exists(path); }
    static void makeFolders(const std::wstring& path) { talvotest::makeFolders(path); }
    static void removeTree(const std::wstring& path) { talvotest::removeTree(path); }
};
