// Seeded random sequences over a screen of hosting controllers: a layering
// controller on top with a stack of pages and a layout with two slots as
// layers. Pages are pushed, popped (with and without delete), deleted by
// their owner, rebuilt (now or in their post_per_frame), sub-controllers come
// and go, trees are replaced and frames run, some with a change between the
// layout pass and the end of the frame. After every step each widget and
// controller has been deleted at most once (under AddressSanitizer in
// test_widgets_asan a second delete or a use after it stops the run), and
// whenever every transition has had time to end, the deletion list is empty
// and the stack shows its top page. Some steps run several changes between
// a lock and an unlock of the stack's transitions.
#include "controller_fixture.h"

#include "gui_layering_widget_controller.h"
#include "gui_layout_widget_controller.h"
#include "gui_stack_widget_controller.h"
#include "gui_unary_container.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace widgets_test;

namespace {

// What is alive, and what was deleted more than once.
struct census {
    std::set<const void*> widgets, controllers;
    int twice = 0;
    void born(std::set<const void*>& s, const void* p) { s.insert(p); }
    void died(std::set<const void*>& s, const void* p)
    {
        if (!s.erase(p)) ++twice;
    }
};

census* g_census = nullptr;

class tracked_widget : public gui_widget {
public:
    tracked_widget() : gui_widget(nullptr, 0)
    {
        g_census->born(g_census->widgets, this);
        new gui_widget(this, 0);   // a subtree that goes with it
    }
    ~tracked_widget() override { g_census->died(g_census->widgets, this); }
};

class tracked_ctl : public gui_widget_controller {
public:
    tracked_ctl() : gui_widget_controller("page")
    {
        g_census->born(g_census->controllers, this);
        set_this_as_my_root_widget(new tracked_widget);
    }
    ~tracked_ctl() override { g_census->died(g_census->controllers, this); }
    void post_per_frame() override
    {
        if (!rebuild_in_post) return;
        rebuild_in_post = false;
        set_this_as_my_root_widget(new tracked_widget);
    }
    bool rebuild_in_post = false;
};

constexpr int k_box = 7;
constexpr int k_slots[2] = {5, 6};
constexpr float k_longest = 1.0f;   // no transition lasts longer

class sequence {
public:
    explicit sequence(std::uint32_t seed) : m_rng(seed)
    {
        m_layers = std::make_unique<gui_layering_widget_controller>("layers");
        m_layers->set_this_as_my_root_widget(new tracked_widget);
        gui_widget_controller::set_root_controller(m_layers.get());
        new_stack();
        m_layout = new gui_layout_widget_controller("layout");
        m_layout->set_this_as_my_root_widget(layout_tree(true, true));
        m_layers->add_layered_widget_controller(m_layout);
    }

    void teardown()
    {
        gui_widget_controller::set_root_controller(nullptr);
        m_layers.reset();   // the stack and the layout go with it, their pages with them or scheduled
        for (tracked_ctl* p : m_loose) delete p;
        m_loose.clear();
        for (int i = 0; i < 2; ++i) end_frame_only();
    }

    void step()
    {
        switch (pick(15)) {
        case 0:
        case 1:
        case 2: push(); break;
        case 3:
        case 4: pop(pick(2) == 0); break;
        case 5: delete_loose(); break;
        case 6: rebuild_a_page(); break;
        case 7: sub_controller(); break;
        case 8:
            m_layout->set_this_as_my_root_widget(layout_tree(pick(3) != 0, pick(3) != 0));
            break;
        case 9: layer(); break;
        case 10: replace_stack(); break;
        case 11: frame_with_a_change_inside(); break;
        case 12: several_as_one(); break;
        default: frame(float(pick(7)) * 0.1f); break;
        }
    }

    // Every transition has ended: nothing waits any more.
    void settle_and_check()
    {
        frame(k_longest + 0.1f);
        frame(0.1f);
        EXPECT_TRUE(gui_widget_controller::delete_worklist.empty());
        const auto& pages = m_stack->get_stack();
        auto* box = dynamic_cast<gui_transition_container*>(m_stack->find_by_id(k_box));
        ASSERT_NE(nullptr, box);
        EXPECT_FALSE(box->is_playing());
        if (pages.empty()) {
            EXPECT_EQ(0, box->count_children());
        } else {
            EXPECT_EQ(1, box->count_children());
            EXPECT_EQ(pages.back(), box->get_child().second);
            EXPECT_EQ(pages.back()->get_root_widget(), box->get_child().first);
        }
        for (gui_widget_controller* p : pages) EXPECT_EQ(0, p->pending_xon_count);
        for (tracked_ctl* p : m_loose) {
            EXPECT_EQ(0, p->pending_xon_count);
            EXPECT_EQ(nullptr, p->get_root_widget()->get_parent());
        }
    }

private:
    int pick(int n) { return int(m_rng() % std::uint32_t(n)); }

    gui_widget* layout_tree(bool slot5, bool slot6)
    {
        auto* root = new tracked_widget;
        if (slot5) new gui_wc_placeholder(k_slots[0], root);
        if (slot6) new gui_wc_placeholder(k_slots[1], root);
        return root;
    }

    void new_stack()
    {
        m_stack = new gui_stack_widget_controller("stack", k_box);
        m_stack->set_this_as_my_root_widget(new gui_transition_container(k_box, nullptr));
        m_layers->add_layered_widget_controller(m_stack);
    }

    void push()
    {
        xon_info_t info;
        info.kind = pick(15);
        info.duration = float(1 + pick(10)) * k_longest / 10;
        info.zoom_rect[2] = info.zoom_rect[3] = 10;
        m_stack->push_sub_widget_controller(new tracked_ctl, info);
    }

    void pop(bool with_delete)
    {
        if (m_stack->get_stack().empty()) return;
        auto* top = static_cast<tracked_ctl*>(m_stack->get_stack().back());
        if (with_delete) {
            m_stack->pop_delete_sub_widget_controller(top);
        } else {
            m_stack->pop_sub_widget_controller(top);
            m_loose.push_back(top);
        }
    }

    // Between lock and unlock the changes animate as one.
    void several_as_one()
    {
        m_stack->lock_transition();
        for (int n = 1 + pick(3); n > 0; --n) {
            switch (pick(4)) {
            case 0: pop(pick(2) == 0); break;
            case 1: delete_loose(); break;
            default: push(); break;
            }
        }
        m_stack->unlock_transition();
    }

    void delete_loose()
    {
        if (m_loose.empty()) return;
        const int i = pick(int(m_loose.size()));
        delete m_loose[size_t(i)];
        m_loose.erase(m_loose.begin() + i);
    }

    void rebuild_a_page()
    {
        std::vector<tracked_ctl*> all = m_loose;
        for (gui_widget_controller* p : m_stack->get_stack()) all.push_back(static_cast<tracked_ctl*>(p));
        if (all.empty()) return;
        tracked_ctl* p = all[size_t(pick(int(all.size())))];
        if (pick(2)) p->set_this_as_my_root_widget(new tracked_widget);
        else p->rebuild_in_post = true;
    }

    void sub_controller()
    {
        const int slot = k_slots[pick(2)];
        for (auto it = m_subs.begin(); it != m_subs.end(); ++it) {
            if (it->first != slot) continue;
            m_layout->remove_sub_widget_controller(slot, it->second);
            if (pick(2)) delete it->second;
            else it->second->schedule_delete();
            m_subs.erase(it);
            return;
        }
        if (!m_layout->find_by_id(slot)) return;   // only into a slot that is there
        auto* c = new tracked_ctl;
        m_layout->add_sub_widget_controller(slot, c);
        m_subs.push_back({slot, c});
    }

    void layer()
    {
        if (pick(3) == 0) {
            m_layers->set_this_as_my_root_widget(new tracked_widget);
            return;
        }
        if (m_layer) {
            m_layers->remove_layered_widget_controller(m_layer);
            delete m_layer;
            m_layer = nullptr;
        } else {
            m_layer = new tracked_ctl;
            m_layers->add_layered_widget_controller(m_layer);
        }
    }

    // Its owner deletes the stack, or gives it up, whatever its pages show.
    void replace_stack()
    {
        m_layers->remove_layered_widget_controller(m_stack);
        if (pick(2)) delete m_stack;
        else m_stack->schedule_delete();
        new_stack();
    }

    // The layout pass may end a transition; its deferred end comes after the change.
    void frame_with_a_change_inside()
    {
        xtim.real_time = xtim.real_time + float(pick(7)) * 0.1f;
        const int b[4] = {0, 0, 300, 100};
        gui_widget_controller::begin_widgets_per_frame(b);
        switch (pick(4)) {
        case 0: delete_loose(); break;
        case 1: rebuild_a_page(); break;
        case 2: replace_stack(); break;
        default: pop(pick(2) == 0); break;
        }
        gui_widget_controller::end_widgets_per_frame();
    }

    static void frame(float dt)
    {
        xtim.real_time = xtim.real_time + dt;
        const int b[4] = {0, 0, 300, 100};
        gui_widget_controller::begin_widgets_per_frame(b);
        gui_widget_controller::end_widgets_per_frame();
    }
    static void end_frame_only() { gui_widget_controller::end_widgets_per_frame(); }

    std::mt19937 m_rng;
    std::unique_ptr<gui_layering_widget_controller> m_layers;
    gui_stack_widget_controller* m_stack = nullptr;       // a layer: the layers' child
    gui_layout_widget_controller* m_layout = nullptr;     // a layer too
    tracked_ctl* m_layer = nullptr;                       // a third layer, now and then
    std::vector<std::pair<int, tracked_ctl*>> m_subs;     // in the layout's slots
    std::vector<tracked_ctl*> m_loose;                    // popped without delete: ours
};

class ControllerSequences : public controller_test {
protected:
    void SetUp() override
    {
        controller_test::SetUp();
        g_census = &m_census;
    }
    void TearDown() override
    {
        g_census = nullptr;
        controller_test::TearDown();
    }
    // One seed: steps, a settled check now and then, and everything gone at the end.
    void run(std::uint32_t seed, int steps)
    {
        SCOPED_TRACE("seed " + std::to_string(seed));
        {
            sequence s(seed);
            for (int i = 0; i < steps && !HasFailure(); ++i) {
                s.step();
                ASSERT_EQ(0, m_census.twice) << "step " << i;
                if (i % 10 == 9) s.settle_and_check();
            }
            s.settle_and_check();
            s.teardown();
        }
        EXPECT_TRUE(gui_widget_controller::delete_worklist.empty());
        EXPECT_TRUE(m_census.widgets.empty()) << m_census.widgets.size() << " widgets never deleted";
        EXPECT_TRUE(m_census.controllers.empty()) << m_census.controllers.size() << " controllers never deleted";
        EXPECT_EQ(0, m_census.twice);
        m_census = census{};
    }

    census m_census;
};

TEST_F(ControllerSequences, ManySeedsDeleteEachWidgetOnceAndLeaveNothingWaiting)
{
    for (std::uint32_t seed = 1; seed <= 1000 && !HasFailure(); ++seed) run(seed, 120);
}

// A seed that once failed: a page pushed and popped behind a lock, its widget
// never shown, kept its command link to a container deleted since.
TEST_F(ControllerSequences, ASeedThatOnceFailed)
{
    run(3, 150);
}

} // namespace
