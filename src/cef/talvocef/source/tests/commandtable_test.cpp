// The command table: its shape after start-up, and lookups by name in any letter case.
#include "commandtable.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <cwctype>
#include <set>
#include <string>

namespace
{
std::wstring lower(const wchar_t* s)
{
    std::wstring out(s);
    for (auto& c : out)
        c = static_cast<wchar_t>(std::towlower(c));
    return out;
}
} // namespace

TEST(CommandTable, HoldsUniqueRowsInNameOrderAfterStartUp)
{
    ASSERT_EQ(g_commandTableSize, 397u);
    std::set<int> ids;
    int events = 0;
    for (size_t i = 0; i < g_commandTableSize; ++i)
    {
        EXPECT_TRUE(ids.insert(g_commandTable[i].id).second) << g_commandTable[i].id;
        if (i > 0)
        {
            const std::wstring a = lower(g_commandTable[i - 1].name), b = lower(g_commandTable[i].name);
            EXPECT_LT(std::wcscmp(a.c_str(), b.c_str()), 0) << i;
        }
        if (commandutil::isEventId(g_commandTable[i].id))
            ++events;
        // Every row is found by its own name, and the id leads back to the row.
        EXPECT_EQ(commandutil::getCommandId(g_commandTable[i].name), g_commandTable[i].id);
        EXPECT_EQ(commandutil::findCommandRow(g_commandTable[i].id), &g_commandTable[i]);
    }
    EXPECT_EQ(events, 124);
}

TEST(CommandTable, LooksUpNamesWithoutRegardToCase)
{
    struct Case
    {
        const char* name;
        int id;
    } cases[] = {
        {"talvo.audio.setmicvolume", 3458},
        {"TALVO.AUDIO.SETMICVOLUME", 3458},
        {"Talvo.Audio.SetMicVolume", 3458},
        {"talvo.inner.getscreenInfo", 5},
        {"talvo.inner.getscreeninfo", 5},
        {"TALVO.INNER.GETSCREENINFO", 5},
        {"talvo.event.channelh5.onsystemmessage", 5515},
        {"talvo.inner.getlocaltime", 1},
        {"", -1},
        {"talvo.audio.setmicvolume ", -1},
        {" talvo.audio.setmicvolume", -1},
        {"talvo.audio.setmicvolum", -1},
        {"3458", -1},
        {"talvo.inner.hidewindow", 201},
        {"zzzz", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(commandutil::getCommandId(c.name), c.id) << c.name;
}

TEST(CommandTable, TellsEventsAndIdsWithoutRows)
{
    EXPECT_EQ(commandutil::findCommandRow(2), nullptr);
    EXPECT_EQ(commandutil::findCommandRow(3313), nullptr);
    EXPECT_TRUE(commandutil::isEventId(101));
    EXPECT_TRUE(commandutil::isEventId(1000));
    EXPECT_TRUE(commandutil::isEventId(5508));
    EXPECT_FALSE(commandutil::isEventId(5015)); // inside the event range, but no row
    EXPECT_FALSE(commandutil::isEventId(2001)); // a command whose reply comes back like an event
    EXPECT_FALSE(commandutil::isEventId(-1));
}
