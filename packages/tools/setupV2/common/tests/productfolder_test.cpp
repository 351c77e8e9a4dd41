// The one rule both setup programs judge a folder by: which folders hold the client's install, and which hold
// someone else's files under the client's names.
#include "productfolder.h"

#include "installrecord.h"
#include "testsupport.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace
{

const std::vector<std::wstring> kPayload = {L"Launcher.xml", L"Talvo.exe", L"talvohost.exe", L"Uninstall.exe",
                                            L"8.51.0.1/readme.txt", L"8.51.0.1\\image\\starhollow.ico"};
const char kRecord[] = "TalvoInstallRecord 1\r\nCreatedFolder=0\r\nFile=Talvo.exe\r\nEnd\r\n";

// A folder under `root` with these files (a name ending in '\' is a folder); its path without a closing '\'.
std::wstring makeFolder(const std::wstring& root, const std::wstring& name, const std::vector<std::wstring>& entries)
{
    const std::wstring folder = root + L"\\" + name;
    talvotest::makeFolders(folder);
    for (const std::wstring& entry : entries)
    {
        const std::wstring path = folder + L"\\" + entry;
        talvotest::makeFolders(path.substr(0, path.find_last_of(L'\\')));
        if (entry.back() != L'\\')
        {
            EXPECT_TRUE(writeBytes(path, entry == InstallRecord::kFileName ? "" : "someone's"));
        }
    }
    return folder;
}

TEST(ProductFolder, OneRuleForWhichFolderIsTheClients)
{
    const std::wstring root = scratchFolder(L"productfolder");
    // What the install leaves of the payload (not all of it: a damaged install may have lost some).
    // Names are compared as the file system does, ignoring case.
    const std::vector<std::wstring> installed = {L"Launcher.xml", L"Talvo.exe", L"TalvoHost.exe", L"Uninstall.exe",
                                                 L"8.51.0.1\\readme.txt", L"8.51.0.1\\image\\"};
    auto with = [&](std::vector<std::wstring> more) {
        std::vector<std::wstring> entries = installed;
        entries.insert(entries.end(), more.begin(), more.end());
        return entries;
    };
    const std::wstring recorded = makeFolder(root, L"recorded", with({L"mine.txt"}));
    writeBytes(InstallRecord::pathIn(recorded), kRecord);
    const std::wstring gone = makeFolder(root, L"gone", installed);
    const std::wstring emptied = makeFolder(root, L"emptied", with({InstallRecord::kFileName}));
    const std::wstring garbled = makeFolder(root, L"garbled", installed);
    writeBytes(InstallRecord::pathIn(garbled), "TalvoInstallRecord 1\r\nFile=Talvo.ex");
    const std::wstring journal =
        makeFolder(root, L"journal", with({L"Launcher.xml.~setup0000abcd-1.old", L"8.51.0.1.~setup0000abcd-2.old\\x.bin"}));
    const std::wstring foreign = makeFolder(root, L"foreign", with({L"readme.txt"}));
    const std::wstring deep = makeFolder(root, L"deep", with({L"8.51.0.1\\data.bin"}));
    const std::wstring fileAsFolder = makeFolder(root, L"fileasfolder", {L"Talvo.exe\\", L"Launcher.xml"});
    const std::wstring folderAsFile = makeFolder(root, L"folderasfile", {L"8.51.0.1", L"Launcher.xml"});
    const std::wstring other =
        makeFolder(root, L"other", {L"Uninstall.exe", L"readme.txt", L"8.51.0.1\\data.bin"});
    const std::wstring empty = makeFolder(root, L"empty", {});
    // A folder a run of the installer noted as made by it and left holding what its journal wrote.
    const std::wstring half = makeFolder(root, L"half", {});
    ASSERT_TRUE(InstallRecord::noteMadeFolder(half));
    writeBytes(half + L"\\" + InstallRecord::kFileName + L".~setup0000abcd-1.new", "TalvoInstallRecord 1\r\n");
    // The user's own empty folder that the file system gave the index the note names (ext4 hands a freed index
    // out again at once): here the very folder the note was written for, emptied.
    const std::wstring stale = makeFolder(root, L"stale", {});
    ASSERT_TRUE(InstallRecord::noteMadeFolder(stale));

    using productfolder::Damaged;
    using productfolder::HalfMade;
    using productfolder::NotTheProduct;
    using productfolder::Recorded;
    struct Case
    {
        const char* what;
        std::wstring folder;
        productfolder::Ownership registered; // when the registration names the folder
        productfolder::Ownership unregistered;
    } cases[] = {
        {"its record, whatever else it holds", recorded, Recorded, Recorded},
        {"record gone, only the payload's names", gone, Damaged, NotTheProduct},
        {"record empty", emptied, Damaged, NotTheProduct},
        {"record garbled", garbled, Damaged, NotTheProduct},
        {"the journal's own entries", journal, Damaged, NotTheProduct},
        {"a foreign file beside the payload", foreign, NotTheProduct, NotTheProduct},
        {"a foreign file in the version folder", deep, NotTheProduct, NotTheProduct},
        {"a folder under a payload file's name", fileAsFolder, NotTheProduct, NotTheProduct},
        {"a file under a payload folder's name", folderAsFile, NotTheProduct, NotTheProduct},
        {"registration alone over another program's files", other, NotTheProduct, NotTheProduct},
        {"registered and empty: nothing in it to lose", empty, Damaged, NotTheProduct},
        {"half made by the installer", half, HalfMade, HalfMade},
        {"an empty folder with a note naming it", stale, Damaged, NotTheProduct},
        {"not a folder", root + L"\\missing", NotTheProduct, NotTheProduct},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(productfolder::judge(c.folder, kPayload, c.folder + L"\\"), c.registered) << c.what;
        EXPECT_EQ(productfolder::judge(c.folder, kPayload, root + L"\\elsewhere"), c.unregistered) << c.what;
        EXPECT_EQ(productfolder::judge(c.folder, kPayload, L""), c.unregistered) << c.what;
    }
    for (const std::wstring& noted : {half, stale})
        DeleteFileW(InstallRecord::madeNotePath(noted).c_str());
    removeTree(root);
}

} // namespace
