// The widget controller: the stack of root controllers and the transitions
// it starts, subscriptions pushed once a frame, the walks over the
// controller tree, the end-of-frame deletions, and the frame driver's order
// with recording doubles on the recording GL table.
#include "controller_fixture.h"

#include "gui_2_way_binding.h"
#include "gui_widget_tree.h"

#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <sstream>

using namespace widgets_test;

namespace {

using Controller = controller_test;

// ---------------------------------------------------------------------------
// the stack: scripts of words, one step each

class ControllerStack : public controller_test {
protected:
    // "root a", "push b t" (t's opposite is stored), "push b t u" (u stored),
    // "pop", "pop marker", "pop v", "lock", "unlock", "unlock marker", "unlock v"
    void run(const std::string& script)
    {
        // Steps are separated by semicolons, and an empty script runs none. Words missing from a
        // step stay empty, which xon turns into a null transition, so "pop" and "pop v" share one
        // branch.
        std::istringstream lines(script);
        std::string step;
        while (std::getline(lines, step, ';')) {
            std::istringstream w(step);
            std::string verb, a, b, c;
            w >> verb >> a >> b >> c;
            if (verb == "root") gui_widget_controller::set_root_controller(ctl(a));
            else if (verb == "push") gui_widget_controller::push_widget_controller_OBSOLETE(ctl(a), xon(b), xon(c));
            else if (verb == "pop") gui_widget_controller::pop_widget_controller_OBSOLETE(nullptr, xon(a));
            else if (verb == "lock") gui_widget_controller::lock_transition_OBSOLETE();
            else if (verb == "unlock") gui_widget_controller::unlock_transition_OBSOLETE(xon(a));
            else ADD_FAILURE() << "unknown step " << step;
        }
    }
    // The same name gives the same controller throughout a script, so "root a" and a later mention
    // of a mean one object. The map owns it; the controller stack holds a plain pointer.
    log_ctl* ctl(const std::string& n)
    {
        auto& c = ctls[n];
        if (!c) c = std::make_unique<log_ctl>(n, &log);
        return c.get();
    }
    gui_widget_controller_transition* xon(const std::string& n)
    {
        if (n.empty()) return nullptr;
        // The marker differs from null. On a pop or an unlock, null plays the stored or held
        // return transition, while the marker plays nothing and drops it.
        if (n == "marker") return gui_no_transition;
        // Ownership goes to the controller call. The "gone" entries in the expected logs show it
        // being deleted, even when a pop finds an empty stack.
        return new rec_transition(n, &log);
    }
    // "stack a b | back - t' | playing t' from b"
    static std::string state()
    {
        // The return stack runs parallel to the controller stack, one entry per controller, with
        // "-" where no return transition is stored, as for a root.
        std::string s = "stack";
        for (auto* c : gui_widget_controller::controller_stack) s += " " + rec_transition::who(c);
        s += " | back";
        for (auto* t : gui_widget_controller::return_stack) s += " " + (t ? static_cast<rec_transition*>(t)->name : "-");
        s += " | playing ";
        // The cast has no check: it relies on the scripts' transitions being made by xon and on
        // the marker not being kept as the current transition.
        auto* t = static_cast<rec_transition*>(gui_widget_controller::current_transition);
        s += t ? t->name + " from " + rec_transition::who(gui_widget_controller::current_transition_prev) : "-";
        return s;
    }

    std::map<std::string, std::unique_ptr<log_ctl>> ctls;
};

// Activity calls carry a number: 1 when a controller enters or leaves the stack, 0 when it is
// merely covered or uncovered by another. Hence a push gives "a inactive 0" and "b active 1", and
// the pop gives "b inactive 1" and "a active 0".
TEST_F(ControllerStack, EachChangeSendsItsActivityCallsAndPlaysItsTransition)
{
    struct row {
        const char* name;
        const char* before;   // its calls are not checked
        const char* step;
        // Order counts here: the controller that loses the screen hears of it before the one that
        // gains it, and deleted transitions appear at the point where they go.
        ctl_log calls;
        const char* after;
    };
    // A root set over a pushed controller behaves as a pop followed by a push: a surfaces briefly
    // with "a active 0", is covered again, and the stack ends as a c. Under a lock, the pop's
    // return transition t' is held and starts at the unlock, still leaving from b even though c
    // has been pushed since.
    const row rows[] = {
        {"root over itself", "root a", "root a", {}, "stack a | back - | playing -"},
        {"root over a lone a", "root a", "root b", {"a inactive 1", "b active 1"}, "stack b | back - | playing -"},
        {"root over a pushed b drops b's return transition", "root a;push b t", "root c",
         {"t gone", "b inactive 1", "a active 0", "t' gone", "a inactive 0", "c active 1"},
         "stack a c | back - - | playing -"},
        {"push stores the opposite", "root a", "push b t",
         {"t opposite", "a inactive 0", "b active 1"}, "stack a b | back - t' | playing t from a"},
        {"push keeps a given return", "root a", "push b t u", {"a inactive 0", "b active 1"},
         "stack a b | back - u | playing t from a"},
        {"pop plays the stored opposite", "root a;push b t", "pop",
         {"t gone", "b inactive 1", "a active 0"}, "stack a | back - | playing t' from b"},
        {"pop with the marker plays nothing", "root a;push b t", "pop marker",
         {"t gone", "t' gone", "b inactive 1", "a active 0"}, "stack a | back - | playing -"},
        {"pop with its own transition", "root a;push b t", "pop v",
         {"t gone", "t' gone", "b inactive 1", "a active 0"}, "stack a | back - | playing v from b"},
        {"pop of the last", "root a", "pop", {"a inactive 1"}, "stack | back | playing -"},
        {"pop of nothing", "", "pop v", {"v gone"}, "stack | back | playing -"},
        {"lock, pop and push play the held return once", "root a;push b t;lock", "pop;push c;unlock",
         {"t gone", "b inactive 1", "a active 0", "a inactive 0", "c active 1"},
         "stack a c | back - - | playing t' from b"},
        {"unlock with its own transition drops the held one", "root a;push b t;lock", "pop;unlock v",
         {"t gone", "b inactive 1", "a active 0", "t' gone"}, "stack a | back - | playing v from b"},
        {"unlock with the marker plays nothing", "root a;push b t;lock", "pop;unlock marker",
         {"t gone", "b inactive 1", "a active 0", "t' gone"}, "stack a | back - | playing -"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        run(r.before);
        // Drops the calls of the preparing script, along with any from tearing down the previous
        // row.
        log.clear();
        run(r.step);
        EXPECT_EQ(r.calls, take());
        EXPECT_EQ(r.after, state());
        // The statics have to let go of the controllers before ctls.clear() deletes them, since
        // both stacks and the commander root are plain pointers.
        gui_widget_controller::reset_statics();
        gui_commander::set_root(nullptr);
        log.clear();
        ctls.clear();
    }
}

TEST_F(ControllerStack, PrintsTopFirstOrThatItIsEmpty)
{
    testing::internal::CaptureStdout();
    gui_widget_controller::print_stack();
    EXPECT_EQ("===Widget Stack is Empty===\n", testing::internal::GetCapturedStdout());
    // The controllers are printed from the top down, so b, pushed last, comes first.
    run("root a;push b");
    testing::internal::CaptureStdout();
    gui_widget_controller::print_stack();
    EXPECT_EQ("===Stack Top===\nb\na\n===============\n", testing::internal::GetCapturedStdout());
}

// ---------------------------------------------------------------------------
// subscriptions

class listener : public UTL_listener {
public:
    // Packs both numbers into one: message 7 with parameter 1 is heard as 701.
    void ReceiveMessage(long msg, long param) override { heard.push_back(msg * 100 + param); }
    std::vector<long> heard;
};

TEST_F(Controller, ControlValuesArePushedOnlyWhenTheyChange)
{
    log_ctl c("c", nullptr);
    listener l;
    // The new subscription starts from 0, so a control that stands at 0 causes no message on the
    // first poll.
    c.control_subscribe(1, &l, 7, 1);
    struct frame {
        const char* name;
        float value;
        bool set_first;   // the widget set it through set_control_value
        std::vector<long> heard;
    };
    // The frames run on one controller, so each is compared with the value left by the one before.
    // A value set through set_control_value counts as already known and is not sent back to the
    // listener. A NaN is unequal even to itself, so it is pushed on both polls.
    const frame frames[] = {
        {"stays 0", 0, false, {}},
        {"first change", 0.5f, false, {701}},
        {"unchanged", 0.5f, false, {}},
        {"set by the widget", 0.25f, true, {}},
        {"not a number", std::nanf(""), false, {701}},
        {"still not a number", std::nanf(""), false, {701}},
    };
    for (const frame& f : frames) {
        SCOPED_TRACE(f.name);
        c.value = f.value;
        if (f.set_first) c.set_control_value(1, f.value);
        l.heard.clear();
        c.poll_and_push_providers();
        EXPECT_EQ(f.heard, l.heard);
    }
}

TEST_F(Controller, TextsArePushedWhenTheirHashChanges)
{
    // The hash multiplies by 5 and adds the next byte: 97, then 97 * 5 + 98 = 583, then 583 * 5 +
    // 99 = 3014.
    EXPECT_EQ(3014, gui_text_push_hash("abc"));
    EXPECT_EQ(0, gui_text_push_hash(""));
    EXPECT_EQ(5 * -1 + -2, gui_text_push_hash("\xff\xfe"));   // bytes count as signed
    log_ctl c("c", nullptr);
    listener l;
    c.text_subscribe(2, &l, 3, 0);
    c.poll_and_push_providers();
    EXPECT_TRUE(l.heard.empty()) << "an empty text is no change";
    c.text = "abc";
    c.poll_and_push_providers();
    c.poll_and_push_providers();
    // Two polls followed the change but one message came: the second found the same hash.
    EXPECT_EQ(std::vector<long>{300}, l.heard);
}

TEST_F(Controller, ADeadListenerGoesAtTheNextPushAndItsEntryAtThePollAfter)
{
    // the controller's only window onto its entries: a new subscriber of the
    // same id joins the old entry (and so hears no change it already saw)
    log_ctl c("c", nullptr);
    listener alive;
    auto dead = std::make_unique<listener>();
    c.control_subscribe(1, dead.get(), 1, 0);
    // The listener is destroyed while still subscribed and without unsubscribing, so the
    // controller has to notice by itself that the receiver has gone.
    dead.reset();
    c.poll_and_push_providers();   // no change: nothing pushed, the dead postcard stays
    // Joins the entry that the dead listener opened, because the id is the same. The next change
    // is then sent to both postcards and reaches the live one as 2 * 100 + 0 = 200.
    c.control_subscribe(1, &alive, 2, 0);
    c.value = 1;
    c.poll_and_push_providers();
    EXPECT_EQ(std::vector<long>{200}, alive.heard) << "the dead postcard is sent to nobody";

    // an entry whose only postcard died is dropped at the poll after: a
    // later subscriber then starts from 0 and hears the current value
    log_ctl d("d", nullptr);
    auto gone = std::make_unique<listener>();
    d.control_subscribe(1, gone.get(), 1, 0);
    gone.reset();
    // The change is what triggers a push, and the push is what finds the dead postcard; without it
    // the postcard would stay, as in the first half.
    d.value = 1;
    d.poll_and_push_providers();   // pushed to nobody, the postcard goes
    d.poll_and_push_providers();   // the empty entry goes
    listener late;
    // If the old entry were still there, its last value would be 1 and this listener would hear
    // nothing. A fresh entry starts from 0, so the unchanged value 1 counts as news.
    d.control_subscribe(1, &late, 5, 0);
    d.poll_and_push_providers();
    EXPECT_EQ(std::vector<long>{500}, late.heard);
}

// ---------------------------------------------------------------------------
// walks over the controller tree

TEST_F(Controller, WalksSkipChildrenRemovedMeanwhileAndLeaveNewOnesForNextFrame)
{
    log_ctl p("p", &log), a("a", &log), b("b", &log);
    auto* n = new log_ctl("n", &log);   // owned by p once adopted
    for (log_ctl* c : {&p, &a, &b, n}) c->log_frames = true;
    p.adopt(&a);
    p.adopt(&b);
    // Changes p's children while p is walking over them: b must not be visited after its removal,
    // and n has to wait for the next walk.
    a.on_pre = [&] {
        p.drop(&b);
        p.adopt(n);
        a.on_pre = nullptr;
    };
    gui_widget_controller::pre_per_frame_recursive(&p);
    EXPECT_EQ((ctl_log{"p pre", "a pre"}), take());
    gui_widget_controller::pre_per_frame_recursive(&p);
    EXPECT_EQ((ctl_log{"p pre", "a pre", "n pre"}), take());

    gui_widget_controller::set_root_controller(&p);
    EXPECT_EQ((ctl_log{"p active 1", "a active 1", "n active 1"}), take()) << "parents hear first";
    // Dropping a child from a controller that is on the stack makes the child inactive straight
    // away, so the later change of root does not tell it a second time.
    p.drop(&a);
    EXPECT_EQ((ctl_log{"a inactive 1"}), take());
    gui_widget_controller::set_root_controller(nullptr);
    EXPECT_EQ((ctl_log{"p inactive 1", "n inactive 1"}), take());
}

TEST_F(Controller, AChildLeavesItsParentWhenDeletedAndGoesWithIt)
{
    auto p = std::make_unique<log_ctl>("p", &log);
    auto* a = new log_ctl("a", &log);
    auto* b = new log_ctl("b", &log);
    p->adopt(a);
    p->adopt(b);
    // Deleting a child takes it out of its parent's list. Otherwise p would delete it again when
    // it goes itself.
    delete a;
    EXPECT_EQ(1u, p->get_child_controllers().size());
    log.clear();
    p.reset();
    // The parent's own entry comes first because its derived destructor runs before the base class
    // deletes the remaining children.
    EXPECT_EQ((ctl_log{"p dying", "b dying"}), take());
}

// ---------------------------------------------------------------------------
// the frame driver on the recording GL table

class log_timer : public gui_timer {
public:
    explicit log_timer(ctl_log* log) : gui_timer(0), log(log) {}
    void timer_fired() override
    {
        log->push_back("timer");
        if (on_fire) on_fire();
    }
    ctl_log* log;
    // Lets a test look at the state at the moment the timers run. Empty by default, in which case
    // the timer just logs.
    std::function<void()> on_fire;
};

// Being constructed is enough to be polled: the tests never hand it to the driver. Answering false
// means no change is reported, so the poll has no further effect on the expected log.
class log_binding : public abstract_2_way_binding_provider {
public:
    explicit log_binding(ctl_log* log) : log(log) {}
    bool data_model_changed_since_last_frame() override
    {
        log->push_back("binding");
        return false;
    }
    ctl_log* log;
};

// Queued by its construction alone. The test creates it with new and keeps no pointer to it.
class log_defer : public gui_defer {
public:
    explicit log_defer(ctl_log* log) : log(log) {}
    void do_deferred_work() override { log->push_back("deferred"); }
    ctl_log* log;
};

using ControllerFrame = controller_frame_test;

TEST_F(ControllerFrame, TheDriverRunsItsStepsInOrder)
{
    auto a = screen_ctl("a");
    a->log_frames = true;
    log_timer timer(&log);
    timer.timer_start();
    log_binding binding(&log);
    auto* doomed = new log_ctl("doomed", &log);
    // Scheduled before the frame starts, yet it dies as the last step, after the deferred work, so
    // steps in between may still use a controller that is due to go.
    doomed->schedule_delete();
    // the resource cache's stamp moves on between the timers and the controllers
    unsigned char stamp_in_timer = 0, stamp_in_pre = 0;
    // The stamp on a fetched resource shows which cache frame it was used in; fetching the same
    // image from two steps tells whether the cache moved on between them.
    timer.on_fire = [&] { stamp_in_timer = fetch_resource("knob.png", true)->frame; };
    a->on_pre = [&] {
        stamp_in_pre = fetch_resource("knob.png", true)->frame;
        // Created in the middle of the frame and still run in the same frame, since the deferred
        // work comes after the controllers' steps.
        new log_defer(&log);
    };
    gui_widget_controller::set_root_controller(a.get());
    // Removes the activity call that setting the root logged, leaving the log to the driver.
    log.clear();
    gui_widget_controller::LEGACY_do_widgets_per_frame();
    EXPECT_EQ((ctl_log{"timer", "binding", "a pre", "a repack", "a erase", "a drawn at 0 0", "a post", "deferred",
                       "doomed dying"}),
              log);
    // The stamp is one byte, so the sum is cut back to a byte: after 255 comes 0.
    EXPECT_EQ((unsigned char)(stamp_in_timer + 1), stamp_in_pre);
    int b[4];
    a->get_bounds(b);
    // The repack step has stretched the root controller over the whole 640 by 480 screen.
    EXPECT_EQ((std::array<int, 4>{0, 0, 640, 480}), (std::array<int, 4>{b[0], b[1], b[2], b[3]}));
}

TEST_F(ControllerFrame, WithoutAControllerOnlyTheTimersRun)
{
    log_timer timer(&log);
    timer.timer_start();
    log_binding binding(&log);
    gui_widget_controller::LEGACY_do_widgets_per_frame();
    // The binding exists but is not asked: with an empty stack the driver stops after the timers.
    EXPECT_EQ((ctl_log{"timer"}), log);
}

TEST_F(ControllerFrame, ThePlayingTransitionDrawsUntilItAnswersFalse)
{
    auto a = screen_ctl("a"), b = screen_ctl("b");
    gui_widget_controller::set_root_controller(a.get());
    gui_widget_controller::push_widget_controller_OBSOLETE(b.get(), new rec_transition("t", &log, 0.5f), nullptr);
    log.clear();
    // The transition lasts 0.5. It draws at 0.25 and again at 0.5, where it answers false and is
    // deleted, so at 0.75 the controller b draws itself.
    for (float now : {0.25f, 0.5f, 0.75f}) {
        xtim.real_time = now;
        gui_widget_controller::LEGACY_do_widgets_per_frame();
    }
    EXPECT_EQ((ctl_log{"b repack", "t draw a b", "t draw a b", "t gone", "b drawn at 0 0"}), log);
}

TEST_F(ControllerFrame, AControllerStillShownWaitsAndHoldsNobodyElseBack)
{
    auto a = screen_ctl("a");
    // Released from its smart pointer because the scheduled deletion will free it; keeping both
    // owners would delete it twice.
    log_ctl* b = screen_ctl("b").release();
    gui_widget_controller::set_root_controller(a.get());
    gui_widget_controller::push_widget_controller_OBSOLETE(b, new rec_transition("t", &log, 0.5f), nullptr);
    gui_widget_controller::pop_widget_controller_OBSOLETE(b, nullptr);   // t' plays from b
    b->schedule_delete();
    auto* x = new log_ctl("x", &log);
    x->pending_xon_count = 1;   // a widget transition still shows it
    x->schedule_delete();
    (new log_ctl("y", &log))->schedule_delete();
    // Keeps the deletions out of all that a frame logs. take() empties the log, so each call
    // covers the frames since the previous one.
    auto dying = [&] {
        ctl_log out;
        for (auto& l : take())
            if (l.find("dying") != std::string::npos || l.find("gone") != std::string::npos) out.push_back(l);
        return out;
    };
    log.clear();
    xtim.real_time = 0.25f;
    gui_widget_controller::LEGACY_do_widgets_per_frame();
    EXPECT_EQ(ctl_log{"y dying"}, dying()) << "b is the leaving one and x still shown: they wait, y does not";
    // At 0.5 the transition ends, and b, no longer its leaving controller, is deleted in that same
    // frame.
    xtim.real_time = 0.5f;
    gui_widget_controller::LEGACY_do_widgets_per_frame();
    EXPECT_EQ((ctl_log{"t' gone", "b dying"}), dying()) << "x still waits";
    // x is not given up while it waits: its entry stays in the worklist and goes in the first
    // frame that finds the count at 0.
    x->pending_xon_count = 0;
    gui_widget_controller::LEGACY_do_widgets_per_frame();
    EXPECT_EQ((ctl_log{"x dying"}), dying());
    EXPECT_TRUE(gui_widget_controller::delete_worklist.empty());
}

// ---------------------------------------------------------------------------
// the controller's own tree

class focusable : public gui_widget {
public:
    // Spans l to r horizontally with a fixed height of 100, so widgets made this way lie in one
    // row and differ in left and right alone.
    focusable(int id, gui_widget* parent, int l, int r) : gui_widget(id, parent, 0) { set_bounds(l, 0, r, 100); }
    bool can_take_focus() override { return true; }
};

TEST_F(Controller, WidgetsByIdAndTheTreeItOwns)
{
    log_ctl c("c", nullptr);
    EXPECT_FALSE(c.contains_widget(nullptr));
    gui_widget outsider(nullptr, 0);
    EXPECT_FALSE(c.contains_widget(&outsider)) << "no tree yet";
    c.hide_by_id(3);   // nothing to find: nothing happens
    auto* root = new gui_widget(1, nullptr, 0);
    auto* mid = new gui_widget(2, root, 0);
    auto* leaf = new gui_widget(3, mid, 0);
    c.set_this_as_my_root_widget(root);

    // Hiding is an opacity of 0 and showing an opacity of 1, set on the widget with that id, here
    // two levels below the root.
    c.hide_by_id(3);
    EXPECT_EQ(0, leaf->get_own_opacity());
    c.set_opacity_by_id(3, 0.25f);
    EXPECT_EQ(0.25f, leaf->get_own_opacity());
    c.show_by_id(3);
    EXPECT_EQ(1, leaf->get_own_opacity());
    // No widget has the id 9. The call must then leave the tree alone and not fall back on the
    // root.
    c.hide_by_id(9);
    EXPECT_EQ(1, root->get_own_opacity());
    EXPECT_EQ(1, mid->get_own_opacity());

    EXPECT_TRUE(c.contains_widget(root));
    EXPECT_TRUE(c.contains_widget(leaf));
    EXPECT_FALSE(c.contains_widget(&outsider));
}

// A hosted controller is not on the stack itself. The question is passed up to the outermost
// ancestor, which has to be the top of the stack: covering outer hides inner as well.
TEST_F(Controller, OnScreenThroughItsOutermostAncestor)
{
    log_ctl outer("outer", nullptr), inner("inner", nullptr), other("other", nullptr);
    outer.adopt(&inner);
    EXPECT_FALSE(inner.is_on_screen()) << "an empty stack";
    gui_widget_controller::set_root_controller(&outer);
    EXPECT_TRUE(outer.is_on_screen());
    EXPECT_TRUE(inner.is_on_screen());
    EXPECT_FALSE(other.is_on_screen());
    gui_widget_controller::push_widget_controller_OBSOLETE(&other, nullptr, nullptr);
    EXPECT_FALSE(inner.is_on_screen()) << "covered";
    // The stack still points at local controllers, so it is emptied before they go out of scope.
    gui_widget_controller::reset_statics();
    outer.drop(&inner);
}

TEST_F(Controller, OnlyANavigationRootMovesTheFocusWithTheArrows)
{
    log_ctl outer("outer", nullptr), inner("inner", nullptr);
    auto* root = new gui_widget(nullptr, 0);
    root->set_bounds(0, 0, 300, 100);
    auto* left = new focusable(1, root, 0, 100);
    auto* right = new focusable(2, root, 200, 300);
    outer.set_this_as_my_root_widget(root);
    // Focus is kept along the chain that starts at the commander root, so outer is made the root
    // before a widget tries to take it.
    gui_commander::set_root(&outer);
    ASSERT_TRUE(left->try_take_focus());

    EXPECT_FALSE(outer.handle_controller_input(cb_right, cb_flag_released)) << "a release moves nothing";
    // The press is used up by moving the focus from the widget at 0 to 100 to the one at 200 to
    // 300, the nearest to the right.
    EXPECT_TRUE(outer.handle_controller_input(cb_right, cb_flag_pressed));
    EXPECT_TRUE(right->has_focus());

    // hosted, the same controller leaves the arrows to its navigation root
    outer.adopt(&inner);
    inner.set_this_as_my_root_widget(new focusable(3, nullptr, 0, 100));
    EXPECT_FALSE(inner.is_navigation_root());
    // Having a parent is what stops inner: it reports the press as not handled and leaves the
    // focus where it was, so the host can act on it.
    EXPECT_FALSE(inner.handle_controller_input(cb_left, cb_flag_pressed));
    EXPECT_TRUE(right->has_focus());
    outer.drop(&inner);
    EXPECT_TRUE(inner.is_navigation_root());
    // outer is a local object, so the commander must not keep pointing at it.
    gui_commander::set_root(nullptr);
}

// Counts its deletions.
class counted : public gui_widget {
public:
    explicit counted(int* deleted) : gui_widget(nullptr, 0), deleted(deleted) {}
    ~counted() override { ++*deleted; }
    int* deleted;
};

TEST_F(Controller, ARootReplacedInsideAHostTakesTheOldOnesPlace)
{
    int deleted = 0;
    gui_widget host(nullptr, 0);
    auto* before = new gui_widget(&host, 0);
    log_ctl c("c", nullptr);
    auto* first = new counted(&deleted);
    c.set_this_as_my_root_widget(first);
    // Set after first has become the controller's root, which puts the tree inside a host widget
    // with a sibling on either side.
    first->set_parent(&host);
    auto* after = new gui_widget(&host, 0);
    (void)before;
    (void)after;

    auto* second = new counted(&deleted);
    c.set_this_as_my_root_widget(second);
    EXPECT_EQ(0, deleted) << "the old tree is out, and waits for the frame's deferred work";
    EXPECT_EQ(nullptr, first->get_parent());
    gui_defer::do_all_deferred_work();
    EXPECT_EQ(1, deleted);
    // The new root takes over the parent of the old one and gets this controller as its owner. The
    // host again has three children: before, second and after.
    EXPECT_EQ(&host, second->get_parent());
    EXPECT_EQ(&c, second->get_owning_controller());
    EXPECT_EQ(3, host.count_children());

    // Setting the root it has deleted it and kept the freed pointer.
    c.set_this_as_my_root_widget(second);
    EXPECT_EQ(1, deleted);
    EXPECT_EQ(second, c.get_root_widget());
    EXPECT_EQ(&host, second->get_parent());

    // A null root takes the old tree out of the host at once and leaves the two siblings. The tree
    // itself is deleted with the deferred work, as in the replacement above.
    c.set_this_as_my_root_widget(nullptr);
    EXPECT_EQ(2, host.count_children());
    gui_defer::do_all_deferred_work();
    EXPECT_EQ(2, deleted);
}

} // namespace
