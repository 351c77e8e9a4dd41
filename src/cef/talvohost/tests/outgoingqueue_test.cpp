// What waits for a client that is not reading: kept in order while the link refuses, offered again by the
// timer and before later messages, bounded, and each congestion logged once at its start and end.
#include "logcapture.h"
#include "outgoingqueue.h"
#include "talvoplatformsdk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
struct FakeLink
{
    bool reading = true;
    int error = 0; // given for every frame while reading
    std::vector<std::string> delivered;
    int send(const std::string& frame)
    {
        if (!reading)
            return ITransfer::kBusy;
        if (error == 0)
            delivered.push_back(frame);
        return error;
    }
};
} // namespace

TEST(OutgoingQueue, KeepsWhatTheLinkRefusesInOrderAndOffersItAgain)
{
    LogCapture capture;
    FakeLink link;
    OutgoingQueue queue([&link](const std::string& f) { return link.send(f); });
    EXPECT_EQ(queue.send("a"), 0);
    EXPECT_FALSE(queue.congested());
    link.reading = false;
    EXPECT_EQ(queue.send("b"), 0) << "waiting counts as sent";
    EXPECT_EQ(queue.send("c"), 0);
    EXPECT_TRUE(queue.congested());
    EXPECT_EQ(queue.pendingCount(), 2u);
    queue.OnTimer(12345); // not its timer
    link.reading = true;
    EXPECT_EQ(queue.pendingCount(), 2u);
    EXPECT_EQ(queue.send("d"), 0) << "a later message goes after what waits";
    EXPECT_FALSE(queue.congested());
    EXPECT_EQ(link.delivered, (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(capture.texts("TalvoAxhost"),
              (std::vector<std::wstring>{L"the client is not reading: messages wait in the host, frames are held back",
                                         L"the client reads again"}));

    // The link's other errors come back to the caller and nothing waits.
    link.error = 2;
    EXPECT_EQ(queue.send("e"), 2);
    EXPECT_FALSE(queue.congested());
}

TEST(OutgoingQueue, WhatWaitsIsBoundedAndTheLossIsLoggedOnce)
{
    LogCapture capture;
    FakeLink link;
    OutgoingQueue queue([&link](const std::string& f) { return link.send(f); });
    link.reading = false;
    const std::string big(1u << 20, 'x');
    for (int i = 0; i < 40; ++i)
        queue.send(big);
    // 16 MiB wait (README): sixteen of the forty.
    EXPECT_EQ(queue.pendingBytes(), 16u << 20);
    EXPECT_EQ(queue.pendingCount(), 16u);
    // The timer offers it again once the client reads.
    link.reading = true;
    MSG msg;
    while (queue.congested() && GetMessageW(&msg, nullptr, 0, 0) > 0)
        DispatchMessageW(&msg);
    EXPECT_EQ(link.delivered.size(), 16u);
    EXPECT_EQ(capture.texts("TalvoAxhost"),
              (std::vector<std::wstring>{L"the client is not reading: messages wait in the host, frames are held back",
                                         L"the client has not read for too long: messages for it are dropped",
                                         L"the client reads again, messages dropped meanwhile: 24"}));
}
