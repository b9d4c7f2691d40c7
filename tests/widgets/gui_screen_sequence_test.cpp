// Seeded random sequences over whole screens on the controller stack, each a
// controller with a button whose command rebuilds the screen, a live field
// whose text may rebuild it (keys arrive while the field is drawn), a drag
// source and two drop targets. Screens are pushed with a flip, a slide or no
// transition and popped with the return transition; their owner deletes
// popped ones at any time, also while the pop still shows them leaving.
// Presses, drags, releases and cancels go through the dispatcher; a target
// may delete the payload as it drops or is left, delete itself, delete the
// source or rebuild the screen; a source may delete itself as it is dragged.
// After every step nothing was deleted twice (under AddressSanitizer in
// test_widgets_asan a use after free stops the run), and at the end
// everything is gone.
#include "controller_fixture.h"

#include "BTN_focus.h"
#include "fake_font.h"
#include "gui_button.h"
#include "gui_drag_data.h"
#include "gui_edit_text.h"
#include "keys.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace widgets_test;

namespace {

struct census {
    std::set<const void*> alive;
    int twice = 0;
    void born(const void* p) { alive.insert(p); }
    void died(const void* p)
    {
        if (!alive.erase(p)) ++twice;
    }
};

census* g_census = nullptr;

// How often the cases the sequences are for came up, over all seeds.
struct seen {
    int command_rebuilds = 0, text_rebuilds = 0, payloads_deleted_by_targets = 0, deleted_while_leaving = 0;
} g_seen;
std::mt19937* g_rng = nullptr;

int pick(int n)
{
    return int((*g_rng)() % std::uint32_t(n));
}

class payload : public gui_drag_data {
public:
    payload() { g_census->born(this); }
    ~payload() override
    {
        gui_event_dispatcher::payload_is_dying(this);
        g_census->died(this);
    }
    void accept() override {}
    void reject() override {}
    void draw(OGL_draw_context*, float, float, int) override {}
    void destroy() override { delete this; }   // the drag is over: it frees itself
};

class counted : public gui_widget {
public:
    counted(gui_widget* parent, int l, int b, int r, int t) : gui_widget(-1, parent, 0)
    {
        g_census->born(this);
        set_bounds(l, b, r, t);
    }
    ~counted() override { g_census->died(this); }
};

class screen;

class source : public counted {
public:
    using counted::counted;
    gui_event_result click_down(float, float, int b, int) override
    {
        gui_event_dispatcher::gui_do_drag(new payload, b);
        return gui_ate_it;
    }
    gui_event_result click_drag(float, float, int) override
    {
        if (pick(4) == 0) {
            delete this;
            return gui_pass_it_up;
        }
        return gui_ate_it;
    }
};

class target : public counted {
public:
    target(screen* owner, gui_widget* parent, int l, int b, int r, int t) : counted(parent, l, b, r, t), owner(owner) {}
    int drag_enter(float, float, gui_drag_data*) override { return 1; }
    int drag_within(float, float, gui_drag_data*) override { return pick(5) != 0; }
    int drag_drop(float, float, gui_drag_data* d) override
    {
        act(d);
        return 1;
    }
    void drag_leave(gui_drag_data* d) override
    {
        if (pick(2)) act(d);
    }
    void act(gui_drag_data* d);
    screen* owner;
};

class screen : public gui_widget_controller {
public:
    explicit screen(halden_test::fake_font* font) : gui_widget_controller("screen"), font(font)
    {
        g_census->born(this);
        style.main_font = font;
        build();
    }
    ~screen() override { g_census->died(this); }
    void build()
    {
        auto* root = new counted(nullptr, 0, 0, 300, 100);
        auto* b = new gui_action_button(root, "btn.png", "", 1, false, false, this, false, style, false);
        b->set_bounds(0, 0, 60, 40);
        field = new gui_edit_text(2, this, font, root, 1, gui_edit_single_line, 90, false);
        field->set_bounds(0, 50, 100, 76);
        src = new source(root, 100, 0, 150, 50);
        new target(this, root, 150, 0, 200, 50);
        new target(this, root, 200, 0, 250, 50);
        set_this_as_my_root_widget(root);
    }
    void btn_command_received(int) override
    {
        ++g_seen.command_rebuilds;
        build();
    }
    bool set_text(int, std::string const& t) override
    {
        text = t;
        if (pick(2)) {
            ++g_seen.text_rebuilds;
            build();
        }
        return true;
    }
    void get_text(int, std::string& out) override { out = text; }
    bool can_edit(int) override { return true; }

    halden_test::fake_font* font;
    gui_font_style_info style;
    gui_edit_text* field = nullptr;   // of the newest tree
    source* src = nullptr;            // of the newest tree, until it goes
    std::string text;
};

void target::act(gui_drag_data* d)
{
    // a payload already on its way out (its own death tells this target) is not deleted again
    const bool travelling = gui_event_dispatcher::button_state(0).drag_focus == d ||
                            gui_event_dispatcher::button_state(1).drag_focus == d;
    switch (pick(6)) {
    case 0:
        if (travelling) {
            ++g_seen.payloads_deleted_by_targets;
            delete static_cast<payload*>(d);
        }
        break;
    case 1: delete this; break;
    case 2:
        if (owner->src && owner->src->is_in_tree(owner->get_root_widget())) {
            delete owner->src;
            owner->src = nullptr;
        }
        break;
    case 3: owner->build(); break;
    default: break;
    }
}

constexpr float k_longest = 1.0f;

class screen_sequence {
public:
    screen_sequence(std::uint32_t seed, halden_test::fake_font* font) : m_rng(seed), m_font(font)
    {
        g_rng = &m_rng;
        m_base = own(new screen(font));
        gui_widget_controller::set_root_controller(m_base);
    }
    ~screen_sequence() { g_rng = nullptr; }

    void step()
    {
        switch (pick(16)) {
        case 0:
        case 1: push(); break;
        case 2:
        case 3: pop(); break;
        case 4: delete_loose(); break;
        case 5: typed(); break;
        case 6:
        case 7: click(); break;
        case 8:
        case 9:
        case 10: drag_and_drop(); break;
        case 11: top()->build(); break;
        default: frame(float(pick(6)) * 0.1f); break;
        }
    }

    void teardown()
    {
        for (int b = 0; b < 2; ++b) gui_event_dispatcher::event_mouse_cancel(ev(0, 0, b));
        while (!gui_widget_controller::controller_stack.empty())
            gui_widget_controller::pop_widget_controller_OBSOLETE(nullptr, gui_no_transition);
        for (screen* s : m_owned) delete s;
        m_owned.clear();
        m_loose.clear();
        frame(k_longest + 0.1f);
    }

private:
    int pick(int n) { return ::pick(n); }
    screen* own(screen* s)
    {
        m_owned.push_back(s);
        return s;
    }
    screen* top() { return static_cast<screen*>(gui_widget_controller::get_top()); }

    gui_widget_controller_transition* transition()
    {
        const float d = float(1 + pick(10)) * k_longest / 10;
        switch (pick(3)) {
        case 0: return new gui_flip_transition(d, pick(2) == 0);
        case 1:
            return new gui_slide_transition(d, gui_slide_transition::mode_t(pick(3)),
                                            gui_slide_transition::direction_t(pick(4)));
        default: return nullptr;
        }
    }
    void push()
    {
        if (gui_widget_controller::controller_stack.size() > 4) return;
        gui_widget_controller::push_widget_controller_OBSOLETE(own(new screen(m_font)), transition(), nullptr);
    }
    void pop()
    {
        if (gui_widget_controller::controller_stack.size() < 2) return;
        screen* s = top();
        gui_widget_controller::pop_widget_controller_OBSOLETE(s, pick(4) == 0 ? transition() : nullptr);
        m_loose.push_back(s);
    }
    // Its owner deletes a popped screen, also while the pop still shows it.
    void delete_loose()
    {
        if (m_loose.empty()) return;
        const int i = pick(int(m_loose.size()));
        screen* s = m_loose[size_t(i)];
        m_loose.erase(m_loose.begin() + i);
        m_owned.erase(std::find(m_owned.begin(), m_owned.end(), s));
        if (s == gui_widget_controller::current_transition_prev) ++g_seen.deleted_while_leaving;
        if (pick(3) == 0) s->schedule_delete();
        else delete s;
    }
    static click_event_info_t ev(float x, float y, int b)
    {
        click_event_info_t e;
        e.x = x;
        e.y = y;
        e.button = b;
        e.time = xtim.real_time;
        return e;
    }
    void click()
    {
        const float x = pick(2) ? 30.0f : 50.0f, y = pick(2) ? 20.0f : 60.0f;   // the button or the field
        gui_event_dispatcher::event_mouse_down(ev(x, y, 0), 1);
        if (pick(3) == 0) frame(0.05f);
        gui_event_dispatcher::event_mouse_up(ev(x, y, 0));
    }
    void typed()
    {
        BTN_begin_focus_ring();
        top()->field->take_focus();
        top()->field->key_per_draw();
        static const char letters[] = "helowrd";   // glyphs the made-up font has
        for (int n = 1 + pick(3); n > 0; --n) {
            const char c = letters[pick(7)];
            keys.handle_key(c, c - 'a' + 'A', tolk_DownFlag);
        }
        if (pick(4) == 0) keys.handle_key(13, TOLK_VK_RETURN, tolk_DownFlag);
        frame(0.05f);   // the field takes its keys as it is drawn
    }
    void drag_and_drop()
    {
        const int b = pick(2);
        gui_event_dispatcher::event_mouse_down(ev(120, 20, b), 1);
        for (int n = pick(4); n > 0; --n) {
            gui_event_dispatcher::event_mouse_drag(ev(float(100 + pick(160)), float(pick(60)), b));
            if (pick(4) == 0) frame(0.05f);
            if (pick(6) == 0) pop();
        }
        switch (pick(4)) {
        case 0: gui_event_dispatcher::event_mouse_cancel(ev(0, 0, b)); break;
        case 1: break;   // the press goes on into the next steps
        default: gui_event_dispatcher::event_mouse_up(ev(float(150 + pick(100)), 20, b)); break;
        }
    }
    static void frame(float dt)
    {
        xtim.real_time = xtim.real_time + dt;
        BTN_begin_focus_ring();
        gui_widget_controller::LEGACY_do_widgets_per_frame();
    }

    std::mt19937 m_rng;
    halden_test::fake_font* m_font;
    screen* m_base = nullptr;
    std::vector<screen*> m_owned;   // every screen not yet deleted or given up
    std::vector<screen*> m_loose;   // popped: ours to delete
};

class ScreenSequences : public controller_frame_test {
protected:
    void SetUp() override
    {
        controller_frame_test::SetUp();
        picture("btn.png", 40, 120, "#808080");
        picture("fill_box.png", 40, 40, "#ffffff");
        btn_focus.reset();
        g_census = &m_census;
    }
    void TearDown() override
    {
        g_census = nullptr;
        btn_focus.reset();
        controller_frame_test::TearDown();
    }
    void run(std::uint32_t seed, int steps)
    {
        SCOPED_TRACE("seed " + std::to_string(seed));
        {
            screen_sequence s(seed, &font);
            for (int i = 0; i < steps && !HasFailure(); ++i) {
                s.step();
                ASSERT_EQ(0, m_census.twice) << "step " << i;
                take();
            }
            s.teardown();
        }
        EXPECT_TRUE(gui_widget_controller::delete_worklist.empty());
        EXPECT_TRUE(m_census.alive.empty()) << m_census.alive.size() << " objects never deleted";
        EXPECT_EQ(0, m_census.twice);
        for (int b = 0; b < 2; ++b) EXPECT_EQ(nullptr, gui_event_dispatcher::button_state(b).drag_focus);
        m_census = census{};
    }

    halden_test::fake_font font;
    census m_census;
};

TEST_F(ScreenSequences, ManySeedsRebuildDragAndDeleteMidTransitionCleanly)
{
    g_seen = {};
    for (std::uint32_t seed = 1; seed <= 300 && !HasFailure(); ++seed) run(seed, 100);
    EXPECT_LT(100, g_seen.command_rebuilds);
    EXPECT_LT(100, g_seen.text_rebuilds);
    EXPECT_LT(100, g_seen.payloads_deleted_by_targets);
    EXPECT_LT(10, g_seen.deleted_while_leaving);
}

} // namespace
