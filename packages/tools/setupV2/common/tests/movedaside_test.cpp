// The uninstaller a deleting copy moved beside an install folder on another drive: its note, and its removal
// at a setup program start once that folder holds the client's install record again, which deletes only what a
// note names under the moved-aside name.
#include "movedaside.h"

#include "installrecord.h"
#include "testsupport.h"

#include "talvotest/files.h"

#include <gtest/gtest.h>

namespace
{

TEST(MovedAside, OnlyTheMovedAsideNameCounts)
{
    struct Case
    {
        const wchar_t* path;
        bool aside;
    } cases[] = {
        {L"T:\\Uninstall.exe.~uninstall0000015c.old", true},
        {L"T:\\Games\\uninstall.EXE.~UNINSTALL00ABCDEF.OLD", true},
        {L"Uninstall.exe.~uninstall0000015c.old", true},
        {L"T:\\Uninstall.exe.~uninstall0000015g.old", false}, // not hexadecimal
        {L"T:\\Uninstall.exe.~uninstall000015c.old", false},  // seven digits
        {L"T:\\Uninstall.exe.~uninstall0000015c.old.txt", false},
        {L"T:\\Uninstall.exe", false},
        {L"T:\\mine.txt", false},
        {L"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isMovedAsideName(c.path), c.aside) << talvotest::narrow(c.path);
}

// Each copy folder's note: the program it names goes, and the note with it; a note naming something else (a
// user's file), or a file of that name anywhere but beside the install folder it names, or beside a folder that
// holds no install record of the client (the note is no proof of itself), deletes nothing; a program still held
// (running) stays with its note for the next start; a note whose program is already gone goes.
TEST(MovedAside, TheNextStartDeletesWhatANoteNames)
{
    talvotest::ScratchFolder scratch(L"movedaside");
    const std::wstring drive = scratch.folder(L"drive");
    const std::wstring install = drive + L"\\Talvo";
    InstallRecord record;
    record.addFile(L"Uninstall.exe");
    scratch.write(L"drive\\Talvo\\TalvoInstall.record", record.serialize());
    // Folders beside the install no record marks as the client's: a user's folder, and one that is not there.
    const std::wstring users = scratch.folder(L"drive\\Photos");
    scratch.write(L"drive\\Photos\\TalvoInstall.record", "not a record");
    const std::wstring missing = drive + L"\\Gone";
    const std::wstring besideUsers = scratch.write(L"drive\\Uninstall.exe.~uninstall0000dddd.old");
    const std::wstring besideMissing = scratch.write(L"drive\\Uninstall.exe.~uninstall0000eeee.old");
    const std::wstring root = scratch.folder(L"uninstall");
    const std::wstring aside = scratch.write(L"drive\\Uninstall.exe.~uninstall0000abcd.old");
    const std::wstring held = scratch.write(L"drive\\Uninstall.exe.~uninstall0000beef.old");
    const std::wstring mine = scratch.write(L"drive\\mine.txt");
    const std::wstring gone = drive + L"\\Uninstall.exe.~uninstall00000001.old";
    const std::wstring elsewhere = scratch.write(L"other\\Uninstall.exe.~uninstall0000cafe.old");
    const std::wstring inside = scratch.write(L"drive\\Talvo\\Uninstall.exe.~uninstall0000f00d.old");
    const std::wstring unplaced = scratch.write(L"drive\\Uninstall.exe.~uninstall0000aaaa.old");
    const std::wstring above = scratch.write(L"drive\\Uninstall.exe.~uninstall0000bbbb.old");
    struct Copy
    {
        const wchar_t* folder;
        std::wstring installFolder;
        std::wstring names;
    } copies[] = {{L"{A}", install, aside},     {L"{B}", install, held},      {L"{C}", install, mine},
                  {L"{D}", install, gone},      {L"{E}", install, elsewhere}, {L"{F}", install, inside},
                  {L"{G}", L"", unplaced},      {L"{H}", drive, above},       {L"{I}", users, besideUsers},
                  {L"{J}", missing, besideMissing}};
    for (const Copy& copy : copies)
        ASSERT_TRUE(noteMovedAside(scratch.folder(std::wstring(L"uninstall\\") + copy.folder), copy.installFolder,
                                   copy.names));
    const std::wstring note = L"\\movedaside.note";

    HANDLE running =
        CreateFileW(held.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(running, INVALID_HANDLE_VALUE);
    removeMovedAside(root);
    EXPECT_FALSE(testsupport::exists(aside)) << "the moved-aside program goes";
    EXPECT_FALSE(testsupport::exists(root + L"\\{A}" + note));
    EXPECT_TRUE(testsupport::exists(held)) << "one still running stays";
    EXPECT_TRUE(testsupport::exists(root + L"\\{B}" + note)) << "with its note";
    EXPECT_TRUE(testsupport::exists(mine)) << "a note naming a user's file deletes nothing";
    EXPECT_FALSE(testsupport::exists(root + L"\\{D}" + note)) << "a note whose program is gone goes";
    // Only beside the install folder a note names: not elsewhere, not in it, not without one, not a level up,
    // not beside a folder without the client's record.
    for (const std::wstring& kept : {elsewhere, inside, unplaced, above, besideUsers, besideMissing})
        EXPECT_TRUE(testsupport::exists(kept)) << talvotest::narrow(kept);
    for (const wchar_t* copy : {L"{E}", L"{F}", L"{G}", L"{H}", L"{I}", L"{J}"})
        EXPECT_TRUE(testsupport::exists(root + L"\\" + copy + note)) << talvotest::narrow(copy);

    CloseHandle(running);
    removeMovedAside(root);
    EXPECT_FALSE(testsupport::exists(held)) << "the next start, once it has ended";
    EXPECT_FALSE(testsupport::exists(root + L"\\{B}" + note));
    EXPECT_TRUE(testsupport::exists(mine));
}

// Two real installs, each with its record, and a moved-aside program beside each: a note goes with the very file
// it was written for, never with a look-alike of the other install's, whatever folder and file the note is made
// to name.
TEST(MovedAside, ANoteDeletesOnlyTheFileItWasWrittenFor)
{
    talvotest::ScratchFolder scratch(L"movedaside-two");
    InstallRecord record;
    record.addFile(L"Uninstall.exe");
    scratch.write(L"one\\Talvo\\TalvoInstall.record", record.serialize());
    scratch.write(L"two\\Talvo\\TalvoInstall.record", record.serialize());
    const std::wstring one = scratch.folder(L"one") + L"\\Talvo";
    const std::wstring two = scratch.folder(L"two") + L"\\Talvo";
    const std::wstring asideOne = scratch.write(L"one\\Uninstall.exe.~uninstall0000a11a.old");
    const std::wstring asideTwo = scratch.write(L"two\\Uninstall.exe.~uninstall0000a11a.old");
    const std::wstring root = scratch.folder(L"uninstall");
    // The first install's note, made to name the second install and its file (as a note any program of the user
    // can write, or one copied between folders).
    const std::wstring copy = scratch.folder(L"uninstall\\{ONE}");
    ASSERT_TRUE(noteMovedAside(copy, one, asideOne));
    const std::wstring note = copy + L"\\movedaside.note";
    std::wstring text;
    {
        const std::string bytes = talvotest::readBytes(note);
        text.assign(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
    }
    const size_t identity = text.find(L'\n', text.find(L'\n') + 1);
    ASSERT_NE(identity, std::wstring::npos);
    const std::wstring renamed = two + L'\n' + asideTwo + text.substr(identity);
    scratch.write(L"uninstall\\{ONE}\\movedaside.note",
                  std::string(reinterpret_cast<const char*>(renamed.data()), renamed.size() * sizeof(wchar_t)));
    removeMovedAside(root);
    EXPECT_TRUE(testsupport::exists(asideTwo)) << "the other install's file stays";
    EXPECT_TRUE(testsupport::exists(asideOne));
    // Written for the second install's own file, its note takes it.
    ASSERT_TRUE(noteMovedAside(scratch.folder(L"uninstall\\{TWO}"), two, asideTwo));
    removeMovedAside(root);
    EXPECT_FALSE(testsupport::exists(asideTwo)) << "its own note takes it";
    EXPECT_TRUE(testsupport::exists(asideOne));
}

} // namespace
