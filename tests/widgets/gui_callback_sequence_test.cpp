// Seeded random sequences over screens in which every kind of callback the
// toolkit makes (a command, value and text listeners, a binding's
// subscriber, a provider's answer and edit, a tap, a timer, a child
// controller's appear and disappear notices, a dropdown's choice, a drop)
// may, from inside the call, delete the widget that called, that widget's
// parent, its controller (a child controller, or the screen popping and
// deleting itself), rebuild the screen, or subscribe anew. Screens are
// pushed and popped with slides and flips. After every step nothing was
// deleted twice (under AddressSanitizer in test_widgets_asan a use after
// free stops the run), and at the end everything is gone.
#include "controller_fixture.h"

#include "BTN_focus.h"
#include "fake_font.h"
#include "gui_2_way_binding.h"
#include "gui_button.h"
#include "gui_drag_data.h"
#include "gui_dropdown.h"
#include "gui_gesture_kinds.h"
#include "gui_layout_widget_controller.h"
#include "gui_popup.h"
#include "widget_art.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace widgets_test;

namespace {

// Every object that reports here is known by its address. A set is enough even when the allocator
// reuses an address: the old object must have died, and so left the set, before a new one is born
// there.
struct census {
    std::set<const void*> alive;
    int twice = 0;
    void born(const void* p) { alive.insert(p); }
    void died(const void* p)
    {
        // erase returns how many entries it removed. A first death removes one; a second death at
        // the same address, with no birth between, removes none and adds one to twice.
        if (!alive.erase(p)) ++twice;
    }
};

// Both pointers are borrowed and must be set before the first screen is built: the fixture sets
// the census, and callback_sequence sets the generator. Constructors, destructors and callbacks
// use them with no null check.
census* g_census = nullptr;
std::mt19937* g_rng = nullptr;

// Gives 0 to n - 1, so n must be at least 1. It takes the engine's raw output, whose sequence for
// a seed the standard fixes, where the results of std::uniform_int_distribution may differ between
// libraries.
int pick(int n)
{
    return int((*g_rng)() % std::uint32_t(n));
}

// The values index g_seen and k_kind_names and are the keys of busy_screen::at. A new kind goes
// before k_kinds, with its name at the same place in the table below.
enum kind_t { k_command, k_value, k_text, k_binding, k_provider, k_tap, k_timer, k_notice, k_popup, k_drop, k_kinds };
const char* const k_kind_names[k_kinds] = {"command", "value listener", "text listener", "binding", "provider",
                                           "tap", "timer", "appear or disappear", "popup", "drop"};
// a_acts is the number of acts and also the extra draw that means "do nothing": both act() methods
// draw from a_acts + 1 values.
enum act_t { a_caller, a_parent, a_controller, a_subscribe, a_rebuild, a_acts };

// How often each kind did each thing, over all seeds.
int g_seen[k_kinds][a_acts];

// A widget that reports its birth and death. The toolkit's own buttons and dropdown don't report,
// but each hangs under a counted box.
class counted : public gui_widget {
public:
    counted(gui_widget* parent, int l, int b, int r, int t) : gui_widget(-1, parent, 0)
    {
        g_census->born(this);
        set_bounds(l, b, r, t);
    }
    ~counted() override { g_census->died(this); }
};

class busy_screen;
class panel;

// Whoever a callback's widget answers to: the screen or its panel.
class actor_host {
public:
    virtual ~actor_host() = default;
    // caller may be null. On return the caller, its parent and the host itself may all be deleted,
    // so whoever calls this must touch no member afterwards, its own or the host's.
    virtual void act(kind_t k, gui_widget* caller) = 0;
};

// A widget that hears a subscription (value, text or binding).
class ear : public counted, public UTL_listener {
public:
    ear(actor_host* host, kind_t k, gui_widget* parent, int l, int b, int r, int t)
        : counted(parent, l, b, r, t), host(host), kind(k)
    {
    }
    void ReceiveMessage(long, long) override
    {
        // One message in three acts, so that many notices pass through without harm. Nothing may
        // follow the call, since this ear may be gone.
        if (pick(3) == 0) host->act(kind, this);
    }
    // Borrowed: the host isn't owned by its widgets.
    actor_host* host;
    kind_t kind;
};

// Dismissed by a tap, or any other act.
class tappable : public counted {
public:
    tappable(actor_host* host, gui_widget* parent, int l, int b, int r, int t)
        : counted(parent, l, b, r, t), host(host), tap(1, this)
    {
    }
    void on_gesture_event(int, gesture_event_t, gesture_metadata_t const&) override { host->act(k_tap, this); }
    actor_host* host;
    gui_gesture_tap_recognizer tap;
};

class ticker : public counted, public gui_timer {
public:
    ticker(actor_host* host, gui_widget* parent, int l, int b, int r, int t)
        : counted(parent, l, b, r, t), gui_timer(0.1f), host(host)
    {
        // Started at once, with an interval of 0.1; the frames that step() draws advance time by 0
        // to 0.3, so some reach the interval and some don't.
        timer_start();
    }
    void timer_fired() override
    {
        if (pick(3) == 0) host->act(k_timer, this);
    }
    actor_host* host;
};

// Not a widget, so it reports to the census by itself.
class payload : public gui_drag_data {
public:
    payload() { g_census->born(this); }
    ~payload() override
    {
        // Told while the object still exists, so that the dispatcher needn't be left pointing at
        // it; run() checks that drag_focus is null for both buttons at the end.
        gui_event_dispatcher::payload_is_dying(this);
        g_census->died(this);
    }
    void accept() override {}
    void reject() override {}
    void draw(OGL_draw_context*, float, float, int) override {}
    // The payload deletes itself, so it must come from new, as it does in source::click_down.
    void destroy() override { delete this; }
};

class source : public counted {
public:
    using counted::counted;
    gui_event_result click_down(float, float, int b, int) override
    {
        // The press itself starts the drag. The source keeps no pointer to the payload, which ends
        // through destroy().
        gui_event_dispatcher::gui_do_drag(new payload, b);
        return gui_ate_it;
    }
};

class target : public counted {
public:
    target(actor_host* host, gui_widget* parent, int l, int b, int r, int t) : counted(parent, l, b, r, t), host(host) {}
    int drag_enter(float, float, gui_drag_data*) override { return 1; }
    int drag_within(float, float, gui_drag_data*) override { return 1; }
    int drag_drop(float, float, gui_drag_data*) override
    {
        // The target may be deleted by this call, so what follows returns a constant and reads no
        // member.
        host->act(k_drop, this);
        return 1;
    }
    actor_host* host;
};

constexpr int k_slot = 50;
constexpr int k_toggle = 20, k_value_id = 10, k_text_id = 11, k_dropdown = 30, k_command_id = 40;
// Above all the fixed ids, so a subscription made during a run can't fall on an id the screen
// already uses.
constexpr int k_first_new_id = 1000;

// The ids a subscription made anew uses: each one a new entry in the lists.
int g_next_id = k_first_new_id;

// A child controller in the screen's slot: its own toggle, and notices.
class panel : public gui_widget_controller, public actor_host {
public:
    explicit panel(busy_screen* screen);
    ~panel() override;
    void build();
    void act(kind_t k, gui_widget* caller) override;
    void will_become_active(bool) override
    {
        // A notice comes from no widget, hence the null caller. The act may delete this panel, so
        // it stays the last thing done, here and below.
        if (pick(4) == 0) act(k_notice, nullptr);
    }
    void did_become_inactive(bool) override
    {
        if (pick(4) == 0) act(k_notice, nullptr);
    }
    float get_control_value(int id) override { return id == k_toggle ? on : 0; }
    void set_control_value(int id, float v) override
    {
        if (id != k_toggle) return;
        // Stored before acting, because the act may delete the panel and a later write would land
        // in freed memory.
        on = v;
        act(k_provider, nullptr);
    }
    busy_screen* screen;
    gui_font_style_info style;
    float on = 0;
    // Watched, because an act may delete the button or its box while the panel lives on; it then
    // reads as null.
    gui_watched<gui_widget> toggle;
};

// Hosts one actor for each kind that has a widget, and answers as their command receiver, value
// and text provider and dropdown source. The callbacks end in act(), which picks what to destroy
// or change.
class busy_screen : public gui_layout_widget_controller, public actor_host {
public:
    explicit busy_screen(halden_test::fake_font* font) : gui_layout_widget_controller("busy"), font(font)
    {
        g_census->born(this);
        // The font must be set before build(), which hands the style to the button and dropdown,
        // and before add_panel(), whose panel copies it.
        style.main_font = font;
        build();
        add_panel();
    }
    ~busy_screen() override
    {
        // The panel's destructor writes to the_panel, so it must run before this screen's members
        // are gone. When the panel has already deleted itself the pointer is null and the delete
        // does nothing.
        delete the_panel;   // while this screen can still be told
        g_census->died(this);
    }

    void add_panel()
    {
        // One panel at a time, and only when the tree has a slot for it. A panel that deletes
        // itself clears the_panel, which lets pre_per_frame() add another later.
        if (the_panel || !find_by_id(k_slot)) return;
        the_panel = new panel(this);
        add_sub_widget_controller(k_slot, the_panel);
    }

    // Each actor in a box of its own, so that its parent can go without the root.
    gui_widget* box(gui_widget* root, int n)
    {
        // Five boxes to a row, in steps of 70 by 60. Box 6 gives x = 70 * 1 and y = 60 * 1, so it
        // spans 70,60 to 134,116. Boxes 0 to 8 end below y = 180, where the slot begins.
        const int x = 70 * (n % 5), y = 60 * (n / 5);
        return new counted(root, x, y, x + 64, y + 56);
    }
    // Makes a whole new tree and installs it last, once it is complete. It also runs from inside
    // callbacks of widgets in the old tree. Clearing the map first means that later acts find only
    // the new actors.
    void build()
    {
        auto* root = new counted(nullptr, 0, 0, 400, 300);
        at.clear();
        gui_widget* b = box(root, 0);
        auto* cmd = new gui_action_button(b, "btn.png", "", k_command_id, false, false, this, false, style, false);
        cmd->set_bounds(0, 0, 60, 40);
        at[k_command] = cmd;
        b = box(root, 1);
        at[k_value] = new ear(this, k_value, b, 70, 60, 130, 100);
        control_subscribe(k_value_id, static_cast<ear*>(at[k_value].get()), 0, 0);
        b = box(root, 2);
        at[k_text] = new ear(this, k_text, b, 140, 0, 200, 40);
        text_subscribe(k_text_id, static_cast<ear*>(at[k_text].get()), 0, 0);
        b = box(root, 3);
        at[k_binding] = new ear(this, k_binding, b, 210, 0, 270, 40);
        // Assigning destroys the previous binding along with its subscriptions, even if a notice
        // from it led here. The variable starts at 0 and grows by one a frame, so it stays far
        // inside the limits.
        binding = std::make_unique<int_2_way_binding_provider>(&variable, -1000000, 1000000);
        binding->control_subscribe(0, static_cast<ear*>(at[k_binding].get()), 0, 0);
        b = box(root, 4);
        at[k_tap] = new tappable(this, b, 280, 0, 340, 40);
        b = box(root, 5);
        at[k_timer] = new ticker(this, b, 0, 60, 60, 100);
        b = box(root, 6);
        auto* dd = new gui_dropdown(k_dropdown, "dd_box.png", this, b, style, false, "dd_items.png", style);
        dd->set_bounds(70, 60, 130, 100);
        at[k_popup] = dd;
        b = box(root, 7);
        src = new source(b, 140, 60, 200, 100);
        b = box(root, 8);
        at[k_drop] = new target(this, b, 210, 60, 270, 100);
        // the panel's slot
        auto* slot = new counted(root, 0, 180, 200, 300);
        // add_panel() looks the slot up by this id; the other counted widgets keep -1.
        slot->setID(k_slot);
        set_this_as_my_root_widget(root);
    }

    // Does one random act from inside a callback. After a deletion each branch goes straight to
    // its break and out, since the caller, or this screen, no longer exists.
    void act(kind_t k, gui_widget* caller) override
    {
        const int a = pick(a_acts + 1);
        if (a == a_acts) return;   // nothing this time
        // Tallied when the act is drawn, before the conditions in the branches below are tested.
        ++g_seen[k][a];
        switch (a) {
        case a_caller:
            if (caller) delete caller;
            break;
        case a_parent:
            // The root is spared: only a box goes, and the caller with it, while the rest of the
            // tree stays in use.
            if (caller && caller->get_parent() && caller->get_parent() != get_root_widget()) delete caller->get_parent();
            break;
        case a_controller:
            // the screen pops itself, and deletes itself (or gives itself up) from inside the call
            if (get_top() == this && controller_stack.size() > 1) {
                pop_widget_controller_OBSOLETE(this, nullptr);
                // Needed for the schedule_delete() path, where the screen still exists when the
                // step ends and its watch isn't null yet. It must be set before the delete, after
                // which there is no object to write to.
                gone_by_itself = true;
                if (pick(2)) delete this;
                else schedule_delete();
            }
            break;
        case a_subscribe:
            // One to eight new ids, each given to up to three ears, so as many as 24 entries may
            // be added while a notice is still being delivered. An ear that is gone reads as null,
            // and the cast of null gives null.
            for (int n = 1 + pick(8); n > 0; --n) {
                const int id = g_next_id++;
                if (auto* e = dynamic_cast<ear*>(at[k_value].get())) control_subscribe(id, e, 0, 0);
                if (auto* e = dynamic_cast<ear*>(at[k_text].get())) text_subscribe(id, e, 0, 0);
                if (auto* e = dynamic_cast<ear*>(at[k_binding].get()); e && binding) binding->control_subscribe(id, e, 0, 0);
            }
            if (pick(3) == 0) binding.reset();   // the binding goes from inside its own notice
            break;
        case a_rebuild: build(); break;
        default: break;
        }
    }

    // The provider: a value and a text that change every frame, each read
    // a call into this controller that may act.
    float get_control_value(int id) override
    {
        const float v = float(frames);   // read first: the act may delete this screen
        if (id == k_value_id && pick(8) == 0) act(k_provider, nullptr);
        return v;
    }
    void get_text(int id, std::string& out) override
    {
        // Frame 7 and id 11 give "7:11", so the text differs on every frame.
        out = std::to_string(frames) + ":" + std::to_string(id);
    }
    void pre_per_frame() override
    {
        ++frames;
        // The binding watches this variable, so each frame gives its subscribers a change to hear
        // about.
        ++variable;
        if (!the_panel && pick(6) == 0) add_panel();
    }
    // The command brings only an id, so the button is looked up in the map. It is null if the
    // button has gone, which act() allows for.
    void btn_command_received(int) override { act(k_command, at[k_command].get()); }
    bool is_cmnd_btn_enabled(int) override { return true; }
    int dd_get_num_items(int) override { return 3; }
    std::string dd_get_label_for_id(int, int item) override { return item == 0 ? "he" : item == 1 ? "lo" : "wo"; }
    // Ids equal positions, 0 to 2, matching the labels above and the initial choice of 0.
    int dd_get_nth_id(int, int n) override { return n; }
    void dd_set_id_selected(int, int item) override
    {
        chosen = item;
        act(k_popup, at[k_popup].get());
    }
    int dd_get_id_selected(int) override { return chosen; }

    halden_test::fake_font* font;
    gui_font_style_info style;
    std::map<int, gui_watched<gui_widget>> at;   // the actors of the newest tree, by kind
    // A plain pointer will do: the source never calls act(), so no act deletes it or its box
    // alone. It goes only with its tree, and build() sets a new one before the old tree is
    // replaced.
    source* src = nullptr;
    std::unique_ptr<int_2_way_binding_provider> binding;
    int variable = 0;
    int frames = 0;
    int chosen = 0;
    panel* the_panel = nullptr;
    bool gone_by_itself = false;   // popped itself from a callback: the sequence no longer owns it
};

panel::panel(busy_screen* screen) : gui_widget_controller("panel"), screen(screen)
{
    g_census->born(this);
    style = screen->style;
    build();
}

panel::~panel()
{
    // Clears the screen's pointer only if it still names this panel, so the screen neither deletes
    // the panel again nor sees it as present.
    if (screen->the_panel == this) screen->the_panel = nullptr;
    g_census->died(this);
}

void panel::build()
{
    auto* root = new counted(nullptr, 0, 180, 200, 300);
    gui_widget* b = new counted(root, 0, 180, 100, 240);
    auto* t = new gui_toggle_button(b, "btn.png", "", k_toggle, false, false, this, style, false);
    t->set_bounds(10, 190, 70, 230);
    toggle = t;
    set_this_as_my_root_widget(root);
}

// The caller passed in is ignored, as it is null at every call. For a provider edit the toggle
// stands in for it, since clicking it is what sends the edit; after a notice the widgets are left
// alone.
void panel::act(kind_t k, gui_widget*)
{
    const int a = pick(a_acts + 1);
    if (a == a_acts) return;
    ++g_seen[k][a];
    gui_widget* caller = toggle.get();
    switch (a) {
    case a_caller:
        if (caller && k == k_provider) delete caller;
        break;
    case a_parent:
        // The toggle's parent is the inner box made in build(), never the panel's root.
        if (caller && k == k_provider) delete caller->get_parent();
        break;
    case a_controller: delete this; break;   // its widgets, the caller among them, go with it
    case a_subscribe:
        // The listener is the screen itself, which outlives its panel, and the ids are new ones in
        // the screen's own lists.
        for (int n = 1 + pick(4); n > 0; --n) screen->control_subscribe(g_next_id++, screen, 0, 0);
        break;
    case a_rebuild: build(); break;
    default: break;
    }
}

// The longest a transition may last; teardown() steps time past it.
constexpr float k_longest = 0.6f;

// Drives one seeded run and owns its screens. m_owned and m_watch run in parallel, index for
// index, so each change to one must be made to the other. m_loose also lists popped screens, which
// stay in m_owned until deleted.
class callback_sequence {
public:
    callback_sequence(std::uint32_t seed, halden_test::fake_font* font) : m_rng(seed), m_font(font)
    {
        // Set before the first screen is made, because building and activating it can already draw
        // numbers.
        g_rng = &m_rng;
        g_next_id = k_first_new_id;
        gui_widget_controller::set_root_controller(own(new busy_screen(font)));
    }
    // Callbacks draw through this pointer, so teardown() must have run by now.
    ~callback_sequence() { g_rng = nullptr; }

    void step()
    {
        // Draws 0 to 7 each have an action of their own; the other six of the fourteen run a
        // frame, advancing time by 0, 0.1, 0.2 or 0.3.
        switch (pick(14)) {
        case 0: push(); break;
        case 1: pop(); break;
        case 2: click(k_command); break;
        case 3: click(k_tap); break;
        case 4: toggle(); break;
        case 5: choose(); break;
        case 6: drop(); break;
        case 7: delete_loose(); break;
        default: frame(float(pick(4)) * 0.1f); break;
        }
        forget_the_self_deleted();
    }

    void teardown()
    {
        // Ends any press or drag still held on either button before the widgets under it go.
        for (int b = 0; b < 2; ++b) gui_event_dispatcher::event_mouse_cancel(ev(0, 0, b));
        gui_lose_popup_focus(gui_get_popup_focus());
        while (!gui_widget_controller::controller_stack.empty())
            gui_widget_controller::pop_widget_controller_OBSOLETE(nullptr, gui_no_transition);
        // Popping sends notices, and screens may have left by themselves earlier, so the list is
        // brought up to date before the loop deletes what is in it. With the stack empty, no
        // screen can pop and delete itself during that loop.
        forget_the_self_deleted();
        for (busy_screen* s : m_owned) delete s;
        m_owned.clear();
        // Steps 0.7, past the longest transition of 0.6. The two frames give deferred deletions
        // their turn, and run() then expects the worklist to be empty.
        frame(k_longest + 0.1f);
        frame(0.1f);
    }

private:
    int pick(int n) { return ::pick(n); }
    busy_screen* own(busy_screen* s)
    {
        m_owned.push_back(s);
        m_watch.emplace_back(s);
        return s;
    }
    // A screen that popped and deleted (or gave up) itself is no longer ours.
    void forget_the_self_deleted()
    {
        for (size_t i = 0; i < m_owned.size();) {
            // The watch is tested first: when it is null the pointer in m_owned is dangling and
            // must not be followed.
            if (!m_watch[i] || m_owned[i]->gone_by_itself) {
                // The index stays put after an erase. If screen 1 of 0, 1, 2 is removed, the old 2
                // moves to index 1 and is looked at next.
                m_owned.erase(m_owned.begin() + std::ptrdiff_t(i));
                m_watch.erase(m_watch.begin() + std::ptrdiff_t(i));
            } else {
                ++i;
            }
        }
    }
    busy_screen* top() { return dynamic_cast<busy_screen*>(gui_widget_controller::get_top()); }

    gui_widget_controller_transition* transition()
    {
        // A draw of 0 gives 0.1 and a draw of 5 gives 0.6, so no transition outlasts k_longest.
        const float d = float(1 + pick(6)) * k_longest / 6;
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
        // Holds the stack to five screens at most.
        if (gui_widget_controller::controller_stack.size() > 4) return;
        gui_widget_controller::push_widget_controller_OBSOLETE(own(new busy_screen(m_font)), transition(), nullptr);
    }
    void pop()
    {
        if (gui_widget_controller::controller_stack.size() < 2) return;
        busy_screen* s = top();
        if (!s) return;
        // Popping doesn't delete: the screen stays owned, and delete_loose() or teardown() ends it
        // later, perhaps while a transition still shows it.
        gui_widget_controller::pop_widget_controller_OBSOLETE(s, pick(4) == 0 ? transition() : nullptr);
        m_loose.emplace_back(s);
    }
    void delete_loose()
    {
        if (m_loose.empty()) return;
        const int i = pick(int(m_loose.size()));
        gui_watched<gui_widget_controller> w = m_loose[size_t(i)];
        m_loose.erase(m_loose.begin() + i);
        auto* s = static_cast<busy_screen*>(w.get());
        // The screen may have been deleted since it was popped, or have given itself up to a
        // scheduled delete; in neither case is it ours to delete.
        if (!s || s->gone_by_itself) return;
        const auto it = std::find(m_owned.begin(), m_owned.end(), s);
        if (it == m_owned.end()) return;
        // The index is worked out before the erase from m_owned, which invalidates the iterator.
        // Both lists drop the screen before it is deleted, so teardown() can't delete it a second
        // time.
        m_watch.erase(m_watch.begin() + (it - m_owned.begin()));
        m_owned.erase(it);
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
    // False for a null widget, with x and y left unset, so callers must test the result first.
    // Bounds of 210, 60, 270, 100 give the point 240, 80.
    static bool centre(gui_widget* w, float& x, float& y)
    {
        if (!w) return false;
        int b[4];
        w->get_bounds(b);
        x = float(b[0] + b[2]) / 2;
        y = float(b[1] + b[3]) / 2;
        return true;
    }
    void click_at(float x, float y)
    {
        gui_event_dispatcher::event_mouse_down(ev(x, y, 0), 1);
        // One click in three has a frame between press and release, in which a timer or listener
        // may delete the pressed widget or its screen.
        if (pick(3) == 0) frame(0.05f);
        gui_event_dispatcher::event_mouse_up(ev(x, y, 0));
    }
    void click(kind_t k)
    {
        busy_screen* s = top();
        float x, y;
        if (s && centre(s->at[k].get(), x, y)) click_at(x, y);
    }
    void toggle()
    {
        busy_screen* s = top();
        float x, y;
        // A click on the toggle reaches panel::set_control_value(), which is how provider edits
        // arise.
        if (s && s->the_panel && centre(s->the_panel->toggle.get(), x, y)) click_at(x, y);
    }
    void choose()
    {
        busy_screen* s = top();
        float x, y;
        if (!s || !centre(s->at[k_popup].get(), x, y)) return;
        // Held by a watch of its own, because the click or the frame that follows may delete the
        // dropdown, or the whole screen with its map.
        gui_watched<gui_widget> box = s->at[k_popup];
        click_at(x, y);   // opens the list
        auto* dd = dynamic_cast<gui_dropdown*>(box.get());
        if (!dd || !dd->is_popup_open()) return;
        frame(0.01f);   // lays the list out as it is drawn
        // Everything is checked again, since that frame ran callbacks. The list's buttons need the
        // frame to have bounds that can be clicked.
        if (!box || gui_get_popup_focus() != dd || dd->item_buttons.empty()) return;
        gui_widget* item = dd->item_buttons[size_t(pick(int(dd->item_buttons.size())))];
        if (centre(item, x, y)) click_at(x, y);
    }
    void drop()
    {
        busy_screen* s = top();
        float sx, sy, tx, ty;
        if (!s || !s->src || !centre(s->at[k_drop].get(), tx, ty)) return;
        // The press must land on a source that is in the tree now shown; otherwise there is no
        // drag to start.
        if (!s->src->is_in_tree(s->get_root_widget())) return;
        if (!centre(s->src, sx, sy)) return;
        gui_event_dispatcher::event_mouse_down(ev(sx, sy, 0), 1);
        gui_event_dispatcher::event_mouse_drag(ev(tx, ty, 0));
        gui_event_dispatcher::event_mouse_up(ev(tx, ty, 0));
    }
    static void frame(float dt)
    {
        // Time moves first, so that timers and transitions in this frame see the new time. A dt of
        // 0 runs a frame with the clock standing still.
        xtim.real_time = xtim.real_time + dt;
        BTN_begin_focus_ring();
        gui_widget_controller::LEGACY_do_widgets_per_frame();
    }

    std::mt19937 m_rng;
    halden_test::fake_font* m_font;
    std::vector<busy_screen*> m_owned;   // every screen not yet deleted or given up
    std::vector<gui_watched<gui_widget_controller>> m_watch;   // the same, watched
    std::vector<gui_watched<gui_widget_controller>> m_loose;   // popped: ours to delete
};

class CallbackSequences : public controller_frame_test {
protected:
    void SetUp() override
    {
        controller_frame_test::SetUp();
        // These are the images that the screen and panel name in their build() methods, so they
        // must exist before the first screen is made.
        art.add("btn.png", 40, 120);
        art.add("dd_box.png", 100, 30);
        art.add("dd_items.png", 60, 80);
        btn_focus.reset();
        // Set before any counted object is made, as their constructors use it unchecked.
        g_census = &m_census;
    }
    void TearDown() override
    {
        g_census = nullptr;
        btn_focus.reset();
        controller_frame_test::TearDown();
    }
    // Plays one seed from an empty stack back to an empty stack. The inner scope ends the sequence
    // before the final checks.
    void run(std::uint32_t seed, int steps)
    {
        SCOPED_TRACE("seed " + std::to_string(seed));
        {
            callback_sequence s(seed, &font);
            for (int i = 0; i < steps && !HasFailure(); ++i) {
                s.step();
                // Checked after each step, so that a failure names the step that caused it and not
                // just the seed.
                ASSERT_EQ(0, m_census.twice) << "step " << i;
                take();
            }
            s.teardown();
        }
        EXPECT_TRUE(gui_widget_controller::delete_worklist.empty());
        EXPECT_TRUE(m_census.alive.empty()) << m_census.alive.size() << " objects never deleted";
        EXPECT_EQ(0, m_census.twice);
        for (int b = 0; b < 2; ++b) EXPECT_EQ(nullptr, gui_event_dispatcher::button_state(b).drag_focus);
        // A fresh census for the next seed, so that counts don't carry over.
        m_census = census{};
    }

    halden_test::art_stand_in art;
    halden_test::fake_font font;
    census m_census;
};

TEST_F(CallbackSequences, EveryCallbackKindDeletesItsCallerItsParentOrItsControllerOrSubscribesAnew)
{
    // The tally is global, so it is zeroed here for when the test is repeated in one process.
    for (auto& row : g_seen) std::fill(std::begin(row), std::end(row), 0);
    for (std::uint32_t seed = 1; seed <= 200 && !HasFailure(); ++seed) run(seed, 120);
    // every kind reached every act it can take (a notice and a provider call
    // have no widget of their own to delete in the screen)
    for (int k = 0; k < k_kinds; ++k) {
        SCOPED_TRACE(k_kind_names[k]);
        for (int a = 0; a < a_acts; ++a) {
            if (k == k_notice && (a == a_caller || a == a_parent)) continue;
            // Summed over all 200 seeds, so no single seed has to reach every pair. Changing a
            // draw or the number of steps shifts the sequences and may leave a rare pair at zero.
            EXPECT_LT(0, g_seen[k][a]) << "act " << a;
        }
    }
}

} // namespace
