// Widgets and controllers that go away from inside their own calls: a
// button whose command rebuilds its screen, a field whose text does, a drop
// target or a cancel that deletes the dragged payload, a widget that deletes
// itself in its drag, a controller deleted while the pop that showed it
// leaving still plays, one page pushed onto two stacks, and the toolkit's
// hooks missing at start-up. Under AddressSanitizer (test_widgets_asan) a
// use after free stops the run; the checks say when each thing goes.
#include "event_fixture.h"
#include "controller_fixture.h"

#include "BTN_focus.h"
#include "UTL_log.h"
#include "fake_font.h"
#include "gui_button.h"
#include "gui_controller_transition.h"
#include "gui_edit_text.h"
#include "gui_layout_widget_controller.h"
#include "gui_stack_widget_controller.h"
#include "gui_transition_container.h"
#include "gui_unary_container.h"
#include "keys.h"
#include "test_support.h"
#include "widget_art.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace widgets_test;

namespace {

// Deletes widgets, payloads and controllers from inside calls that are still using them, and
// checks when each goes and that nothing calls it afterwards. The rebuilding screen swaps its
// widget tree from a button command or a text write, and a counter in each root shows that a
// replaced tree waits for the end of the frame or for its controller's deletion. The drag tests
// compare the shared event log and the dispatcher's focus pointers after a deletion in mid-call.
// The remaining tests cover a controller lost during a transition, a page claimed by two owners,
// and hooks that must be installed on demand.
constexpr int k_button = 3;
constexpr int k_field = 4;

// Counts the trees that have gone.
class counted_root : public gui_widget {
public:
    explicit counted_root(int* gone) : gui_widget(nullptr, 0), gone(gone) { set_bounds(0, 0, 400, 400); }
    // One count stands for one whole tree. The counter is borrowed, so it must outlive the trees,
    // those still waiting for deletion included.
    ~counted_root() override { ++*gone; }
    int* gone;
};

// A screen of one button and one field that its own controller builds again
// from the button's command, and from the field's text when asked to.
class rebuilding_screen : public gui_widget_controller {
public:
    rebuilding_screen(int live, OGL_font* font, int* trees_gone)
        : gui_widget_controller("screen"), live(live), font(font), trees_gone(trees_gone)
    {
        // The style needs its font before build hands it to the button. As the constructor builds
        // too, builds is already 1 when a test gets the screen.
        style.main_font = font;
        build();
    }
    void build()
    {
        auto* root = new counted_root(trees_gone);
        // The screen is the button's provider, and the false after this keeps the button from
        // deleting it. Each tree therefore borrows the controller that owns it.
        button = new gui_action_button(root, "btn.png", "", k_button, false, false, this, false, style, false);
        button->set_bounds(0, 0, 100, 40);
        field = new gui_edit_text(k_field, this, font, root, live, gui_edit_single_line, 100, false);
        field->set_bounds(0, 100, 200, 126);
        // Done once both widgets are in place, so a whole tree takes over. The old one is detached
        // at once but deleted later, because its button or field may be the caller.
        set_this_as_my_root_widget(root);
        ++builds;
    }
    void btn_command_received(int id) override
    {
        // Runs inside the old button's release: build replaces the very tree that holds the
        // caller.
        if (id == k_button) build();
    }
    bool set_text(int, std::string const& t) override
    {
        // Stored before the rebuild, so a new field that asks get_text finds what was just
        // written.
        text = t;
        if (rebuild_on_text) build();
        return true;
    }
    void get_text(int, std::string& out) override { out = text; }
    bool can_edit(int) override { return true; }

    int live;
    OGL_font* font;
    gui_font_style_info style;
    // Both widget pointers lead into the newest tree. Each build overwrites them, so a test that
    // needs the old widget has to copy its pointer first.
    gui_action_button* button = nullptr;
    gui_edit_text* field = nullptr;
    std::string text;
    bool rebuild_on_text = false;
    int builds = 0;
    int* trees_gone;
};

class CallbackRebuild : public event_test {
protected:
    void SetUp() override
    {
        event_test::SetUp();
        art.add("btn.png", 40, 120);
    }
    void TearDown() override
    {
        // The screen goes while the font, the art and the counter it borrows are still there, and
        // the deferred work is done before the base fixture is taken down.
        screen.reset();
        gui_defer::do_all_deferred_work();
        event_test::TearDown();
    }
    rebuilding_screen& open(int live)
    {
        // An earlier screen must already be gone: replacing it on the next line would add its tree
        // to the new count.
        gone = 0;
        screen = std::make_unique<rebuilding_screen>(live, &font, &gone);
        gui_widget_controller::controller_stack.push_back(screen.get());
        return *screen;
    }
    // A frame of the focus ring in which the field is drawn (it takes its keys there).
    void draw_field(gui_edit_text* f)
    {
        BTN_begin_focus_ring();
        f->key_per_draw();
    }
    // Replaced trees are deleted here, when no call of their widgets is running any more.
    static void end_frame() { gui_widget_controller::end_widgets_per_frame(); }

    halden_test::art_stand_in art;
    halden_test::fake_font font;
    std::unique_ptr<rebuilding_screen> screen;
    int gone = 0;   // trees deleted
};

TEST_F(CallbackRebuild, AButtonWhoseCommandRebuildsItsScreenFinishesItsRelease)
{
    rebuilding_screen& s = open(0);
    // Kept to look at the old root after its replacement; it stays readable until end_frame
    // deletes it.
    gui_widget* first = s.get_root_widget();
    EXPECT_EQ(0, press(50, 20));
    EXPECT_EQ(0, release(50, 20));
    // One build from the constructor and one from the command.
    EXPECT_EQ(2, s.builds);
    EXPECT_NE(first, s.get_root_widget());
    EXPECT_EQ(0, gone) << "the old tree outlives the release that replaced it";
    EXPECT_EQ(nullptr, first->get_parent());
    end_frame();
    EXPECT_EQ(1, gone) << "and goes at the end of the frame";

    // the new button works as the old one did, twice in one frame as well
    press(50, 20);
    release(50, 20);
    press(50, 20);
    release(50, 20);
    // The constructor and three commands make four trees. Three have been replaced and the fourth
    // is in use, hence 3 gone after the frame.
    EXPECT_EQ(4, s.builds);
    end_frame();
    EXPECT_EQ(3, gone);
}

TEST_F(CallbackRebuild, AFieldWhoseTextRebuildsItsScreenFinishesItsKeys)
{
    struct row {
        const char* name;
        int live;
        int vkey, ch;
        const char* text;
    };
    const row rows[] = {
        {"a live field writing typed keys", 1, 'A', 'a', "aa"},
        {"a single line committed by Return", 0, TOLK_VK_RETURN, 13, ""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // Clears the focus that the previous row's field, deleted by now, may have left behind.
        btn_focus.reset();
        rebuilding_screen& s = open(r.live);
        s.rebuild_on_text = true;
        // The first field, held on purpose: after the rebuild s.field is another widget, while
        // this one still has keys to handle.
        gui_edit_text* f = s.field;
        BTN_begin_focus_ring();
        f->take_focus();
        f->key_per_draw();
        keys.handle_key(r.ch, r.vkey, tolk_DownFlag);
        keys.handle_key(r.ch, r.vkey, tolk_DownFlag);   // a second key after the rebuild
        // The old field draws with both keys given. The first write rebuilds the screen, and the
        // field must go on to the second: "a" and "a" make "aa" in the live row.
        draw_field(f);
        EXPECT_EQ(r.text, s.text);
        // At least one rebuild is needed, with no exact number, since the rows need not write
        // equally often. The deleted trees are therefore checked against builds - 1 below.
        EXPECT_LE(2, s.builds);
        EXPECT_EQ(0, gone) << "the field that wrote is still whole";
        end_frame();
        EXPECT_EQ(s.builds - 1, gone);
        // Undoes open for the next row: the screen is deleted, and the stack is emptied and left
        // with the fixture's own controller.
        screen.reset();
        gui_widget_controller::controller_stack.clear();
        gui_widget_controller::controller_stack.push_back(&controller);
    }
}

TEST_F(CallbackRebuild, TreesReplacedTwiceInAFrameGoWithTheirControllerWhenItGoesFirst)
{
    rebuilding_screen& s = open(0);
    // With the constructor's tree this makes three: two replaced and waiting, one in use.
    s.build();
    s.build();
    EXPECT_EQ(0, gone);
    gui_widget_controller::controller_stack.pop_back();
    screen.reset();   // its replaced trees, which borrow it, go with it
    EXPECT_EQ(3, gone);
    // The trees are gone already, so a count still at 3 shows that the end of the frame does not
    // delete them again.
    end_frame();
    EXPECT_EQ(3, gone);
}

// ---------------------------------------------------------------------------
// drag and drop whose payload or widgets go

// Tells the dispatcher as it goes, as a table does.
class dying_payload : public rec_payload {
public:
    explicit dying_payload(event_log* log) : rec_payload(log) {}
    ~dying_payload() override
    {
        // The dispatcher is told first, so it can drop its pointer while the payload still exists.
        gui_event_dispatcher::payload_is_dying(this);
        log->push_back("payload deleted");
    }
};

// Deletes the payload from the call the test names.
class deleting_target : public rec_widget {
public:
    using rec_widget::rec_widget;
    int drag_drop(float x, float y, gui_drag_data* d) override
    {
        // The base logs the call before the payload goes, and its answer is kept so that nothing
        // has to be read from d after the deletion.
        const int r = rec_widget::drag_drop(x, y, d);
        if (in_drop) delete payload;
        return r;
    }
    void drag_leave(gui_drag_data* d) override
    {
        rec_widget::drag_leave(d);
        if (in_leave) delete payload;
    }
    dying_payload* payload = nullptr;
    // At most one of the two may be set for a payload, because the pointer is not cleared after
    // the delete.
    bool in_drop = false, in_leave = false;
};

using DyingDrag = event_test;

TEST_F(DyingDrag, APayloadDeletedByItsTargetIsNotCalledAgain)
{
    struct row {
        const char* name;
        bool in_drop, in_leave;
        // What the target answers to the payload. With 0 the release rejects the payload first and
        // then leaves the target, so the deletion comes after the reject.
        int accepts;
        bool cancel;
        // The deletion is the last line in each row; a later call on the payload would show as one
        // more line, or stop the run.
        event_log want;
    };
    const row rows[] = {
        {"deleted in the drop", true, false, 1, false, {"T drag_drop", "payload deleted"}},
        {"deleted as a refusing target is left at the release", false, true, 0, false,
         {"payload reject", "T drag_leave", "payload deleted"}},
        {"deleted as the target is left at a cancel", false, true, 1, true, {"T drag_leave", "payload deleted"}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        rec_widget& src = child("S", *root, {0, 0, 100, 100});
        auto* t = new deleting_target("T", root, &log, {200, 0, 300, 100});
        t->payload = new dying_payload(&log);
        t->in_drop = r.in_drop;
        t->in_leave = r.in_leave;
        t->accepts = r.accepts;
        // The press on S starts the drag, and the move to 250,50 carries the payload into T at
        // 200..300. The take() after it discards those lines, so the comparison covers just the
        // end of the drag.
        src.on_down = [&] { gui_event_dispatcher::gui_do_drag(t->payload, 0); };
        press(10, 10);
        drag(250, 50);
        take();
        if (r.cancel) cancel();
        else release(250, 50);
        EXPECT_EQ(r.want, take());
        // Nothing of the finished drag may remain, or the next event would be sent to it.
        EXPECT_EQ(nullptr, gui_event_dispatcher::button_state(0).drag_focus);
        EXPECT_EQ(nullptr, gui_event_dispatcher::button_state(0).drop_focus);
        // T and S go before the next row adds its own in the same places, and the last take()
        // drops whatever their deletion logs.
        delete t;
        delete &src;
        take();
    }
}

// Deletes another widget as the drag leaves it.
class leaving_deletes : public rec_widget {
public:
    using rec_widget::rec_widget;
    void drag_leave(gui_drag_data* d) override
    {
        rec_widget::drag_leave(d);
        // Cleared after the delete, so a later leave meets a null pointer, which delete ignores.
        delete victim;
        victim = nullptr;
    }
    gui_widget* victim = nullptr;
};

TEST_F(DyingDrag, ATargetDeletedAsTheOldOneIsLeftIsNotEntered)
{
    rec_widget& src = child("S", *root, {0, 0, 100, 100});
    auto* a = new leaving_deletes("A", root, &log, {100, 0, 200, 100});
    a->victim = &child("B", *root, {200, 0, 300, 100});
    // Lives on the test's stack, so the "payload destroy" expected at the end is a recorded call
    // and not a deletion.
    rec_payload payload(&log);
    src.on_down = [&] { gui_event_dispatcher::gui_do_drag(&payload, 0); };
    press(10, 10);
    drag(150, 50);
    take();
    EXPECT_EQ(0, drag(250, 50));   // leaving A deletes B, the widget now under the pointer
    // No "B drag_enter" may follow: a target looked up before the leave has to be checked again
    // after it, since the leave can delete it.
    EXPECT_EQ((event_log{"A drag_leave"}), take());
    EXPECT_EQ(nullptr, gui_event_dispatcher::button_state(0).drop_focus);
    drag(250, 50);
    EXPECT_EQ((event_log{"root drag_enter"}), take()) << "the next drag finds what is there now";
    // The root refuses the drop: the payload is rejected, the root is left, and the payload's
    // destroy is called last.
    release(250, 50);
    EXPECT_EQ((event_log{"payload reject", "root drag_leave", "payload destroy"}), take());
    delete a;
    delete &src;
}

// Deletes itself from its drag and passes the press up.
class self_deleting : public rec_widget {
public:
    using rec_widget::rec_widget;
    gui_event_result click_drag(float x, float y, int b) override
    {
        // Logged while the object still exists. After the delete no member may be touched, and the
        // constant returned needs none. The widget has to come from new.
        rec_widget::click_drag(x, y, b);
        delete this;
        return gui_pass_it_up;
    }
};

TEST_F(DyingDrag, AWidgetDeletingItselfInItsDragHandsNothingOver)
{
    // P has the flag for taking drags, so it would be next when C passes the drag up. With C
    // deleted, the way to its parent must not be followed.
    rec_widget& p = child("P", *root, {0, 0, 200, 200}, gui_flag_take_drag);
    new self_deleting("C", &p, &log, {0, 0, 100, 100});
    press(50, 50);
    take();
    EXPECT_EQ(0, drag(51, 50));
    EXPECT_EQ((event_log{"C drag 51 50"}), take()) << "its ancestors are not reached through it";
    EXPECT_EQ(nullptr, gui_event_dispatcher::button_state(0).mouse_focus);
    // With no mouse focus left, the release reaches no widget and the log stays empty.
    release(51, 50);
    EXPECT_TRUE(take().empty());
}

// ---------------------------------------------------------------------------
// a controller deleted while the pop that shows it leaving still plays

using LeavingController = controller_frame_test;

TEST_F(LeavingController, DeletedByItsOwnerMidPopTheTransitionDrawsOnWithoutIt)
{
    struct row {
        const char* name;
        // A maker and not an object, so the transition is built only when its row runs and hands
        // it to the push.
        std::function<gui_widget_controller_transition*()> make;
    };
    const row rows[] = {
        {"flip", [] { return new gui_flip_transition(1, true); }},
        {"slide", [] { return new gui_slide_transition(1, gui_slide_transition::mode_push, gui_slide_transition::dir_left); }},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        auto a = screen_ctl("a");
        auto b = screen_ctl("b");
        gui_widget_controller::set_root_controller(a.get());
        gui_widget_controller::push_widget_controller_OBSOLETE(b.get(), r.make(), nullptr);
        // Two seconds are enough to finish the push. The pop is then drawn at 0.25 and 0.5
        // seconds, both midway, with b deleted between the two.
        xtim.real_time = xtim.real_time + 2;
        gui_widget_controller::LEGACY_do_widgets_per_frame();
        gui_widget_controller::pop_widget_controller_OBSOLETE(b.get(), nullptr);
        xtim.real_time = xtim.real_time + 0.25f;
        gui_widget_controller::LEGACY_do_widgets_per_frame();
        b.reset();   // popped without delete: its owner's to delete, mid-transition
        // The pointer to the leaving controller must be cleared by b's own deletion, before
        // another frame draws the transition.
        EXPECT_EQ(nullptr, gui_widget_controller::current_transition_prev);
        // Drops the lines b logged while it existed, so a line beginning with "b " after this
        // would come from a deleted controller.
        take();
        xtim.real_time = xtim.real_time + 0.25f;
        gui_widget_controller::LEGACY_do_widgets_per_frame();
        for (const std::string& l : take()) EXPECT_NE(0u, l.find("b ")) << l;
        xtim.real_time = xtim.real_time + 2;
        gui_widget_controller::LEGACY_do_widgets_per_frame();
        EXPECT_EQ(nullptr, gui_widget_controller::current_transition);
        // The root controller is owned by this row's a, so it is taken off before a goes out of
        // scope.
        gui_widget_controller::set_root_controller(nullptr);
        gui_widget_controller::LEGACY_do_widgets_per_frame();
        take();
    }
}

// ---------------------------------------------------------------------------
// one page, one owner

class OneOwner : public controller_test {
protected:
    static gui_stack_widget_controller* stack(const char* name)
    {
        // The same 7 goes to the stack and to the container that is its root widget. The caller
        // owns the returned stack.
        auto* s = new gui_stack_widget_controller(name, 7);
        s->set_this_as_my_root_widget(new gui_transition_container(7, nullptr));
        return s;
    }
    static gui_widget_controller* page()
    {
        // Has no owner yet: the stack that accepts the page takes it over and deletes it.
        auto* p = new gui_widget_controller("page");
        p->set_this_as_my_root_widget(new gui_widget(nullptr, 0));
        return p;
    }
    static void frame()
    {
        // Moves the clock far enough for a push or pop to be over by this frame; ending the frame
        // then does the work put off until now.
        xtim.real_time = xtim.real_time + 2;
        const int b[4] = {0, 0, 300, 100};
        gui_widget_controller::begin_widgets_per_frame(b);
        gui_widget_controller::end_widgets_per_frame();
    }
};

TEST_F(OneOwner, APageOwnedElsewhereIsRefusedWithALogLine)
{
    halden_log_start();
    std::unique_ptr<gui_stack_widget_controller> one(stack("one")), two(stack("two"));
    gui_widget_controller* p = page();
    gui_widget_controller* q = page();
    xon_info_t info;
    ASSERT_TRUE(one->push_sub_widget_controller(p, info));
    ASSERT_TRUE(one->push_sub_widget_controller(q, info));   // p is covered now: no parent link, still one's
    // p has no parent link to show who owns it, so a refusal cannot rest on that link alone; the
    // stacks' own lists have to count too.
    EXPECT_FALSE(two->push_sub_widget_controller(p, info)) << "a covered page of another stack";
    EXPECT_FALSE(two->push_sub_widget_controller(q, info)) << "the top page of another stack";
    EXPECT_FALSE(one->push_sub_widget_controller(p, info)) << "a page already on this stack";
    EXPECT_TRUE(two->get_stack().empty());
    EXPECT_EQ(2u, one->get_stack().size());
    EXPECT_EQ(one.get(), q->get_parent_controller());

    gui_layout_widget_controller layout("layout");
    layout.set_this_as_my_root_widget(new gui_wc_placeholder(5, nullptr));
    // Taken by the layout as well, q would have two owners that each delete it.
    layout.add_sub_widget_controller(5, q);
    EXPECT_EQ(one.get(), q->get_parent_controller()) << "nor may a layout take it";
    EXPECT_FALSE(two->push_sub_widget_controller(two.get(), info)) << "nor a stack itself";

    // The count is 1 although this stack refused both p and q: q still has its parent link and is
    // refused in other words.
    EXPECT_EQ(1, halden_test::log_lines_with("controller two: push_sub_widget_controller with a page another stack keeps, ignored"));
    EXPECT_EQ(1, halden_test::log_lines_with("controller one: push_sub_widget_controller with a page already on it, ignored"));
    EXPECT_EQ(1, halden_test::log_lines_with("controller layout: adding a child with a controller that already has a parent"));
    halden_log_stop();

    // popped without delete, it is free to go elsewhere
    one->pop_sub_widget_controller(q);
    // Lets the pop run its course, so that q no longer belongs to the first stack when it is
    // offered to the second.
    frame();
    EXPECT_TRUE(two->push_sub_widget_controller(q, info));
    frame();
    // At this point the first stack still holds p and the second holds q.
    one.reset();
    two.reset();   // each deletes its own pages once
    frame();
}

// ---------------------------------------------------------------------------
// the toolkit's hooks

using ToolkitHooks = event_test;

TEST_F(ToolkitHooks, AScreenNeverRunsWithoutThem)
{
    // a program whose start-up never installed them
    gui_set_widget_death_listener(nullptr);
    // Takes the dispatcher's view of the screen away as well, so neither hook is in place when the
    // root controller is set.
    gui_event_dispatcher::set_screen({});
    gui_widget_controller::controller_stack.clear();
    rec_widget* w = &child("W", *root, {0, 0, 100, 100});
    // Setting a root controller must put both hooks back. Without the screen the press would not
    // find W, and without the death report mouse_focus would go on pointing at W after its
    // deletion.
    gui_widget_controller::set_root_controller(&controller);
    EXPECT_EQ(0, press(10, 10)) << "the dispatcher sees the stack";
    EXPECT_EQ(w, gui_event_dispatcher::button_state(0).mouse_focus);
    delete w;
    EXPECT_EQ(nullptr, gui_event_dispatcher::button_state(0).mouse_focus) << "and hears of the widget's death";
    // The controller belongs to the fixture, so it is taken off again before the fixture is torn
    // down.
    gui_widget_controller::set_root_controller(nullptr);
}

} // namespace
