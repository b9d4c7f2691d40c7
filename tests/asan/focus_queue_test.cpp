// The focus ring's key queues under AddressSanitizer: each array of the
// control's queue is a heap block of exactly its capacity, so a key written
// one slot past it stops the test.
#include <gtest/gtest.h>

#include "BTN_focus.h"
#include "keys.h"
#include "wins.h"

#include <cstdint>
#include <memory>

TEST(FocusQueueAsan, KeysBeyondTheCapacityAreDroppedNotWritten)
{
    constexpr int capacity = 64;
    auto chars = std::make_unique<int[]>(capacity), vkeys = std::make_unique<int[]>(capacity),
         flags = std::make_unique<int[]>(capacity);
    auto ids = std::make_unique<int64_t[]>(capacity);
    int count = 0;
    const int64_t id = 100 * 8192 + 50;
    wins.cur_id = 0;
    BTN_begin_focus_ring();
    BTN_register_focus(id, chars.get(), vkeys.get(), flags.get(), ids.get(), &count, capacity, 0x1F4, 1);
    // 100 keys between two frames: the control drains nothing meanwhile
    for (int i = 0; i < 100; ++i) EXPECT_EQ(1, BTN_dispatch_to_focus('a' + i % 26, 'A' + i % 26, tolk_DownFlag)) << i;
    EXPECT_EQ(capacity, count);
    EXPECT_EQ('a' + (capacity - 1) % 26, chars[capacity - 1]);
    EXPECT_EQ(id, ids[capacity - 1]);
    BTN_unfocus_any();
    BTN_begin_focus_ring();
}
