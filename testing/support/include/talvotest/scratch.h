// Scratch folders: a fresh folder of one test, removed with its contents at the end. Clean-up never follows
// links: a symbolic link or junction inside is removed as a link, its target left as it is.
#pragma once

#include <string>

namespace talvotest
{

// Removes a file or a folder tree. Links (reparse points) are removed themselves, never entered.
void removeTree(const std::wstring& path);
// Creates the folder and every missing folder above it; whether it exists afterwards.
bool makeFolders(const std::wstring& path);
// Makes `link` a folder link to `target`: a junction where the file system takes one, else a symbolic link;
// under Wine, which can do neither, a host symbolic link (Wine shows it as a folder with the reparse-point
// attribute). Whether `link` then shows as a folder link.
bool makeFolderLink(const std::wstring& link, const std::wstring& target);
// Makes `link` a symbolic link to the file `target` where the system makes one; under Wine, which cannot, a host
// symbolic link (Wine shows it as the file it points to). Whether `link` then exists.
bool makeFileLink(const std::wstring& link, const std::wstring& target);
// Makes `link` a new folder that is a junction to `target`; false (and no folder left) where the file system
// cannot make one (Wine 8 cannot).
bool makeJunction(const std::wstring& link, const std::wstring& target);

// The host's own name of a path under Wine (its Unix path); empty outside Wine or when Wine cannot name it.
std::string hostPath(const std::wstring& path);
// Starts a host program under Wine with a command line split by the Windows rules. Its handle does not follow
// the program, so the caller waits on the outcome; false when it could not be started.
bool startHostProgram(const char* program, std::string commandLine);

class ScratchFolder
{
public:
    // A new, empty folder under %TEMP% named after `tag` and unique to this process and object.
    explicit ScratchFolder(const std::wstring& tag);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // The folder, without a closing '\'.
    const std::wstring& path() const { return m_path; }
    // The path of `relative` inside the folder.
    std::wstring operator/(const std::wstring& relative) const { return m_path + L"\\" + relative; }
    // Creates the file (and its missing folders) with these bytes; its path.
    std::wstring write(const std::wstring& relative, const std::string& bytes = "x") const;
    // Creates the folder (and its missing parents); its path.
    std::wstring folder(const std::wstring& relative) const;
    // Removes everything inside, keeping the folder.
    void clear() const;

private:
    std::wstring m_path;
};

} // namespace talvotest
