// A fresh folder of the test's own under the temporary folder, removed with its contents at the end (the
// shared scratch folder of testing/support, named with a closing '\').
#pragma once

#include "talvotest/files.h"
#include "talvotest/scratch.h"

#include <string>

using talvotest::exists;
using talvotest::readBytes;
using talvotest::writeBytes;

class TestFolder
{
public:
    explicit TestFolder(const std::wstring& name) : m_scratch(name), m_path(m_scratch.path() + L"\\") {}
    // The folder, with a closing '\'.
    const std::wstring& path() const { return m_path; }
    // Removes a folder (with or without its closing '\') and what it holds, never following a link.
    static void remove(std::wstring folder)
    {
        while (folder.size() > 3 && folder.back() == L'\\')
            folder.pop_back();
        talvotest::removeTree(folder);
    }

private:
    talvotest::ScratchFolder m_scratch;
    std::wstring m_path;
};
