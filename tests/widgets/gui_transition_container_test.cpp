// The transition container through its layout pass, without GL: reverse
// kinds, where each kind puts both children over time, queued requests and
// their callbacks, cut-short and immediate changes, clicks during a
// transition, the minimum sizes gliding, and the semantic zoom's
// compositing answers and quads.
#include <gtest/gtest.h>

#include "gui_defer.h"
#include "gui_event_dispatcher.h"
#include "gui_transition_container.h"
#include "gui_widget_tree.h"
#include "xtim.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using rect = std::array<int, 4>;
using call_log = std::vector<std::string>;

call_log g_calls;   // the callbacks' log: they are plain functions

// name_of and child_added cast to this class without a check, so a widget given to the container
// in these tests has to be a named one. minimum_width reports min_w, which a test may change after
// construction.
class named : public gui_widget {
public:
    explicit named(std::string name, int min_width = 0) : gui_widget(nullptr, 0), name(std::move(name)), min_w(min_width) {}
    void minimum_width(int& out) override { out = min_w; }
    std::string name;
    int min_w;
};

// Looks at the first half of the pair alone; the tests leave the second half null. An empty pair
// gives "none" instead of a null dereference.
std::string name_of(gui_xon_pair p)
{
    return p.first ? static_cast<named*>(p.first)->name : "none";
}
// What a callback receives is the pair that was replaced, not the one its request brought in, so
// "cb1 a" means that a went out.
void cb1(gui_xon_pair p) { g_calls.push_back("cb1 " + name_of(p)); }
void cb2(gui_xon_pair p) { g_calls.push_back("cb2 " + name_of(p)); }
void cb3(gui_xon_pair p) { g_calls.push_back("cb3 " + name_of(p)); }

// Says which widgets it was ever given.
class watched_container : public gui_transition_container {
public:
    using gui_transition_container::gui_transition_container;
    // Runs at the moment of attachment, so the order of "attached" and "cb" entries in the log
    // shows whether a callback came before or after the next child.
    void child_added(gui_widget* c) override { g_calls.push_back("attached " + static_cast<named*>(c)->name); }
};

// The four numbers are left, bottom, right and top, with y growing upwards: a child at {0, 100,
// 300, 300} sits 100 above the bottom edge.
rect bounds_of(gui_widget* w)
{
    rect r;
    w->get_bounds(r.data());
    return r;
}

// The clock, the deferred work and the call log are global, so the fixture puts them in a known
// state around each test. Tests move time by writing xtim.real_time themselves.
class TransitionContainer : public testing::Test {
protected:
    void SetUp() override
    {
        saved_time_ = xtim.real_time;
        xtim.real_time = 0;
        g_calls.clear();
        gui_defer::reset();
    }
    // The order matters: widgets without a parent are deleted while the container still lives,
    // because once it has gone the attached ones are freed too and get_parent would read dead
    // memory.
    void TearDown() override
    {
        // detached children are the test's: the container deletes only those it holds
        for (auto& w : made)
            if (!w->get_parent()) delete w;
        made.clear();
        box.reset();
        gui_defer::reset();
        gui_event_dispatcher::reset();
        xtim.real_time = saved_time_;
    }
    // Ownership stays with the made list until the container attaches the widget; requests that
    // are skipped leave theirs here for TearDown.
    named* make(const char* name, int min_width = 0)
    {
        made.push_back(new named(name, min_width));
        return made.back();
    }
    // A container over {0, 0, w, h} holding "a".
    void open(int w, int h = 100)
    {
        box = std::make_unique<watched_container>(1, nullptr);
        size = {0, 0, w, h};
        a = make("a");
        box->init_contents({a, nullptr});
        layout();
        // Drops what attaching "a" logged, so a test's log starts with its own first request.
        g_calls.clear();
    }
    // The children's positions are worked out in this pass, so a test has to call it after moving
    // the clock and before reading bounds.
    void layout() { gui_repack_recursive(box.get(), size.data()); }
    static xon_info_t kind(int k, float duration = 1)
    {
        xon_info_t i;
        i.kind = k;
        i.duration = duration;
        return i;
    }

    std::unique_ptr<gui_transition_container> box;
    std::vector<named*> made;
    rect size{};
    named* a = nullptr;

private:
    float saved_time_ = 0;
};

TEST(TransitionKinds, EachReverseUndoesItAndKeepsDurationAndRectangle)
{
    // The table is its own inverse: 1 pairs with 6, 2 with 5, 3 with 8 and 4 with 7, then
    // neighbours pair from 9 to 14. Kind 0 is its own reverse.
    const int reverse[15] = {0, 6, 5, 8, 7, 2, 1, 4, 3, 10, 9, 12, 11, 14, 13};
    for (int k = 0; k < 15; ++k) {
        SCOPED_TRACE(k);
        xon_info_t i;
        i.kind = k;
        i.duration = 0.7f;
        // One entry is given a recognisable value to show that the rectangle is carried over to
        // the reverse.
        i.zoom_rect[2] = 42;
        const xon_info_t r = create_xon_antonym(i);
        EXPECT_EQ(reverse[k], r.kind);
        EXPECT_EQ(0.7f, r.duration);
        EXPECT_EQ(42, r.zoom_rect[2]);
        EXPECT_EQ(k, create_xon_antonym(r).kind);
    }
}

TEST_F(TransitionContainer, EachKindPlacesBothChildrenOverTime)
{
    struct row {
        const char* name;
        int kind, w, h;
        float ratio;
        rect incoming, outgoing;
    };
    // A moving child is shifted by a share of the container's size. Kind 1 at half of a 300 wide
    // container puts the incoming child at 300 * (1 - 0.5) = 150. Kind 9 at a quarter of 400 has
    // the incoming one at 300 and the outgoing one at -100.
    const row rows[] = {
        {"slide in moving left, start", 1, 300, 100, 0, {300, 0, 600, 100}, {0, 0, 300, 100}},
        {"slide in moving left, half", 1, 300, 100, 0.5f, {150, 0, 450, 100}, {0, 0, 300, 100}},
        {"slide in moving left, end", 1, 300, 100, 1, {0, 0, 300, 100}, {0, 0, 300, 100}},
        {"slide in moving down, half", 3, 300, 200, 0.5f, {0, 100, 300, 300}, {0, 0, 300, 200}},
        {"slide away moving left, half", 5, 300, 100, 0.5f, {0, 0, 300, 100}, {-150, 0, 150, 100}},
        {"slide away moving up, quarter", 8, 300, 200, 0.25f, {0, 0, 300, 200}, {0, 50, 300, 250}},
        {"push left, quarter", 9, 400, 100, 0.25f, {300, 0, 700, 100}, {-100, 0, 300, 100}},
        {"push up, half", 12, 400, 100, 0.5f, {0, -50, 400, 50}, {0, 50, 400, 150}},
        {"zoom in, half", 13, 400, 100, 0.5f, {0, 0, 400, 100}, {0, 0, 400, 100}},
        {"zoom in, end: the outgoing child out of sight", 13, 400, 100, 1, {0, 0, 400, 100}, {400, 0, 800, 100}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        open(r.w, r.h);
        named* b = make("b");
        // Starting at 10 with a duration of 2 shows that progress counts from the request and is
        // scaled by the duration: ratio 0.25 falls at 10.5.
        xtim.real_time = 10;
        box->queue_xon({b, nullptr}, kind(r.kind, 2), nullptr);
        xtim.real_time = 10 + 2 * r.ratio;
        layout();
        EXPECT_EQ(r.incoming, bounds_of(b));
        EXPECT_EQ(r.outgoing, bounds_of(a));
        // In the rows that reach ratio 1 the outgoing child is detached here, which must happen
        // before TearDown decides by parent who deletes it.
        gui_defer::do_all_deferred_work();
        // Called by hand to give the next row a fresh container. The pair leaves an empty fixture
        // behind, so the framework's own TearDown after the last row finds nothing to delete
        // twice.
        TearDown();
        SetUp();
    }
}

TEST_F(TransitionContainer, LockedRequestsAnimateOnlyTheLastAndEachCallbackGetsTheChildItReplaced)
{
    open(300);
    named *w1 = make("w1"), *w2 = make("w2"), *w3 = make("w3");
    // While the lock is held, requests pile up without attaching a child or running a callback;
    // unlocking starts the last one.
    box->lock_xon();
    box->queue_xon({w1, nullptr}, kind(1), cb1);
    box->queue_xon({w2, nullptr}, kind(9), cb2);
    box->queue_xon({w3, nullptr}, kind(1), cb3);
    EXPECT_TRUE(g_calls.empty()) << "held while locked";
    box->unlock_xon();
    EXPECT_EQ((call_log{"attached w3"}), g_calls) << "the first two are never attached";
    EXPECT_EQ(w3, box->get_child().first);
    // The third request has the default duration of 1 and began at time 0, so this is exactly its
    // end.
    xtim.real_time = 1;
    layout();
    EXPECT_EQ(rect({0, 0, 300, 100}), bounds_of(w3)) << "the third request's kind 1 plays";
    EXPECT_EQ(box.get(), a->get_parent()) << "the outgoing child leaves only at the end of the frame";
    gui_defer::do_all_deferred_work();
    // The callbacks run in request order, as if the changes had been played one by one: a gave way
    // to w1, w1 to w2 and w2 to w3, although w1 and w2 were never attached.
    EXPECT_EQ((call_log{"attached w3", "cb1 a", "cb2 w1", "cb3 w2"}), g_calls);
    EXPECT_EQ(nullptr, a->get_parent());
    EXPECT_EQ(1, box->count_children());
}

TEST_F(TransitionContainer, ARequestWhilePlayingEndsTheTransitionAtOnce)
{
    open(300);
    named *b = make("b"), *c = make("c");
    box->queue_xon({b, nullptr}, kind(1), cb1);
    xtim.real_time = 0.5f;
    layout();
    // Comes at ratio 0.5 of the first transition. That one has to be finished first, with a
    // detached and cb1 run, so that the container holds two children and not three.
    box->queue_xon({c, nullptr}, kind(2), cb2);
    EXPECT_EQ((call_log{"attached b", "cb1 a", "attached c"}), g_calls) << "b's callback ran before c came in";
    EXPECT_EQ(nullptr, a->get_parent());
    EXPECT_EQ(2, box->count_children());
    EXPECT_EQ(c, box->get_child().first);
    // c's start time is the current 0.5, not the time at which b was queued.
    EXPECT_EQ(0, box->get_xon_ratio()) << "c's transition starts now";
    gui_defer::do_all_deferred_work();
    EXPECT_EQ(3u, g_calls.size()) << "nothing deferred from the cut one";
}

TEST_F(TransitionContainer, KindZeroDetachesAtOnceAndCallsBackAtTheEndOfTheFrame)
{
    open(300);
    named* b = make("b");
    // Kind 0 swaps the children inside the call, but the callback still waits for the deferred
    // work, so code that queues a change is not called back in the middle of it.
    box->queue_xon({b, nullptr}, kind(0, 0), cb1);
    EXPECT_EQ(nullptr, a->get_parent());
    EXPECT_EQ(1, box->count_children());
    EXPECT_EQ(b, box->get_child().first);
    EXPECT_EQ((call_log{"attached b"}), g_calls);
    gui_defer::do_all_deferred_work();
    EXPECT_EQ((call_log{"attached b", "cb1 a"}), g_calls);
}

TEST_F(TransitionContainer, TheOutgoingChildIsNotOfferedClicks)
{
    open(300);
    named* b = make("b");
    box->queue_xon({b, nullptr}, kind(13), nullptr);   // both children over the whole container
    xtim.real_time = 0.5f;
    layout();
    std::vector<gui_widget*> hit;
    box->get_all_click_eligible_widgets_recursive(150, 50, 0, 0, hit);
    // The list runs from the child to its container. a covers the same point, yet is left out
    // because it is on its way out.
    EXPECT_EQ((std::vector<gui_widget*>{b, box.get()}), hit);
    hit.clear();
    // Coordinates are cut to whole numbers before the test: 300.9 and 100.9 become 300 and 100,
    // which lie on the right and top edges, and those count as inside.
    box->get_all_click_eligible_widgets_recursive(300.9f, 100.9f, 0, 0, hit);
    ASSERT_FALSE(hit.empty());
    EXPECT_EQ(box.get(), hit.back()) << "the truncated point on the top right edge is inside";
}

TEST_F(TransitionContainer, EmptyAndGlidingMinimumWidth)
{
    gui_transition_container empty(1, nullptr);
    EXPECT_EQ((gui_xon_pair{nullptr, nullptr}), empty.get_child());
    // Starts at -1 so that the 0 below proves the call wrote its result.
    int m = -1;
    empty.get_minimum_width(m);
    EXPECT_EQ(0, m);

    open(300);
    a->min_w = 100;
    named* b = make("b", 200);
    box->queue_xon({b, nullptr}, kind(1, 1), nullptr);
    // No layout pass is needed here: the ratio is read from the clock. Half way from 100 to 200
    // the minimum width is 100 + 0.5 * 100 = 150.
    xtim.real_time = 0.5f;
    EXPECT_EQ(0.5f, box->get_xon_ratio());
    box->get_minimum_width(m);
    EXPECT_EQ(150, m);
}

// A time the transition cannot play (none, negative, infinite, no number) or
// a kind without a strategy changes the child at once, its callback run, and
// never holds the screen half-way.
TEST_F(TransitionContainer, UnplayableTimesAndKindsChangeAtOnce)
{
    const struct {
        const char* name;
        int kind;
        float duration;
    } cases[] = {
        {"zero", 1, 0.0f},
        {"negative", 2, -1.0f},
        {"no number", 3, std::nanf("")},
        {"infinite", 9, std::numeric_limits<float>::infinity()},
        {"minus infinite", 13, -std::numeric_limits<float>::infinity()},
        {"too short for the clock", 5, 1e-30f},
        {"kind past the list", 99, 1.0f},
        {"negative kind", -4, 1.0f},
    };
    // Floats near 1000 lie about 6e-5 apart, so adding 1e-30 gives 1000 again and the transition
    // would have the same start and end.
    xtim.real_time = 1000;   // a clock past its start, where 1e-30 s is no time
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open(300);
        named* b = make("b");
        xon_info_t info = kind(c.kind, c.duration);
        // The rectangle is unusable as well, and in the zoom case too the change must go through
        // without depending on it.
        info.zoom_rect[0] = std::nanf("");
        info.zoom_rect[2] = 1e30f;
        // The lambda captures nothing, since callbacks are plain functions; it reports through the
        // global log.
        box->queue_xon({b, nullptr}, info, [](gui_xon_pair) { g_calls.push_back("done"); });
        layout();
        gui_defer::do_all_deferred_work();
        EXPECT_EQ(b, box->get_child().first);
        EXPECT_EQ(1, box->count_children()) << "the old child is out";
        EXPECT_EQ(1, std::count(g_calls.begin(), g_calls.end(), "done")) << "the callback ran once";
        EXPECT_FALSE(box->is_playing()) << "no frame waits for more";
        g_calls.clear();
        // Cleans up in TearDown's order, parentless widgets before the container, but without
        // TearDown itself, which would set the clock back from 1000.
        for (auto& w : made)
            if (!w->get_parent()) delete w;
        made.clear();
        box.reset();
    }
}

TEST(SemanticZoom, CompositingAnswersAndTheIncomingQuadHalfWay)
{
    const float z[4] = {100, 100, 140, 120};
    gui_xon_semantic_zoom in(gui_xon_semantic_zoom::zoom_in, z), out(gui_xon_semantic_zoom::zoom_out, z);
    struct row {
        float ratio;
        // The answers are 0 for not drawn, 1 for drawn directly and 2 for drawn through a
        // framebuffer. The roles of the indices depend on the direction: index 0 is the incoming
        // child when zooming in and the outgoing one when zooming out.
        int in0, in1, out0, out1;   // answers for index 0 and 1
    };
    const row rows[] = {
        {0, 0, 1, 1, 0},     // zoom in: only the outgoing (index 1); zoom out: only the outgoing (index 0)
        {0.5f, 2, 2, 2, 2},  // both through framebuffers
        {1, 1, 0, 0, 1},     // only the incoming one
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.ratio);
        EXPECT_EQ(r.in0, in.want_composite_child(r.ratio, 0));
        EXPECT_EQ(r.in1, in.want_composite_child(r.ratio, 1));
        EXPECT_EQ(r.out0, out.want_composite_child(r.ratio, 0));
        EXPECT_EQ(r.out1, out.want_composite_child(r.ratio, 1));
    }
    const int a[4] = {0, 0, 400, 200};
    const float uv[4] = {0, 0, 1, 1};
    const auto grow = in.composite_quad(0.5f, a, 0, uv, a);
    // Half way between the zoom rectangle and the container, edge by edge: (100 + 0) / 2 = 50 for
    // left and bottom, (140 + 400) / 2 = 270 and (120 + 200) / 2 = 160.
    EXPECT_EQ((std::array<float, 4>{50, 50, 270, 160}), (std::array<float, 4>{grow.rect[0], grow.rect[1], grow.rect[2], grow.rect[3]}));
    EXPECT_EQ(0.5f, grow.alpha);
    // the outgoing one, magnified, shows the part of itself that lands on the container
    const auto big = in.composite_quad(0.5f, a, 1, uv, a);
    // The zoom rectangle, 40 by 20, is mapped onto the 220 by 110 quad above, a scale of 5.5. The
    // container's left edge goes to 50 - 5.5 * 100 = -500 and its right edge to 50 + 5.5 * 300 =
    // 1700. The quad is cut to the container, and the texture coordinates are cut to match.
    EXPECT_EQ((std::array<float, 4>{0, 0, 400, 200}), (std::array<float, 4>{big.rect[0], big.rect[1], big.rect[2], big.rect[3]}));
    // A lands on -500..1700 by -500..600 under the map taking Z onto R
    EXPECT_NEAR(500.0f / 2200, big.uv[0], 1e-6);
    EXPECT_NEAR(500.0f / 1100, big.uv[1], 1e-6);
    EXPECT_NEAR(900.0f / 2200, big.uv[2], 1e-6);
    EXPECT_NEAR(700.0f / 1100, big.uv[3], 1e-6);
    EXPECT_EQ(0.5f, big.alpha);
}

} // namespace
