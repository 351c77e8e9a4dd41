// The guard registry's recycling and purge thresholds (a program of its own: it counts every guard).

#include "zuguardedptr.h"
#include "zurtti.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

class Plain : public ZuRttiObject
{
public:
    Plain() = default;
};

TEST(ZuGuardRegistry, PurgeThresholdDoublesWhileNothingCanBeFreed)
{
    ZuGuardRegistry* registry = ZuGuardRegistry::instance();
    ASSERT_EQ(registry->retiredCount(), 0);
    EXPECT_EQ(registry->purgeThreshold(), 1000);

    // 1,001 objects die while a pointer still uses each guard: nothing can be purged.
    std::vector<ZuGuardedPtr<Plain>> first;
    for (int i = 0; i < 1001; ++i)
        first.emplace_back(new Plain());
    for (auto& p : first)
        delete p.get();
    EXPECT_EQ(registry->retiredCount(), 1001);
    EXPECT_EQ(registry->purgeThreshold(), 2000);
    for (const auto& p : first)
        EXPECT_TRUE(p.isNull());

    // 1,000 more guards are made while those are still in use (no retired guard is free to recycle) ...
    std::vector<Plain*> objects;
    std::vector<ZuGuardedPtr<Plain>> second;
    for (int i = 0; i < 1000; ++i)
    {
        objects.push_back(new Plain());
        second.emplace_back(objects.back());
    }
    EXPECT_EQ(registry->retiredCount(), 1001);
    // ... then the first pointers go, and the retirement past 2,000 purges the free guards.
    first.clear();
    for (Plain* o : objects)
        delete o;
    EXPECT_EQ(registry->retiredCount(), 1000);
    EXPECT_EQ(registry->purgeThreshold(), 1000);
    second.clear();

    // Free retired guards are recycled before new ones are made.
    const int retired = registry->retiredCount();
    Plain alive;
    ZuGuardedPtr<Plain> p(&alive);
    EXPECT_EQ(registry->retiredCount(), retired - 1);
    EXPECT_EQ(registry->liveCount(), 1);
    // Dropping the last pointer to a live object retires its guard; a new pointer works again.
    p.reset();
    EXPECT_EQ(registry->liveCount(), 0);
    EXPECT_EQ(registry->retiredCount(), retired);
    ZuGuardedPtr<Plain> again(&alive);
    EXPECT_EQ(again.get(), &alive);
}

} // namespace
