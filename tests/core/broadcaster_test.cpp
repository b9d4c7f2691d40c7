/*
 * Checks how broadcasters and listeners keep their links when either side is removed or destroyed,
 * also in the middle of a delivery. Each probe writes its own address and the message to a log
 * shared by the test's probes, then runs an optional action that can change the links while the
 * broadcast is under way. The tests compare the log with the expected receivers. Postcards and
 * notifiable objects are checked in the same way: they must let go of objects that have died.
 */
#include "UTL_broadcaster.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// Records what it received in a log shared by all listeners of one test, and
// can run an action while it is being called.
struct probe : UTL_listener {
    explicit probe(std::vector<std::pair<probe*, long>>* log_) : log(log_) {}
    void ReceiveMessage(long message, long) override
    {
        log->push_back({this, message});
        // The entry is logged first because the action may destroy this probe; no member is
        // touched afterwards.
        if (on_receive) on_receive();
    }
    std::vector<std::pair<probe*, long>>* log;
    std::function<void()> on_receive;
};

// Several listeners at known ascending addresses.
struct Broadcast : ::testing::Test {
    std::vector<std::pair<probe*, long>> log;
    // The copies share one log pointer. The vector must not grow once probes are registered, as b
    // is given their addresses.
    std::vector<probe> p = std::vector<probe>(4, probe(&log)); // ascending addresses
    // Declared after p, so it is destroyed while the listeners are still alive.
    UTL_broadcaster b;
    void add_all()
    {
        for (int i = 3; i >= 0; --i) b.AddListener(&p[i]); // registration order is not delivery order
    }
    std::vector<probe*> who() const
    {
        std::vector<probe*> out;
        for (auto& e : log) out.push_back(e.first);
        return out;
    }
};

} // namespace

TEST_F(Broadcast, DeliversOnceEachByAddress)
{
    add_all();
    b.AddListener(&p[2]); // twice is once
    b.BroadcastMessage(7, 0);
    EXPECT_EQ((std::vector<probe*>{&p[0], &p[1], &p[2], &p[3]}), who());
    b.RemoveListener(&p[1]);
    b.RemoveListener(&p[1]); // not registered: nothing
    log.clear();
    b.BroadcastMessage(8, 0);
    EXPECT_EQ((std::vector<probe*>{&p[0], &p[2], &p[3]}), who());
}

TEST_F(Broadcast, ListenerRemovesItselfOrAnotherDuringDelivery)
{
    add_all();
    p[1].on_receive = [&] { b.RemoveListener(&p[1]); };
    p[0].on_receive = [&] { b.RemoveListener(&p[2]); }; // not yet called: skipped
    // p[0] comes first by address and takes p[2] out before its turn; p[1] leaves during its own
    // call, and p[3] must still be reached.
    b.BroadcastMessage(1, 0);
    EXPECT_EQ((std::vector<probe*>{&p[0], &p[1], &p[3]}), who());
    log.clear();
    p[0].on_receive = nullptr;
    b.BroadcastMessage(2, 0);
    EXPECT_EQ((std::vector<probe*>{&p[0], &p[3]}), who());
}

TEST(BroadcastLife, DestroyedListenerIsForgottenEverywhere)
{
    std::vector<std::pair<probe*, long>> log;
    UTL_broadcaster a, b;
    auto gone = std::make_unique<probe>(&log);
    probe stays(&log);
    a.AddListener(gone.get());
    b.AddListener(gone.get());
    b.AddListener(&stays);
    // Neither broadcaster is told; the listener's destruction alone has to undo both links.
    gone.reset();
    a.BroadcastMessage(1, 0);
    b.BroadcastMessage(2, 0);
    ASSERT_EQ(1u, log.size());
    EXPECT_EQ(&stays, log[0].first);
    EXPECT_FALSE(a.has_listeners());
}

TEST(BroadcastLife, ListenerDestroyedDuringItsOwnCall)
{
    std::vector<std::pair<probe*, long>> log;
    UTL_broadcaster b;
    std::vector<std::unique_ptr<probe>> ps;
    for (int i = 0; i < 3; ++i) ps.push_back(std::make_unique<probe>(&log));
    for (auto& x : ps) b.AddListener(x.get());
    for (auto& x : ps) {
        probe* self = x.get();
        // the lambda dies with its probe: touch none of its captures after reset
        self->on_receive = [&ps, self] {
            auto* all = &ps;
            // reset empties the slot without shortening the vector, so later calls can still walk
            // past the null entries.
            for (auto& y : *all)
                if (y.get() == self) return y.reset();
        };
    }
    b.BroadcastMessage(5, 0);
    EXPECT_EQ(3u, log.size());
    EXPECT_FALSE(b.has_listeners());
}

TEST(BroadcastLife, BroadcasterDestroyedFirstLeavesNothingDangling)
{
    std::vector<std::pair<probe*, long>> log;
    probe l(&log);
    {
        UTL_broadcaster b;
        b.AddListener(&l);
        EXPECT_TRUE(l.is_listening());
    }
    EXPECT_FALSE(l.is_listening()); // l holds no link to the dead broadcaster
    UTL_broadcaster other;
    other.AddListener(&l);
    EXPECT_TRUE(l.is_listening());
    other.RemoveListener(&l);
    EXPECT_FALSE(l.is_listening());
    EXPECT_FALSE(other.has_listeners());
}

TEST(BroadcastLife, BroadcasterDestroyedDuringBroadcastStops)
{
    std::vector<std::pair<probe*, long>> log;
    std::vector<probe> p(2, probe(&log));
    auto b = std::make_unique<UTL_broadcaster>();
    b->AddListener(&p[0]);
    b->AddListener(&p[1]);
    p[0].on_receive = [&] { b.reset(); };
    UTL_broadcaster* raw = b.get();
    raw->BroadcastMessage(3, 0);
    // p[1] is not reached, since the broadcaster is gone when p[0] returns.
    EXPECT_EQ(1u, log.size());
}

TEST(Postcard, SendsToItsListenerUntilItDies)
{
    std::vector<std::pair<probe*, long>> log;
    UTL_postcard none(nullptr, 1, 2);
    EXPECT_TRUE(none.dead());
    none.send();
    EXPECT_TRUE(log.empty());

    auto l = std::make_unique<probe>(&log);
    UTL_postcard card(l.get(), 42, 9);
    // The copy must follow the listener's life by itself: both cards turn dead after one reset.
    UTL_postcard copy(card);
    EXPECT_FALSE(card.dead());
    card.send();
    copy.send();
    ASSERT_EQ(2u, log.size());
    EXPECT_EQ(42, log[1].second);
    l.reset();
    EXPECT_TRUE(card.dead());
    EXPECT_TRUE(copy.dead());
    card.send();
    EXPECT_EQ(2u, log.size());
}

namespace {
struct counted : UTL_notifiable {
    explicit counted(std::vector<counted*>* order_) : order(order_) {}
    void ReceiveNotification(long, long, void*) override { order->push_back(this); }
    std::vector<counted*>* order;
};
} // namespace

TEST(Notifiable, NewestFirstAndUnlinkedOnDestruction)
{
    std::vector<counted*> order;
    counted x(&order);
    auto mid = std::make_unique<counted>(&order);
    counted y(&order);
    // Takes out the middle object of three, so the walk must still get from y to x.
    mid.reset();
    UTL_notifiable::SendNotification(1, 2, nullptr);
    EXPECT_EQ((std::vector<counted*>{&y, &x}), order);
}
