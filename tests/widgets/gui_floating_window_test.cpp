// Floating windows as logic: the manager's life cycle of a window, the
// desktop's order, barrier, transitions and placement, and the frame's hit
// points and drags. The clock is xtim's running time, set by the tests; the
// OS windows are a table of fake ones; deletions happen at the frame end.
#include "controller_fixture.h"
#include "gl_recorder.h"
#include "drawn_quads.h"
#include "sized_leaf.h"

#include "colr.h"
#include "gui_fbo_cache.h"
#include "gui_floating_window.h"
#include "gui_timer.h"
#include "gui_widget_tree.h"
#include "tman.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace widgets_test;

namespace {

// ---------------------------------------------------------------------------
// fake OS windows

struct fake_window {
    // Left, bottom, right, top, with y growing upwards. Not set here: add() fills all four before
    // anyone sees the window.
    int bounds[4];
    // Whatever pointer the creator passed; the pop-out test expects the window controller here.
    void* hint = nullptr;
    int floating = 0;
    // Destroying a window clears this flag and keeps the object, so a test can still look at a
    // window after it was closed.
    bool alive = true;
};

// The state behind the fake table. Windows are held by unique_ptr, so pointers to them survive
// growth of the vector.
struct fake_os {
    std::vector<std::unique_ptr<fake_window>> windows;
    int desktop[4] = {0, 0, 1000, 800};
    // Counts creations made through the table; windows a test puts in with add() are not counted.
    int created = 0;

    // Lists the living windows in the order they were added. Both the count and the nth-window
    // call go through it, so they agree, and an index shifts down when an earlier window is
    // destroyed.
    std::vector<fake_window*> alive() const
    {
        std::vector<fake_window*> out;
        for (auto& w : windows)
            if (w->alive) out.push_back(w.get());
        return out;
    }
    // Returns a pointer that fake_os keeps owning. Tests use it directly for windows that exist
    // before the manager acts, such as the main one.
    fake_window* add(std::array<int, 4> b, int floating = 0)
    {
        windows.push_back(std::make_unique<fake_window>());
        fake_window* w = windows.back().get();
        std::copy(b.begin(), b.end(), w->bounds);
        w->floating = floating;
        return w;
    }
};

// The table's lambdas capture nothing and find the fake windows through this pointer. It must be
// set before any of them runs and stay set until the last window is gone.
fake_os* g_os = nullptr;

// A halden_window pointer is just a handle in these tests: it is made by hw(), turned back here,
// and not read as a halden_window by the fake table.
fake_window* fw(halden_window* w)
{
    return reinterpret_cast<fake_window*>(w);
}

halden_window* hw(fake_window* w)
{
    return reinterpret_cast<halden_window*>(w);
}

// Builds the function table that replaces the OS. Everything it does lands in *g_os, where a test
// can set a window's bounds or read what was created and destroyed.
gui_os_windows fake_table()
{
    gui_os_windows t{};
    t.count_windows = [] { return int(g_os->alive().size()); };
    t.get_nth_window = [](int n) -> halden_window* {
        auto a = g_os->alive();
        // An index outside the living windows gives null instead of reading past the list.
        return n >= 0 && n < int(a.size()) ? hw(a[size_t(n)]) : nullptr;
    };
    // The bounds, the hint and the floating flag are kept; the two unnamed numbers are ignored.
    t.create_new_window = [](int, const int* os_bounds, int, void* hint, int floating) -> halden_window* {
        ++g_os->created;
        fake_window* w = g_os->add({os_bounds[0], os_bounds[1], os_bounds[2], os_bounds[3]}, floating);
        w->hint = hint;
        return hw(w);
    };
    // Null is accepted and does nothing.
    t.window_destroy = [](halden_window* w) {
        if (w) fw(w)->alive = false;
    };
    t.window_get_global_bounds = [](halden_window* w, int* out) { std::copy(fw(w)->bounds, fw(w)->bounds + 4, out); };
    t.get_global_desktop = [](int* out) { std::copy(g_os->desktop, g_os->desktop + 4, out); };
    // Global and OS coordinates are the same here, so a position can be compared with a fake
    // window's bounds without conversion.
    t.map_global_to_os_bounds = [](const int* g, int* os) { std::copy(g, g + 4, os); };
    // A caller may ask for one of the two values and pass null for the other.
    t.window_get_hint_and_floating = [](halden_window* w, void** hint, int* floating) {
        if (hint) *hint = fw(w)->hint;
        if (floating) *floating = fw(w)->floating;
    };
    return t;
}

using rect4 = std::array<int, 4>;

// A client controller whose root widget has the given bounds and minimum size.
struct client_ctl : log_ctl {
    // The root's bounds are where the window's content starts out: a client made with {20, 30,
    // 220, 130} reports just that position once it is wrapped. The minimum size matters to the
    // size-to-content test.
    client_ctl(const std::string& name, ctl_log* log, rect4 b, int min_w = 0, int min_h = 0) : log_ctl(name, log)
    {
        auto* root = new sized_leaf(nullptr, min_w, min_h);
        root->set_bounds(b.data());
        set_this_as_my_root_widget(root);
    }
};

// Gives each test a fake OS, a manager and clients that outlive their windows. A test moves time
// with at(), which also fires timers, and lets pending deletions happen with end_frame(); between
// the two calls it can look at half-finished states.
class FloatingWindow : public controller_test {
protected:
    // g_os comes before the table that reads it, and the table before the manager, so the manager
    // finds the fake OS from its first call.
    void SetUp() override
    {
        controller_test::SetUp();
        g_os = &os;
        gui_set_os_windows(fake_table());
        mgr = std::make_unique<gui_floating_window_mgr>();
    }
    // The manager goes first and the frame end finishes off its windows while their clients still
    // exist. The clients follow, with a frame end of their own. The fake table has to stay until
    // then, because an OS window is destroyed during a frame end.
    void TearDown() override
    {
        mgr.reset();
        end_frame();
        clients.clear();
        end_frame();
        gui_reset_os_windows();
        g_os = nullptr;
        controller_test::TearDown();
    }

    // The fixture owns the client until TearDown. A test in which the client itself must die makes
    // it with new instead, or it would be deleted twice.
    client_ctl* client(const std::string& name, rect4 b = {100, 100, 300, 200})
    {
        clients.push_back(std::make_unique<client_ctl>(name, &log, b));
        return clients.back().get();
    }
    // Null when no window wraps the controller.
    gui_floating_window_controller* win(gui_widget_controller* c) { return mgr->desktop->get_frame(c); }
    // Reads through win(), so the controller must already have a window.
    gui_floating_window_frame* frame(gui_widget_controller* c) { return win(c)->frame; }
    // How far the window is shown, from 0 for hidden to 1 for fully shown; the null means the
    // effect is not asked for.
    float ratio(gui_widget_controller* c) { return mgr->desktop->get_window_xon_state(frame(c), nullptr); }
    // Deletions wait for this call, so a test can check what already holds before it and what
    // holds after it.
    static void end_frame() { gui_widget_controller::end_widgets_per_frame(); }
    // The clock is set before the timers run, so a timer due exactly at t fires within this call:
    // at(1.5f) finishes a hide that ends at 1.5.
    static void at(float t)
    {
        xtim.real_time = t;
        gui_timer::timers_per_frame();
    }
    rect4 position(gui_widget_controller* c)
    {
        rect4 r{};
        mgr->get_window_position(c, r.data());
        return r;
    }
    // The desktop's children as names: the client's name for a frame, "barrier".
    std::vector<std::string> children()
    {
        std::vector<std::string> out;
        gui_desktop_widget* d = mgr->desktop;
        for (int i = 0; i < d->count_children(); ++i) {
            gui_widget* c = d->get_nth_child(i);
            // The barrier belongs to no window, so it is recognised by its pointer before the
            // windows are searched.
            if (c == d->barrier) {
                out.push_back("barrier");
                continue;
            }
            // The question mark stays when no window owns the child, and then fails the comparison
            // in the test.
            std::string name = "?";
            // The cast holds because the clients in these tests are client_ctl objects. The names
            // come out front to back, as the desktop keeps its children.
            for (auto* w : d->windows)
                if (w->frame == c) name = static_cast<client_ctl*>(w->client)->name;
            out.push_back(name);
        }
        return out;
    }
    // A hidden window's controller exists without being the manager's child, so this tells
    // attached windows from detached ones. It is false for an unwrapped controller.
    bool is_child_of_mgr(gui_widget_controller* c)
    {
        return win(c) && win(c)->get_parent_controller() == mgr.get();
    }
    // Looks for the line a controller logs when it goes. The log covers the whole test, so clients
    // need different names for the answer to mean one of them.
    bool dying(const std::string& name)
    {
        for (auto& l : log)
            if (l == name + " dying") return true;
        return false;
    }

    // Declared ahead of the manager and the clients, so it is destroyed after them.
    fake_os os;
    std::unique_ptr<gui_floating_window_mgr> mgr;
    std::vector<std::unique_ptr<client_ctl>> clients;
};

// ---------------------------------------------------------------------------
// the manager

TEST_F(FloatingWindow, ACreatedWindowIsHiddenUntilShownAndShownAtOnceWithoutATransition)
{
    client_ctl* a = client("a", {20, 30, 220, 130});
    mgr->create_window(a, 0, gui_window_style_framed, false);
    EXPECT_EQ("Floating window mgr", mgr->get_name());
    EXPECT_EQ("frame", win(a)->get_name());
    EXPECT_TRUE(mgr->has_window(a));
    EXPECT_FALSE(mgr->window_is_visible(a));
    EXPECT_EQ(nullptr, frame(a)->get_parent());
    EXPECT_EQ(0.0f, frame(a)->get_own_opacity());
    EXPECT_EQ(frame(a), a->get_root_widget()->get_parent());
    EXPECT_EQ((rect4{20, 30, 220, 130}), position(a));
    EXPECT_FALSE(is_child_of_mgr(a));
    EXPECT_EQ(win(a), a->get_parent_controller());

    client_ctl* b = client("b");
    mgr->create_window(b, 0, gui_window_style_framed, true);
    EXPECT_TRUE(mgr->window_is_visible(b));
    // An immediate show leaves no transition entry behind.
    EXPECT_EQ(0u, mgr->desktop->xon_states.count(frame(b)));
    EXPECT_TRUE(is_child_of_mgr(b));
    EXPECT_EQ(mgr->desktop, frame(b)->get_parent());
}

// The list runs front to back, higher layers first, and a new window goes to the end of its layer.
// The steps give top, a, b; showing b makes it top, b, a; c then joins at the end. Being in front
// is judged within the layer, so top does not count against a.
TEST_F(FloatingWindow, ALaterWindowStandsBehindItsLayerUntilShownOrRaised)
{
    client_ctl* a = client("a");
    client_ctl* b = client("b");
    client_ctl* c = client("c");
    client_ctl* top = client("top");
    mgr->create_window(a, 1, gui_window_style_framed, false);
    mgr->create_window(top, 5, gui_window_style_framed, false);
    mgr->create_window(b, 1, gui_window_style_framed, false);
    EXPECT_TRUE(mgr->is_window_in_front(a));
    EXPECT_FALSE(mgr->is_window_in_front(b));
    mgr->set_window_visible(b, 1, gui_window_effect_none, 0);
    mgr->create_window(c, 1, gui_window_style_framed, false);
    // Copied as base pointers so that the list can be compared with a literal one.
    std::vector<gui_widget_controller*> order(mgr->desktop->windows.begin(), mgr->desktop->windows.end());
    EXPECT_EQ((std::vector<gui_widget_controller*>{win(top), win(b), win(a), win(c)}), order);
    EXPECT_TRUE(mgr->is_window_in_front(b));
    mgr->bring_window_to_front(c);
    EXPECT_TRUE(mgr->is_window_in_front(c));
    EXPECT_FALSE(mgr->is_window_in_front(b));
}

TEST_F(FloatingWindow, AFadeHideEndsWithTheTimerAndAToggleTurnsItBack)
{
    client_ctl* a = client("a");
    mgr->create_window(a, 0, gui_window_style_framed, true);
    at(1.0f);
    mgr->set_window_visible(a, 0, gui_window_effect_fade, 0.5f);
    // Visibility reports where the window is heading, so it is false as soon as the hide starts,
    // although the frame stays on the desktop until the timer fires at 1.0 + 0.5 = 1.5.
    EXPECT_FALSE(mgr->window_is_visible(a));
    at(1.49f);
    EXPECT_EQ(mgr->desktop, frame(a)->get_parent());
    EXPECT_TRUE(is_child_of_mgr(a));
    at(1.5f);
    EXPECT_EQ(nullptr, frame(a)->get_parent());
    EXPECT_EQ(0.0f, frame(a)->get_own_opacity());
    EXPECT_FALSE(is_child_of_mgr(a));

    mgr->set_window_visible(a, 1, gui_window_effect_none, 0);
    at(2.0f);
    mgr->set_window_visible(a, 0, gui_window_effect_fade, 0.5f);
    at(2.25f);
    // The second hide runs from 2.0 to 2.5 and is half done at 2.25.
    EXPECT_FLOAT_EQ(0.5f, ratio(a));
    mgr->toggle_window_visible(a, gui_window_effect_fade, 0.5f);
    EXPECT_TRUE(mgr->window_is_visible(a));
    // Copied now, because the entry is gone once the show has ended. Turning back starts from the
    // current ratio and needs just the missing half of the duration: 2.25 + 0.5 * 0.5 = 2.5.
    const gui_window_xon_info x = mgr->desktop->xon_states.at(frame(a));
    EXPECT_FLOAT_EQ(0.5f, x.start_ratio);
    EXPECT_FLOAT_EQ(2.5f, x.end_time);
    // The hide would have removed the frame at 2.5; at 2.6 the frame is still there, fully shown
    // and with no transition left.
    at(2.6f);   // the hide's timer was cancelled
    EXPECT_EQ(mgr->desktop, frame(a)->get_parent());
    EXPECT_EQ(1.0f, ratio(a));
    EXPECT_EQ(0u, mgr->desktop->xon_states.count(frame(a)));
}

// Limits are minimum width, minimum height, maximum width, maximum height. The left and bottom
// edges stay as asked and the others give way: a request of 50 by 20 with a minimum of 100 by 50
// ends at 10 + 100 = 110 and 20 + 50 = 70. Inverted bounds collapse to zero size at the asked
// corner.
TEST_F(FloatingWindow, SetWindowPositionKeepsTheSizeLimits)
{
    struct row {
        const char* name;
        rect4 limits, asked, want;
    };
    const row rows[] = {
        {"default limits", {-1, -1, 32767, 32767}, {10, 20, 410, 320}, {10, 20, 410, 320}},
        {"below the minimum", {100, 50, 32767, 32767}, {10, 20, 60, 40}, {10, 20, 110, 70}},
        {"above the maximum", {-1, -1, 200, 100}, {10, 20, 610, 520}, {10, 20, 210, 120}},
        {"inverted, default limits", {-1, -1, 32767, 32767}, {300, 300, 100, 100}, {300, 300, 300, 300}},
    };
    client_ctl* a = client("a");
    mgr->create_window(a, 0, gui_window_style_framed, true);
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // The limits go in first because set_window_position applies those in force when it is
        // called.
        mgr->set_window_resizing_limits(a, r.limits.data());
        mgr->set_window_position(a, r.asked.data());
        EXPECT_EQ(r.want, position(a));
    }
}

TEST_F(FloatingWindow, PoppingOutMakesAFloatingOSWindowAndBackDestroysIt)
{
    // The main window is there beforehand, so the popped-out one is the second in the list.
    os.add({0, 0, 1000, 800});
    client_ctl* a = client("a", {100, 100, 300, 250});
    mgr->create_window(a, 0, gui_window_style_framed, true);
    mgr->set_window_positioning_mode(a, gui_window_position_os_window);
    ASSERT_EQ(2u, os.alive().size());
    fake_window* popped = os.alive()[1];
    EXPECT_EQ(win(a), popped->hint);
    EXPECT_EQ(1, popped->floating);
    // Both x edges move by the same amount, so the width stays 200 and the window is just
    // displaced.
    popped->bounds[0] = 500;   // the OS moved it: the next repack follows
    popped->bounds[2] = 700;
    // For a popped-out window the OS bounds are the ones that count: the repack reads them back
    // into the window's position.
    gui_repack_recursive(mgr->desktop, os.desktop);
    EXPECT_EQ((rect4{500, 100, 700, 250}), position(a));
    mgr->set_window_positioning_mode(a, gui_window_position_free);
    // Coming back keeps the size, 200 by 150, and puts the lower left corner at (10, 10).
    EXPECT_EQ((rect4{10, 10, 210, 160}), position(a));
    EXPECT_FALSE(popped->alive);
    EXPECT_EQ(1u, os.alive().size());
}

// No main window is added here, so the popped-out one is the sole OS window. It is checked after
// the frame end, when the window controller that holds it has been deleted.
TEST_F(FloatingWindow, AnOSWindowGoesWithItsWindowController)
{
    client_ctl* a = client("a");
    mgr->create_window(a, 0, gui_window_style_framed, true);
    mgr->set_window_positioning_mode(a, gui_window_position_os_window);
    ASSERT_EQ(1u, os.alive().size());
    mgr->destroy_window(a);
    end_frame();
    EXPECT_TRUE(os.alive().empty());
}

// One window is shown and one hidden, because they hang differently: the shown one is linked to
// the manager and the desktop, the hidden one is not. Both ways must leave the client with no
// parent of any kind.
TEST_F(FloatingWindow, DestroyingAWindowLeavesTheClientAliveAndDetached)
{
    client_ctl* a = client("a");
    client_ctl* b = client("b");
    mgr->create_window(a, 0, gui_window_style_framed, true);
    mgr->create_window(b, 0, gui_window_style_framed, false);
    for (client_ctl* c : {a, b}) {
        SCOPED_TRACE(c->name);
        EXPECT_TRUE(mgr->destroy_window(c));
        // The window can no longer be looked up at once, even though its controller is deleted
        // later, at the frame end.
        EXPECT_FALSE(mgr->has_window(c));
        end_frame();
        EXPECT_FALSE(dying(c->name));
        EXPECT_EQ(nullptr, c->get_root_widget()->get_parent());
        EXPECT_EQ(nullptr, c->get_parent_controller());
        EXPECT_EQ(nullptr, c->get_command_parent());
    }
    EXPECT_TRUE(mgr->get_child_controllers().empty());
    EXPECT_EQ(0, mgr->desktop->count_children());
}

// Destruction from the other two directions: the client is deleted under its window, and the
// window's close takes the client along. The clients that must die are made with new because the
// fixture would delete them again.
TEST_F(FloatingWindow, TheClientsDeathTakesItsWindowAndCloseDeletesKillsTheClient)
{
    auto* a = new client_ctl("a", &log, {100, 100, 300, 200});
    mgr->create_window(a, 0, gui_window_style_framed, true);
    delete a;
    // Lookup and desktop are cleaned up within the client's destruction; the window's controller
    // leaves the manager at the frame end.
    EXPECT_FALSE(mgr->has_window(a));
    EXPECT_EQ(0, mgr->desktop->count_children());
    end_frame();
    EXPECT_TRUE(mgr->get_child_controllers().empty());

    auto* b = new client_ctl("b", &log, {100, 100, 300, 200});
    mgr->create_window(b, 2, gui_window_style_framed, true);
    mgr->set_window_flags(b, gui_window_flag_close_deletes);
    // Layer 2 is the modal layer, so showing this window has put up the barrier.
    ASSERT_NE(nullptr, mgr->desktop->barrier);
    win(b)->do_close();
    // Closing merely schedules the deletion, so the client is still alive until the frame end.
    EXPECT_FALSE(dying("b"));
    end_frame();
    EXPECT_TRUE(dying("b"));
    EXPECT_FALSE(mgr->has_window(b));
    EXPECT_EQ(nullptr, mgr->desktop->barrier) << "the modal window's barrier goes with it";

    client_ctl* c = client("c");
    mgr->create_window(c, 0, gui_window_style_framed, true);
    win(c)->do_close();   // without close-deletes: hidden at once
    EXPECT_FALSE(mgr->window_is_visible(c));
    EXPECT_EQ(nullptr, frame(c)->get_parent());
}

// The manager's calls report false for an unknown controller, and the last lines check that no OS
// window and no child controller was made on the way.
TEST_F(FloatingWindow, CallsNamingAControllerNoWindowWrapsDoNothing)
{
    client_ctl* stranger = client("stranger");
    int b[4] = {0, 0, 10, 10};
    EXPECT_FALSE(mgr->destroy_window(stranger));
    EXPECT_FALSE(mgr->set_window_visible(stranger, 1, gui_window_effect_fade, 1));
    EXPECT_FALSE(mgr->toggle_window_visible(stranger, gui_window_effect_fade, 1));
    EXPECT_FALSE(mgr->window_is_visible(stranger));
    EXPECT_FALSE(mgr->bring_window_to_front(stranger));
    EXPECT_FALSE(mgr->is_window_in_front(stranger));
    EXPECT_FALSE(mgr->set_window_title(stranger, "t"));
    EXPECT_FALSE(mgr->set_window_flags(stranger, 1));
    EXPECT_FALSE(mgr->set_window_gravity(stranger, 1, 1));
    EXPECT_FALSE(mgr->set_window_position(stranger, b));
    EXPECT_FALSE(mgr->get_window_position(stranger, b));
    EXPECT_FALSE(mgr->set_window_resizing_limits(stranger, b));
    EXPECT_FALSE(mgr->set_window_positioning_mode(stranger, 3));
    EXPECT_EQ(nullptr, mgr->desktop->get_frame(stranger));
    EXPECT_EQ(nullptr, mgr->desktop->recover_frame(stranger->get_root_widget()));
    EXPECT_EQ(0, os.created);
    EXPECT_TRUE(mgr->get_child_controllers().empty());
}

// The three windows cover the states that hold extra resources: a plain shown one, a modal one
// with its barrier, and one in the middle of hiding with a timer due at 1.
TEST_F(FloatingWindow, TheManagerDiesCleanlyWithShownAndHidingWindows)
{
    client_ctl* a = client("a");
    client_ctl* b = client("b");
    client_ctl* c = client("c");
    mgr->create_window(a, 0, gui_window_style_framed, true);
    mgr->create_window(b, 2, gui_window_style_framed, true);
    mgr->create_window(c, 0, gui_window_style_framed, true);
    mgr->set_window_visible(c, 0, gui_window_effect_fade, 1);
    mgr.reset();
    end_frame();
    // A timer left behind would fire here and reach a window that no longer exists.
    at(2);   // the hiding window's timer is gone with it
    for (client_ctl* k : {a, b, c}) {
        SCOPED_TRACE(k->name);
        EXPECT_FALSE(dying(k->name));
        EXPECT_EQ(nullptr, k->get_parent_controller());
        EXPECT_EQ(nullptr, k->get_root_widget()->get_parent());
    }
}

// Colour is cleared when the bounds equal those of a floating OS window on all four sides; the
// last row differs by one in the top edge and gets a depth clear.
TEST_F(FloatingWindow, TheEraseClearsColourOnlyForAFloatingOSWindowOfTheseBounds)
{
    halden_test::gl_recorded_context gl;
    // Added with floating left at 0, so its bounds match and still do not qualify.
    os.add({0, 0, 1000, 800});
    os.add({50, 60, 250, 260}, 1);
    struct row {
        const char* name;
        rect4 bounds;
        bool colour;
    };
    const row rows[] = {
        {"the floating window", {50, 60, 250, 260}, true},
        {"the main window", {0, 0, 1000, 800}, false},
        {"no window's bounds", {50, 60, 250, 261}, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // The recorder starts empty for each row, so the single glClear found belongs to that row.
        gl.gl.clear();
        mgr->bkgnd_erase_per_frame(r.bounds.data());
        const auto clears = gl.gl.calls_to("glClear");
        ASSERT_EQ(1u, clears.size());
        EXPECT_EQ(r.colour ? halden_test::gl_call("glClear", GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT)
                           : halden_test::gl_call("glClear", GL_DEPTH_BUFFER_BIT),
                  clears[0]);
        EXPECT_EQ(r.colour ? 1 : 0, gl.gl.count("glClearColor"));
    }
}

// ---------------------------------------------------------------------------
// the desktop: order, barrier, ratios, placement

TEST_F(FloatingWindow, ModalWindowsStandInFrontWithTheBarrierBehindTheFirstVisible)
{
    client_ctl* m1 = client("m1");
    client_ctl* m2 = client("m2");
    client_ctl* w0 = client("w0");
    mgr->create_window(m1, 2, gui_window_style_framed, true);
    mgr->create_window(m2, 2, gui_window_style_framed, true);
    mgr->create_window(w0, 0, gui_window_style_framed, true);
    EXPECT_EQ((std::vector<std::string>{"m2", "barrier", "m1", "w0"}), children());
    EXPECT_EQ(win(m2), mgr->desktop->get_top_modal());

    client_ctl* hidden = client("hidden");   // a hidden modal at the front is skipped
    mgr->create_window(hidden, 2, gui_window_style_framed, false);
    // Raising a hidden window changes the list of windows and not the desktop's children, since
    // its frame is not attached.
    mgr->bring_window_to_front(hidden);
    EXPECT_EQ(win(hidden), mgr->desktop->windows.front());
    EXPECT_EQ((std::vector<std::string>{"m2", "barrier", "m1", "w0"}), children());

    client_ctl* above = client("above");   // any window above the modal layer: no barrier
    // This window is never shown, yet its place ahead of the modal layer is enough to leave no top
    // modal, no barrier and a modal ratio of 0.
    mgr->create_window(above, 3, gui_window_style_framed, false);
    EXPECT_EQ(nullptr, mgr->desktop->get_top_modal());
    mgr->desktop->sync_child_order();
    EXPECT_EQ((std::vector<std::string>{"m2", "m1", "w0"}), children());
    EXPECT_EQ(0.0f, mgr->desktop->get_modal_ratio());
}

// The click point (200, 150) lies inside back and outside modal, so the barrier's place at the
// front of the hits shows that it stops clicks meant for the window behind.
TEST_F(FloatingWindow, AModalFadingInDimsByItsRatioAndBlocksFromTheFirstFrame)
{
    client_ctl* back = client("back", {0, 0, 400, 300});
    client_ctl* modal = client("modal", {500, 500, 600, 600});
    mgr->create_window(back, 0, gui_window_style_framed, true);
    // Lays the frames out first, so that the hit test works on real bounds.
    gui_repack_recursive(mgr->desktop, os.desktop);
    at(10);
    mgr->create_window(modal, 2, gui_window_style_framed, false);
    mgr->set_window_visible(modal, 1, gui_window_effect_fade, 1);
    std::vector<gui_widget*> hits;
    mgr->desktop->get_all_click_eligible_widgets_recursive(200, 150, 1, 1, hits);
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(mgr->desktop->barrier, hits.front());

    struct row {
        float t, ratio;
    };
    // The fade starts at 10 and takes 1 s, so the ratio is the time less 10. At 10.0 the barrier
    // is still invisible and must block all the same.
    for (const row r : {row{10.0f, 0.0f}, row{10.25f, 0.25f}, row{10.5f, 0.5f}, row{11.0f, 1.0f}}) {
        SCOPED_TRACE(r.t);
        at(r.t);
        const int b[4] = {0, 0, 1000, 800};
        EXPECT_EQ(1, mgr->desktop->want_composite_child(1, mgr->desktop->barrier, b));
        EXPECT_FLOAT_EQ(r.ratio, mgr->desktop->barrier->get_opacity());
        hits.clear();
        mgr->desktop->get_all_click_eligible_widgets_recursive(200, 150, 1, 1, hits);
        ASSERT_FALSE(hits.empty());
        EXPECT_EQ(mgr->desktop->barrier, hits.front());
    }
}

// The ratios combine as layers of dimming: 1 - (1 - 0.5) * (1 - 0.5) = 0.75. Once m2 is fully
// shown its factor is 0 and the result is 1, whatever m1 does. Hidden modals add nothing.
TEST_F(FloatingWindow, TheModalRatioFoldsTheLeadingModalWindows)
{
    client_ctl* m1 = client("m1");
    client_ctl* m2 = client("m2");
    mgr->create_window(m1, 2, gui_window_style_framed, false);
    mgr->create_window(m2, 2, gui_window_style_framed, false);
    EXPECT_EQ(0.0f, mgr->desktop->get_modal_ratio());
    mgr->set_window_visible(m1, 1, gui_window_effect_fade, 1);
    mgr->set_window_visible(m2, 1, gui_window_effect_fade, 1);
    at(0.5f);
    EXPECT_FLOAT_EQ(0.75f, mgr->desktop->get_modal_ratio());
    mgr->set_window_visible(m2, 1, gui_window_effect_none, 0);
    EXPECT_FLOAT_EQ(1.0f, mgr->desktop->get_modal_ratio());
}

// A hide may have a duration without an effect. The frame then stays attached for the full second,
// but its compositing draws nothing.
TEST_F(FloatingWindow, AHideWithNoEffectDrawsNothingUntilTheTimerTakesTheFrame)
{
    client_ctl* a = client("a");
    mgr->create_window(a, 0, gui_window_style_framed, true);
    mgr->set_window_visible(a, 0, gui_window_effect_none, 1);
    // The content bounds widened by the framed style's margin of 15.
    const int b[4] = {85, 85, 315, 215};
    for (float t : {0.25f, 0.75f}) {
        SCOPED_TRACE(t);
        at(t);
        EXPECT_EQ(2, mgr->desktop->want_composite_child(0, frame(a), b));
        // Set to an impossible value first, so the check proves that the call wrote the effect.
        gui_window_effect e = -1;
        mgr->desktop->get_window_xon_state(frame(a), &e);
        EXPECT_EQ(gui_window_effect_none, e);
        halden_test::gl_recorded_context gl;
        // No image and no texture coordinates are passed; that works because this branch must
        // issue no GL call at all.
        mgr->desktop->do_composite_child(0, frame(a), nullptr, nullptr, b);
        EXPECT_TRUE(gl.gl.calls().empty());
    }
    at(1.0f);
    EXPECT_EQ(nullptr, frame(a)->get_parent());
}

// A hide begun at ratio 0.5 has half the way to go, so it takes half of its 1 s and ends at 0.5 +
// 0.5 = 1.0. At 0.75 half of that time is gone and the ratio is 0.5 * 0.5 = 0.25.
TEST_F(FloatingWindow, AHideHalfWayThroughAShowTakesHalfTheTime)
{
    client_ctl* a = client("a");
    mgr->create_window(a, 0, gui_window_style_framed, false);
    mgr->set_window_visible(a, 1, gui_window_effect_fade, 1);
    at(0.5f);
    mgr->set_window_visible(a, 0, gui_window_effect_fade, 1);
    const gui_window_xon_info x = mgr->desktop->xon_states.at(frame(a));
    EXPECT_FLOAT_EQ(0.5f, x.start_ratio);
    EXPECT_FLOAT_EQ(1.0f, x.end_time);
    at(0.75f);
    EXPECT_FLOAT_EQ(0.25f, ratio(a));
    EXPECT_EQ(mgr->desktop, frame(a)->get_parent());
    at(1.0f);
    EXPECT_EQ(nullptr, frame(a)->get_parent());
}

// The expected answers are 0 for nothing to draw, 1 for a shown window, 2 during a transition and
// 3 for a shown frosted one. A transition outranks the style, and a fade-in at its very start has
// ratio 0 and gives 0.
TEST_F(FloatingWindow, TheCompositingAnswerFollowsTheRatioAndTheStyle)
{
    struct row {
        const char* name;
        int style;
        float seconds;   // of a fade-in started at 0; 0: shown at once; -1: hidden
        float now;
        int want;
    };
    const row rows[] = {
        {"hidden", gui_window_style_framed, -1, 0, 0},
        {"fading in", gui_window_style_framed, 1, 0.5f, 2},
        {"fading in, frosted", gui_window_style_frosted, 1, 0.5f, 2},
        {"at the start of a fade-in", gui_window_style_framed, 1, 0, 0},
        {"shown", gui_window_style_framed, 0, 0, 1},
        {"shown, plain", gui_window_style_plain, 0, 0, 1},
        {"shown, frosted", gui_window_style_frosted, 0, 0, 3},
        {"not a number, framed", gui_window_style_framed, NAN, 0.5f, 1},
        {"not a number, frosted", gui_window_style_frosted, NAN, 0.5f, 3},
    };
    const int b[4] = {0, 0, 10, 10};
    int n = 0;
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // Each row's fade must start at 0, so the clock goes back before the window is made.
        at(0);
        client_ctl* c = client("c" + std::to_string(n++));
        mgr->create_window(c, 0, r.style, false);
        // Written as a negation so that NaN gets through: NaN < 0 is false, and the two NaN rows
        // do call the show, which then counts as finished.
        if (!(r.seconds < 0)) mgr->set_window_visible(c, 1, gui_window_effect_fade, r.seconds);
        at(r.now);
        EXPECT_EQ(r.want, mgr->desktop->want_composite_child(0, frame(c), b));
        mgr->destroy_window(c);
    }
    // A widget that is no window's frame gets the ordinary answer.
    gui_widget other(nullptr, 0);
    EXPECT_EQ(1, mgr->desktop->want_composite_child(0, &other, b));
}

// Free windows move by the desktop's growth times their gravity. From 1000 by 800 to 1200 by 900
// that is 200 and 100: gravity (0, 1) lifts the window by 100, gravity (1, 0) shifts it right by
// 200. The other two modes ignore gravity.
TEST_F(FloatingWindow, ARepackMovesFreeWindowsByGravityAndPlacesTheOthers)
{
    os.add({0, 0, 1000, 800});
    struct row {
        const char* name;
        int mode;
        float gx, gy;
        rect4 want;
    };
    // The centred and the filling window follow the main OS window, which stays 1000 by 800, and
    // not the larger bounds of the second repack. The centred one is 850 by 720 around (500, 400).
    const row rows[] = {
        {"gravity (0, 1)", gui_window_position_free, 0, 1, {100, 200, 300, 300}},
        {"gravity (1, 0)", gui_window_position_free, 1, 0, {300, 100, 500, 200}},
        {"centred", gui_window_position_centered, 0, 1, {75, 40, 925, 760}},
        {"fill", gui_window_position_fill, 0, 1, {0, 0, 1000, 800}},
    };
    std::vector<client_ctl*> cs;
    for (const row& r : rows) {
        client_ctl* c = client(r.name, {100, 100, 300, 200});
        mgr->create_window(c, 0, gui_window_style_framed, true);
        mgr->set_window_gravity(c, r.gx, r.gy);
        mgr->set_window_positioning_mode(c, r.mode);
        cs.push_back(c);
    }
    const int first[4] = {0, 0, 1000, 800};
    // Sets the size that the next repack measures growth against; without an earlier size there is
    // nothing to move by.
    gui_repack_recursive(mgr->desktop, first);
    EXPECT_EQ((rect4{100, 100, 300, 200}), position(cs[0])) << "the first repack moves no free window";
    EXPECT_EQ((rect4{85, 85, 315, 215}), bounds_of(*frame(cs[0])));
    const int second[4] = {0, 0, 1200, 900};
    gui_repack_recursive(mgr->desktop, second);
    for (size_t i = 0; i < cs.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(rows[i].want, position(cs[i]));
        const rect4 w = rows[i].want;
        // The frame reaches 15 beyond the content on each side, while the client's root gets
        // exactly the content bounds.
        EXPECT_EQ((rect4{w[0] - 15, w[1] - 15, w[2] + 15, w[3] + 15}), bounds_of(*frame(cs[i])));
        EXPECT_EQ(w, bounds_of(*cs[i]->get_root_widget()));
    }
}

// Each edge moves in a straight line from the small box {10, 10, 40, 40} to the full bounds. Half
// way, the left edge is (10 + 100) / 2 = 55, the right one (40 + 300) / 2 = 170 and the top (40 +
// 200) / 2 = 120.
TEST(FloatingWindowZoom, TheZoomGrowsOutOfItsSmallBox)
{
    const int b[4] = {100, 100, 300, 200};
    struct row {
        float r;
        rect4 want;
    };
    for (const row& r : {row{0, {10, 10, 40, 40}}, row{0.5f, {55, 55, 170, 120}}, row{1, {100, 100, 300, 200}}}) {
        SCOPED_TRACE(r.r);
        rect4 z{};
        gui_window_zoom_rect(b, r.r, z.data());
        EXPECT_EQ(r.want, z);
    }
}

// ---------------------------------------------------------------------------
// the frame: hit points and drags

TEST_F(FloatingWindow, TheFramesHitPointsFollowTheStyleAndFlags)
{
    client_ctl* a = client("a", {100, 100, 300, 200});
    mgr->create_window(a, 0, gui_window_style_framed, true);
    gui_floating_window_frame* f = frame(a);
    const int all = gui_window_flag_close_box | gui_window_flag_pop_out_box | gui_window_flag_movable |
                    gui_window_flag_resizable;
    const int* content = win(a)->bounds;
    mgr->set_window_flags(a, all);
    rect4 r{};
    ASSERT_TRUE(f->calc_hit_rect_from_content(-2, content, r.data()));
    // Hit -2 is the whole frame, margin included.
    EXPECT_EQ((rect4{85, 85, 315, 215}), r);
    ASSERT_TRUE(f->calc_hit_rect_from_content(0, content, r.data()));
    // The box is 10 wide, centred on the content's left edge and 8 above its top: 100 - 5 = 95 and
    // 200 + 8 - 5 = 203. The second box stands 20 further right.
    EXPECT_EQ((rect4{95, 203, 105, 213}), r);
    ASSERT_TRUE(f->calc_hit_rect_from_content(1, content, r.data()));
    EXPECT_EQ((rect4{115, 203, 125, 213}), r);
    // A miss has no rectangle, so the call reports false.
    EXPECT_FALSE(f->calc_hit_rect_from_content(-3, content, r.data()));

    struct row {
        const char* name;
        int style, flags, x, y, want;
    };
    const int framed = gui_window_style_framed;
    // Taking a flag away lets the point fall through to the next candidate: at (90, 150) in the
    // left band a window that cannot be resized is moved instead, and one that can do neither is
    // not hit.
    const row rows[] = {
        {"close box", framed, all, 100, 208, 0},
        {"top-left corner", framed, all, 90, 210, 3},
        {"top edge", framed, all, 200, 210, 4},
        {"move", framed, all, 200, 150, 10},
        {"content, not movable", framed, all & ~gui_window_flag_movable, 200, 150, -1},
        {"bottom edge", framed, all & ~gui_window_flag_movable, 200, 90, 8},
        {"left band, not resizable", framed, all & ~gui_window_flag_resizable, 90, 150, 10},
        {"left band, neither", framed, gui_window_flag_close_box, 90, 150, -3},
        {"plain, movable", gui_window_style_plain, gui_window_flag_movable, 101, 199, 10},
        {"plain, outside", gui_window_style_plain, gui_window_flag_movable, 90, 150, -3},
        {"inert", gui_window_style_inert, all, 200, 150, -1},
    };
    for (const row& rw : rows) {
        SCOPED_TRACE(rw.name);
        // The style is written straight into the window controller, so one window can serve all
        // the rows.
        win(a)->style = rw.style;
        mgr->set_window_flags(a, rw.flags);
        EXPECT_EQ(rw.want, f->find_hit_point(rw.x, rw.y, content));
    }
    win(a)->style = gui_window_style_plain;
    // The frame's own bounds change at the next repack, not when the style is set.
    gui_repack_recursive(mgr->desktop, os.desktop);
    EXPECT_EQ((rect4{100, 100, 300, 200}), bounds_of(*f)) << "the plain style adds no margin";
}

// An edge drag moves the pressed edge and holds the opposite one. Dragging the left edge by 120
// asks for 220, but a minimum width of 100 stops it at 300 - 100 = 200. The corner drag asks for a
// bottom of -290, and the maximum height of 150 stops it at 200 - 150 = 50.
TEST_F(FloatingWindow, DragsMoveAndResizeWithinTheLimitsAndTheDesktop)
{
    struct row {
        const char* name;
        rect4 limits;
        float px, py;              // press
        float dx, dy;              // drag to
        rect4 want;
    };
    const row rows[] = {
        {"move", {-1, -1, 32767, 32767}, 200, 150, 250, 170, {150, 120, 350, 220}},
        {"left edge to the minimum", {100, -1, 32767, 32767}, 92, 150, 212, 150, {200, 100, 300, 200}},
        {"left edge past the right", {-1, -1, 32767, 32767}, 92, 150, 500, 150, {300, 100, 300, 200}},
        {"corner past the maximum height", {-1, -1, 32767, 150}, 310, 90, 320, -300, {100, 50, 310, 200}},
        {"move above the desktop's top", {-1, -1, 32767, 32767}, 200, 150, 200, 900, {100, 722, 300, 822}},
        {"move past the left", {-1, -1, 32767, 32767}, 200, 150, -50, 150, {-90, 100, 110, 200}},
    };
    client_ctl* a = client("a");
    mgr->create_window(a, 0, gui_window_style_framed, true);
    mgr->set_window_flags(a, gui_window_flag_movable | gui_window_flag_resizable);
    gui_floating_window_frame* f = frame(a);
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const int start[4] = {100, 100, 300, 200};
        mgr->set_window_resizing_limits(a, r.limits.data());
        // Each row starts from the same place, since a drag leaves the window where it ended. The
        // limits are set before it because they apply to this call too.
        mgr->set_window_position(a, start);
        ASSERT_EQ(gui_ate_it, f->click_down(r.px, r.py, 0, 1));
        f->click_drag(r.dx, r.dy, 0);
        f->click_up(r.dx, r.dy, 0);
        EXPECT_EQ(r.want, position(a));
        // The release puts the pressed hit back to the no-hit value, so the next press starts
        // afresh.
        EXPECT_EQ(-3, f->pressed_hit);
    }
}

// The press picks the box and the release decides. Leaving it and letting go does nothing;
// leaving, coming back and letting go over it still closes the window.
TEST_F(FloatingWindow, TheCloseBoxClosesOnlyWhenReleasedOverIt)
{
    client_ctl* a = client("a");
    mgr->create_window(a, 0, gui_window_style_framed, true);
    mgr->set_window_flags(a, gui_window_flag_close_box | gui_window_flag_movable);
    gui_floating_window_frame* f = frame(a);
    f->click_down(100, 208, 0, 1);
    f->click_drag(200, 150, 0);
    // Cleared while the pointer is away from the pressed box; this is what keeps the first release
    // from closing.
    EXPECT_EQ(0, f->over_pressed_hit);
    f->click_up(200, 150, 0);
    EXPECT_TRUE(mgr->window_is_visible(a));
    EXPECT_EQ((rect4{100, 100, 300, 200}), position(a)) << "a pressed box moves nothing";

    f->click_down(100, 208, 0, 1);
    f->click_drag(200, 150, 0);
    f->click_drag(101, 207, 0);
    f->click_up(101, 207, 0);
    EXPECT_FALSE(mgr->window_is_visible(a));
    EXPECT_EQ(nullptr, f->get_parent());
}

// The content's minimum of 120 by 80 becomes the size. With left 100 and top 200 held, the right
// edge is 100 + 120 = 220 and the bottom 200 - 80 = 120.
TEST_F(FloatingWindow, SizeToContentKeepsTheTopLeftCorner)
{
    clients.push_back(std::make_unique<client_ctl>("a", &log, rect4{100, 100, 300, 200}, 120, 80));
    client_ctl* a = clients.back().get();
    mgr->create_window(a, 0, gui_window_style_framed, true);
    mgr->set_window_flags(a, gui_window_flag_size_to_content);
    // Marks the frame as needing layout, so the repack below recomputes its size.
    frame(a)->inval_repack(gui_repack_self);
    gui_repack_recursive(mgr->desktop, os.desktop);
    EXPECT_EQ((rect4{100, 120, 220, 200}), position(a));
}

// Clicks inside a window that is not in front of its layer must not reach its content: the frame
// is the sole candidate, and pressing it raises the window. In the front window the content comes
// first and the frame after it.
TEST_F(FloatingWindow, BehindAWindowOfItsLayerOnlyTheFrameTakesTheClickAndItRaises)
{
    client_ctl* back = client("back", {100, 100, 300, 200});
    client_ctl* front = client("front", {250, 150, 450, 250});
    mgr->create_window(back, 0, gui_window_style_framed, true);
    mgr->create_window(front, 0, gui_window_style_framed, true);
    gui_repack_recursive(mgr->desktop, os.desktop);
    std::vector<gui_widget*> hits;
    frame(back)->get_all_click_eligible_widgets_recursive(150, 150, 0, 1, hits);
    EXPECT_EQ((std::vector<gui_widget*>{frame(back)}), hits);
    // A value the frame has no reason to choose, so finding it unchanged shows that the cursor
    // request was taken without setting one.
    mouse_cursor_type cur = mc_hidden;
    EXPECT_EQ(frame(back), frame(back)->try_cursor_recursive(150, 150, &cur));
    EXPECT_EQ(mc_hidden, cur);
    hits.clear();
    frame(front)->get_all_click_eligible_widgets_recursive(300, 200, 0, 1, hits);
    EXPECT_EQ((std::vector<gui_widget*>{front->get_root_widget(), frame(front)}), hits);

    EXPECT_EQ(gui_ate_it, frame(back)->click_down(150, 150, 0, 1));
    frame(back)->click_up(150, 150, 0);
    EXPECT_TRUE(mgr->is_window_in_front(back));
    // Raising reorders the desktop's children as well as the list of windows.
    EXPECT_EQ((std::vector<std::string>{"back", "front"}), children());
}

// The window stands behind another of its layer, where a framed one would take the press and come
// forward. The inert one passes on clicks, cursor and tips and leaves the output values as they
// were.
TEST_F(FloatingWindow, TheInertStylePassesEverythingOn)
{
    client_ctl* back = client("back");
    client_ctl* front = client("front");
    mgr->create_window(back, 0, gui_window_style_inert, true);
    mgr->create_window(front, 0, gui_window_style_framed, true);
    gui_floating_window_frame* f = frame(back);
    mouse_cursor_type cur = mc_hidden;
    std::string tip = "keep";
    EXPECT_EQ(gui_pass_it_up, f->click_down(150, 150, 0, 1));
    EXPECT_EQ(gui_pass_it_up, f->cursor_adjust(150, 150, &cur));
    EXPECT_EQ(gui_pass_it_up, f->get_help_tip(150, 150, &tip));
    EXPECT_FALSE(mgr->is_window_in_front(back)) << "never raised by a click";
    EXPECT_EQ(mc_hidden, cur);
    EXPECT_EQ("keep", tip);
}

// ---------------------------------------------------------------------------
// the frame's drawing, into the batched draw context

using FloatingWindowDrawing = controller_frame_test;

// At 0.5 s of a 1 s fade the ratio is 0.5. Panel and border are drawn at half of that, 0.25, while
// the texts keep an alpha of 1.
TEST_F(FloatingWindowDrawing, ThePanelFadesWithTheRatioWhileTheTextsStayWhole)
{
    gui_floating_window_mgr mgr;
    client_ctl a("a", &log, {100, 100, 300, 200});
    mgr.create_window(&a, 0, gui_window_style_framed, false);
    mgr.set_window_flags(&a, gui_window_flag_close_box | gui_window_flag_pop_out_box);
    mgr.set_window_title(&a, "Title");
    mgr.set_window_visible(&a, 1, gui_window_effect_fade, 1);
    xtim.real_time = 0.5f;
    gui_floating_window_frame* f = mgr.desktop->get_frame(&a)->frame;
    const int o[4] = {85, 85, 315, 215};
    f->draw(&ctx, o, o);

    // Looks for a colour command with exactly the resolved colour and this alpha. Exact comparison
    // works because 0.25 has an exact float value.
    const auto has_colour = [&](int slot, float alpha) {
        float rgb[3];
        col_resolve(slot, rgb);
        for (const ctx_cmd& c : ctx.cmds)
            if (c.kind == cmd_color && c.f[0] == rgb[0] && c.f[1] == rgb[1] && c.f[2] == rgb[2] && c.f[3] == alpha)
                return true;
        return false;
    };
    EXPECT_TRUE(has_colour(93, 0.25f)) << "the panel at half the ratio";
    EXPECT_TRUE(has_colour(87, 0.25f)) << "its border";

    std::vector<std::string> texts;
    ASSERT_FALSE(ctx.layers.empty());
    for (const auto& [choice, calls] : ctx.layers[0]) {
        // Texts are grouped by their drawing choice, and the alpha is part of it, so checking the
        // group covers its texts.
        EXPECT_EQ(1.0f, choice.alpha);
        // A string holds text, colour slot and x. The boxes are placed at 100 and 120, the centres
        // of their hit rectangles, and the title at 200, the middle of the content.
        for (const font_call_t& c : calls)
            texts.push_back(c.text + " " + std::to_string(choice.slot) + " " + std::to_string(int(c.x)));
    }
    // The order of the groups does not matter here, so the strings are sorted before they are
    // compared.
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ((std::vector<std::string>{"Title 72 200", "[v] 69 120", "[x] 69 100"}), texts);
    ctx.layers.clear();
    // The client is a local declared after the manager and so dies before it. Destroying the
    // window and ending the frame here detaches it while both still exist.
    mgr.destroy_window(&a);
    gui_widget_controller::end_widgets_per_frame();
}

// Composites the frame's picture during a zoom. The quad drawn must match gui_window_zoom_rect at
// the same ratio, and its alpha is that ratio.
TEST_F(FloatingWindowDrawing, TheZoomDrawsTheImageGrowingOutOfItsSmallBox)
{
    gui_floating_window_mgr mgr;
    client_ctl a("a", &log, {100, 100, 300, 200});
    mgr.create_window(&a, 0, gui_window_style_plain, false);
    mgr.set_window_visible(&a, 1, gui_window_effect_zoom, 1);
    gui_floating_window_frame* f = mgr.desktop->get_frame(&a)->frame;
    // Borrowed at the size of the window; the plain style has no margin, so the frame is 200 by
    // 100 as well. It is returned at the end.
    OGL_framebuffer* image = gui_borrow_fbo(200, 100, gui_fbo_composite);
    ASSERT_NE(nullptr, image);
    // the recorder makes no render textures: a small memory texture stands in for its picture
    auto* px = static_cast<unsigned char*>(std::malloc(16));
    // Two by two pixels of four bytes, all full, so the alpha read back from the drawing is not
    // reduced by the picture.
    std::fill(px, px + 16, 255);
    tman.load_texture_mem_idx(image->tex_ref, 0x2, px, 2, 2, 1, "image");
    const float uv[4] = {0, 0, 1, 1};
    const int b[4] = {100, 100, 300, 200};
    struct row {
        float t;
        span4 at;
        float alpha;
    };
    for (const row& r : {row{0, {10, 10, 40, 40}, 0}, row{0.5f, {55, 55, 170, 120}, 0.5f}}) {
        SCOPED_TRACE(r.t);
        xtim.real_time = r.t;
        // Drops the calls of the row before, so the one run found below is this row's.
        rc.gl.clear();
        mgr.desktop->do_composite_child(0, f, image, uv, b);
        // The quads are joined into runs, so a rectangle drawn in several pieces still counts as
        // one.
        const auto pieces = drawn_runs(drawn());
        ASSERT_EQ(1u, pieces.size());
        EXPECT_EQ(r.at, pieces[0].at);
        EXPECT_FLOAT_EQ(r.alpha, pieces[0].alpha);
    }
    gui_return_fbo(image);
    mgr.destroy_window(&a);
    gui_widget_controller::end_widgets_per_frame();
}

} // namespace
