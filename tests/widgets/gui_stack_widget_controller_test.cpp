// The controllers that host child controllers: a stack of pages in a
// transition container (pushes, pops, pops with delete, the only page),
// navigation pages and their stack, slots filled by id, and layers with the
// focus handed back. Short scripts with recording pages, frames run by the
// controller's begin and end steps without GL.
#include "controller_fixture.h"

#include "UTL_log.h"
#include "UTL_translate.h"
#include "gui_containers.h"
#include "gui_layering_widget_controller.h"
#include "gui_layout_widget_controller.h"
#include "gui_stack_widget_controller.h"
#include "gui_unary_container.h"
#include "test_support.h"

#include <array>
#include <memory>

using namespace widgets_test;

namespace {

using rect = std::array<int, 4>;
using HostingControllers = controller_test;

rect bounds_of(gui_widget* w)
{
    rect r;
    w->get_bounds(r.data());
    return r;
}

xon_info_t kind(int k, float duration = 1)
{
    xon_info_t i;
    i.kind = k;
    i.duration = duration;
    return i;
}

class StackController : public controller_test {
protected:
    void SetUp() override
    {
        controller_test::SetUp();
        stack = std::make_unique<gui_stack_widget_controller>("stack", 7);
        box = new gui_transition_container(7, nullptr);
        stack->set_this_as_my_root_widget(box);
        gui_widget_controller::set_root_controller(stack.get());
    }
    void TearDown() override
    {
        gui_widget_controller::set_root_controller(nullptr);
        stack.reset();
        gui_widget_controller::end_widgets_per_frame();   // the pages it gave up
        controller_test::TearDown();
    }
    log_ctl* page(const char* name)
    {
        auto* p = new log_ctl(name, &log);
        p->set_this_as_my_root_widget(new gui_widget(nullptr, 0));
        return p;
    }
    static void frame(float now)
    {
        xtim.real_time = now;
        const int b[4] = {0, 0, 300, 100};
        gui_widget_controller::begin_widgets_per_frame(b);
        gui_widget_controller::end_widgets_per_frame();
    }

    std::unique_ptr<gui_stack_widget_controller> stack;
    gui_transition_container* box = nullptr;   // the stack's root widget
};

TEST_F(StackController, PushesSlideInAndAPopPlaysTheReverseBringingThePageBelowBack)
{
    log_ctl *p1 = page("p1"), *p2 = page("p2");
    stack->push_sub_widget_controller(p1, kind(1));
    EXPECT_EQ((ctl_log{"p1 active 1"}), take());
    EXPECT_FALSE(box->is_playing()) << "the first page comes in without a transition";
    EXPECT_EQ(p1, box->get_child().second);

    stack->push_sub_widget_controller(p2, kind(1));
    EXPECT_EQ((ctl_log{"p2 active 1", "p1 inactive 0"}), take());
    frame(0.5f);
    EXPECT_EQ((rect{150, 0, 450, 100}), bounds_of(p2->get_root_widget())) << "kind 1: in from the right";
    frame(1);
    EXPECT_EQ(1, box->count_children());

    stack->pop_sub_widget_controller(p2);
    EXPECT_EQ((ctl_log{"p1 active 0", "p2 inactive 1"}), take());
    EXPECT_EQ((std::vector<gui_widget_controller*>{p1}), stack->get_child_controllers());
    frame(1.5f);
    EXPECT_EQ((rect{150, 0, 450, 100}), bounds_of(p2->get_root_widget())) << "kind 6: away to the right";
    EXPECT_EQ((rect{0, 0, 300, 100}), bounds_of(p1->get_root_widget()));
    frame(2);
    EXPECT_EQ(nullptr, p2->get_root_widget()->get_parent());
    EXPECT_EQ(0, p2->pending_xon_count);
    EXPECT_EQ(p1, box->get_child().second);
    delete p2;   // popped without delete: the caller's again
}

TEST_F(StackController, APagePoppedWithDeleteGoesWhenItsReverseTransitionHasEnded)
{
    log_ctl *p1 = page("p1"), *p2 = page("p2");
    stack->push_sub_widget_controller(p1, kind(0));
    stack->push_sub_widget_controller(p2, kind(0, 0));
    frame(0);
    stack->pop_delete_sub_widget_controller(p2);   // plays the reverse of kind 0: at once
    (new log_ctl("later", &log))->schedule_delete();
    log.clear();
    frame(0);
    EXPECT_EQ((ctl_log{"p2 dying", "later dying"}), take());

    log_ctl* p3 = page("p3");
    stack->push_sub_widget_controller(p3, kind(9));
    stack->pop_delete_sub_widget_controller(p3);
    log.clear();
    frame(0.5f);
    EXPECT_EQ(ctl_log{}, take()) << "its widget is still shown";
    EXPECT_EQ(1, p3->pending_xon_count);
    frame(1);
    EXPECT_EQ((ctl_log{"p3 dying"}), take()) << "the callback ran, then the deletion list";
}

// Once the only page was popped with delete, its widget stayed in the
// container and its count raised for ever: it was never deleted and held
// back every deletion scheduled after it.
// Back pressed twice before the slide ends: the page's own handler pops
// itself again, naming a page no longer on top. Nothing else is popped, the
// counts stay true and every page given up goes.
TEST_F(StackController, BackTwiceDuringTheSlideLeavesOnePageAndEveryGivenUpPageGoes)
{
    halden_log_start();
    log_ctl *p1 = page("p1"), *p2 = page("p2"), *p3 = page("p3");
    stack->push_sub_widget_controller(p1, kind(0));
    stack->push_sub_widget_controller(p2, kind(1));
    stack->push_sub_widget_controller(p3, kind(1));
    frame(1);
    frame(2);
    ASSERT_FALSE(box->is_playing());

    EXPECT_TRUE(stack->pop_delete_sub_widget_controller(p3));   // the first Back: p3 slides out
    frame(2.5f);
    EXPECT_FALSE(stack->pop_delete_sub_widget_controller(p3)) << "the second Back names p3 again";
    EXPECT_FALSE(stack->pop_sub_widget_controller(p1)) << "nor may a covered page be popped";
    EXPECT_FALSE(stack->pop_sub_widget_controller(nullptr));
    EXPECT_EQ((std::vector<gui_widget_controller*>{p1, p2}), stack->get_stack());
    EXPECT_EQ(p2, box->get_child().second);
    EXPECT_EQ(1, p3->pending_xon_count);
    EXPECT_EQ(0, p2->pending_xon_count);
    EXPECT_EQ(3, halden_test::log_lines_with("controller stack: pop of a page that is not on top, ignored"));

    (new log_ctl("later", &log))->schedule_delete();   // given up behind the page still shown
    log.clear();
    frame(2.75f);
    EXPECT_EQ((ctl_log{"later dying"}), take()) << "a page still shown holds nobody else up";
    frame(3.5f);
    frame(3.5f);
    EXPECT_EQ((ctl_log{"p3 dying"}), take());
    EXPECT_TRUE(gui_widget_controller::delete_worklist.empty());
    EXPECT_EQ(0, p2->pending_xon_count);

    EXPECT_TRUE(stack->pop_delete_sub_widget_controller(p2));   // and the stack goes on as before
    frame(4);
    frame(5);
    frame(5);
    EXPECT_EQ((ctl_log{"p2 scheduled", "p1 active 0", "p2 inactive 1", "p2 dying"}), take());
    EXPECT_EQ(p1, box->get_child().second);
    halden_log_stop();
}

TEST_F(StackController, PoppingTheOnlyPageWithDeleteDeletesItAtTheEndOfThatFrame)
{
    log_ctl* p = page("p");
    stack->push_sub_widget_controller(p, kind(1));
    stack->pop_delete_sub_widget_controller(p);
    EXPECT_EQ(0, box->count_children());
    (new log_ctl("later", &log))->schedule_delete();
    log.clear();
    frame(0);
    EXPECT_EQ((ctl_log{"p dying", "later dying"}), take());

    log_ctl* q = page("q");
    stack->push_sub_widget_controller(q, kind(1));
    EXPECT_EQ(q, box->get_child().second) << "the empty stack starts afresh";
    EXPECT_FALSE(box->is_playing());
}

TEST_F(StackController, DestroyedDuringATransitionItDeletesEachPageOnce)
{
    log_ctl *p1 = page("p1"), *p2 = page("p2");
    stack->push_sub_widget_controller(p1, kind(0));
    stack->push_sub_widget_controller(p2, kind(1));   // p1's widget still shown, leaving
    frame(0.5f);
    gui_widget_controller::set_root_controller(nullptr);
    log.clear();
    stack.reset();
    gui_widget_controller::end_widgets_per_frame();
    EXPECT_EQ((ctl_log{"p1 scheduled", "p2 dying", "p1 dying"}), take());
}

// The popped page's widget hung on the container, which deleted it with the
// tree while the page still owned it; a page popped with delete waited on
// the deletion list for a callback that never came, and held back the rest.
TEST_F(StackController, DestroyedWhileAPopStillShowsThePoppedPageItSettlesThatPage)
{
    for (bool with_delete : {false, true}) {
        SCOPED_TRACE(with_delete ? "popped with delete" : "popped");
        gui_widget_controller::set_root_controller(nullptr);
        stack = std::make_unique<gui_stack_widget_controller>("stack", 7);
        stack->set_this_as_my_root_widget(new gui_transition_container(7, nullptr));
        gui_widget_controller::set_root_controller(stack.get());
        log_ctl *p1 = page("p1"), *p2 = page("p2");
        stack->push_sub_widget_controller(p1, kind(0));
        stack->push_sub_widget_controller(p2, kind(1));
        frame(0);
        frame(1);
        if (with_delete) stack->pop_delete_sub_widget_controller(p2);
        else stack->pop_sub_widget_controller(p2);
        frame(1.5f);   // the reverse transition shows p2 leaving
        gui_widget_controller::set_root_controller(nullptr);
        log.clear();
        stack.reset();
        EXPECT_EQ(nullptr, p2->get_root_widget()->get_parent());
        EXPECT_EQ(nullptr, p2->get_command_parent());
        if (!with_delete) delete p2;   // the caller's again
        (new log_ctl("later", &log))->schedule_delete();
        gui_widget_controller::end_widgets_per_frame();
        EXPECT_TRUE(gui_widget_controller::delete_worklist.empty());
        EXPECT_EQ(with_delete ? (ctl_log{"p1 dying", "later scheduled", "p2 dying", "later dying"})
                              : (ctl_log{"p1 dying", "p2 dying", "later scheduled", "later dying"}),
                  take());
    }
}

// Once the popped page's widget left the container, the page below slid to
// index 0 and was taken for the outgoing one when the transition ended: the
// stack showed nothing and its count went to -1.
TEST_F(StackController, APageDeletedRightAfterItsPopLeavesThePageBelowShown)
{
    for (bool mid_frame : {false, true}) {
        SCOPED_TRACE(mid_frame ? "deleted after the layout ended the transition" : "deleted right after the pop");
        const float t = mid_frame ? 10.0f : 0.0f;
        log_ctl *p1 = page("p1"), *p2 = page("p2");
        stack->push_sub_widget_controller(p1, kind(0));
        stack->push_sub_widget_controller(p2, kind(1));
        frame(t);
        frame(t + 1);
        stack->pop_sub_widget_controller(p2);   // kind 6: the outgoing child in front, at index 0
        if (mid_frame) {
            xtim.real_time = t + 5;
            const int b[4] = {0, 0, 300, 100};
            gui_widget_controller::begin_widgets_per_frame(b);   // over: its end is deferred
            delete p2;
            gui_widget_controller::end_widgets_per_frame();
        } else {
            delete p2;
            frame(t + 1.5f);
            frame(t + 5);
        }
        EXPECT_FALSE(box->is_playing());
        EXPECT_EQ(p1->get_root_widget(), box->get_nth_child(0));
        EXPECT_EQ(1, box->count_children());
        EXPECT_EQ(p1, box->get_child().second);
        EXPECT_EQ(0, p1->pending_xon_count);
        stack->pop_delete_sub_widget_controller(p1);
        frame(t + 6);
        EXPECT_TRUE(gui_widget_controller::delete_worklist.empty());
        log.clear();
    }
}

// ---------------------------------------------------------------------------
// navigation pages

class nav_page : public gui_abstract_nav_page {
public:
    explicit nav_page(const char* name) : gui_abstract_nav_page(name, std::string("page ") + name, "", true, false)
    {
        set_this_as_my_root_widget(new gui_widget(nullptr, 0));
    }
    void build_subscreens() override {}
    void got_help_btn_click() override {}
};

TEST_F(HostingControllers, ANavigationStackListsItsPages)
{
    auto owner = std::make_unique<gui_nav_stack_widget_controller>("nav", 7);
    gui_nav_stack_widget_controller& nav = *owner;
    nav.set_this_as_my_root_widget(new gui_transition_container(7, nullptr));
    auto *a = new nav_page("a"), *b = new nav_page("b"), *c = new nav_page("c");
    for (nav_page* p : {a, b, c}) nav.push_sub_widget_controller(p, kind(0));
    nav.pop_delete_sub_widget_controller(c);
    EXPECT_EQ((std::vector<const gui_abstract_nav_page*>{a, b}), nav.get_stack_pages());
    EXPECT_EQ((std::vector<gui_widget_controller*>{a, b}), nav.get_stack());
    gui_widget_controller::end_widgets_per_frame();
    EXPECT_TRUE(gui_widget_controller::delete_worklist.empty()) << "c went at the end of the frame";

    EXPECT_EQ("a", a->get_back_button_text());
    EXPECT_EQ("page a", a->get_name());
    UTL_translate_load_path(1, "RESOURCE:French.txt");
    EXPECT_EQ("TERMIN\xc3\x89", a->get_done_button_text());
    EXPECT_EQ("FERMER", a->get_dismiss_button_text());
    UTL_translate_clear();
    EXPECT_EQ("DONE", a->get_done_button_text());
    owner.reset();   // b goes with it, a is given up
    gui_widget_controller::end_widgets_per_frame();
    EXPECT_TRUE(gui_widget_controller::delete_worklist.empty());
}

// ---------------------------------------------------------------------------
// slots and layers

TEST_F(HostingControllers, ASubControllerSitsInItsSlotUntilTakenOut)
{
    gui_layout_widget_controller host("host");
    auto* root = new gui_widget(nullptr, 0);
    auto* slot = new gui_wc_placeholder(5, root);
    host.set_this_as_my_root_widget(root);
    log_ctl c("c", &log);
    c.set_this_as_my_root_widget(new gui_widget(nullptr, 0));

    EXPECT_FALSE(host.is_sub_widget_attached(5));
    host.add_sub_widget_controller(5, &c);
    EXPECT_TRUE(host.is_sub_widget_attached(5, &c));
    EXPECT_TRUE(host.is_sub_widget_attached(5));
    EXPECT_EQ(slot, c.get_command_parent());
    EXPECT_FALSE(host.is_sub_widget_attached(6, &c)) << "no such slot";
    host.remove_sub_widget_controller(5, &c);
    EXPECT_FALSE(host.is_sub_widget_attached(5, &c));
    EXPECT_FALSE(host.is_sub_widget_attached(5));
    EXPECT_EQ(nullptr, c.get_command_parent());
    EXPECT_EQ(nullptr, c.get_parent_controller());
}

// Counts its deletions.
class counted_widget : public gui_widget {
public:
    explicit counted_widget(int* deleted, int id = -1) : gui_widget(id, nullptr, 0), deleted(deleted) {}
    ~counted_widget() override { ++*deleted; }
    int* deleted;
};

// The old tree deleted the sub-controller's widget with it, and deleting the
// layout controller then freed it again.
TEST_F(HostingControllers, ANewTreeKeepsTheSubControllersWidgetInTheSlotOfTheSameId)
{
    int deleted = 0;
    auto host = std::make_unique<gui_layout_widget_controller>("host");
    auto* root = new gui_widget(nullptr, 0);
    new gui_wc_placeholder(5, root);
    host->set_this_as_my_root_widget(root);
    auto* c = new log_ctl("c", &log);   // a child from now on: deleted with the host
    auto* cw = new counted_widget(&deleted);
    c->set_this_as_my_root_widget(cw);
    host->add_sub_widget_controller(5, c);

    auto* again = new gui_widget(nullptr, 0);
    auto* slot2 = new gui_wc_placeholder(5, again);
    host->set_this_as_my_root_widget(again);
    EXPECT_EQ(0, deleted);
    EXPECT_EQ(slot2, cw->get_parent());
    EXPECT_EQ(slot2, c->get_command_parent());
    EXPECT_TRUE(host->is_sub_widget_attached(5, c));

    host->set_this_as_my_root_widget(new gui_widget(nullptr, 0));   // no such slot now
    EXPECT_EQ(0, deleted);
    EXPECT_EQ(nullptr, cw->get_parent());
    EXPECT_EQ(nullptr, c->get_command_parent());

    host->set_this_as_my_root_widget(host->get_root_widget());   // the same again: kept
    ASSERT_NE(nullptr, host->get_root_widget());
    EXPECT_EQ(nullptr, host->find_by_id(5));
    host.reset();
    EXPECT_EQ(1, deleted);
}

// Takes the focus when asked.
class focus_widget : public gui_widget {
public:
    explicit focus_widget(int id = -1) : gui_widget(id, nullptr, 0) {}
    bool can_take_focus() override { return true; }
};

// A base layer rebuilt from its own widget's call (a button's command):
// the old base finishes the call whole and goes with the frame's deferred work.
class rebuilding_base : public gui_widget {
public:
    rebuilding_base(gui_layering_widget_controller* c, bool* gone) : gui_widget(nullptr, 0), c(c), gone(gone) {}
    ~rebuilding_base() override { *gone = true; }
    void click_up(float, float, int) override
    {
        c->set_this_as_my_root_widget(new gui_widget(nullptr, 0));
        clicks_after = *gone ? -1 : clicks_after + 1;   // touches itself after the call
    }
    gui_layering_widget_controller* c;
    bool* gone;
    int clicks_after = 0;
};

TEST_F(HostingControllers, ALayeringBaseReplacedFromItsOwnCallGoesWithTheDeferredWork)
{
    bool gone = false;
    gui_layering_widget_controller layers("layers");
    auto* base = new rebuilding_base(&layers, &gone);
    layers.set_this_as_my_root_widget(base);
    base->click_up(0, 0, 0);
    EXPECT_FALSE(gone) << "not deleted at once";
    EXPECT_EQ(1, base->clicks_after);
    EXPECT_EQ(nullptr, base->get_parent()) << "out of the layers";
    EXPECT_EQ(1, layers.get_layers()->count_children());
    gui_defer::do_all_deferred_work();
    EXPECT_TRUE(gone);
}

TEST_F(HostingControllers, TheNewestLayerIsInFrontWithTheFocusAndGivesItBackWhenRemoved)
{
    gui_layering_widget_controller layers("layers");
    auto* base = new gui_widget(nullptr, 0);
    auto* dim = new gui_widget(3, base, 0);
    layers.set_this_as_my_root_widget(base);
    gui_widget_controller::set_root_controller(&layers);
    log_ctl x("x", &log), y("y", &log);
    x.set_this_as_my_root_widget(new focus_widget(3));
    y.set_this_as_my_root_widget(new focus_widget);

    EXPECT_TRUE(layers.add_layered_widget_controller(&x));
    EXPECT_TRUE(layers.add_layered_widget_controller(&y));
    EXPECT_EQ(y.get_root_widget(), layers.get_layers()->get_nth_child(0));
    EXPECT_EQ(base, layers.get_layers()->get_last_child());
    EXPECT_TRUE(y.has_focus());

    EXPECT_TRUE(layers.remove_layered_widget_controller(&y));
    EXPECT_TRUE(x.has_focus()) << "back to the layer added before";
    EXPECT_EQ(nullptr, y.get_root_widget()->get_parent());

    layers.hide_by_id(3);
    EXPECT_EQ(0, dim->get_own_opacity()) << "the base layer's widget";
    EXPECT_EQ(1, x.get_root_widget()->get_own_opacity()) << "not a layer's";

    layers.set_this_as_my_root_widget(new gui_widget(nullptr, 0));
    EXPECT_EQ(2, layers.get_layers()->count_children()) << "the base replaced, the layer kept";
    layers.remove_layered_widget_controller(&x);
    gui_widget_controller::set_root_controller(nullptr);
}

} // namespace
