// The button family driven through the recording controller: the art rows
// per kind and phase, press scripts against the log of provider calls, the
// controller's select button, and the measuring and drawing of labels and
// art recorded without textures.
#include "gui_button.h"

#include "gui_commander.h"

#include "OGL_draw_context.h"
#include "UTL_log.h"
#include "mnw.h"
#include "xtim.h"

#include "fake_font.h"
#include "recording_controller.h"
#include "test_support.h"
#include "widget_art.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace halden_test;

namespace {

constexpr int k_id = 5;
constexpr int k_group = 2;

// Notes the release in the controller's log, after the button's own work.
template <class B>
class logged : public B {
public:
    // The log comes first and the rest is forwarded to the button's own constructor, so one
    // wrapper serves kinds whose argument lists differ. The log is borrowed and must outlive the
    // button.
    template <class... A>
    explicit logged(std::vector<std::string>* log, A&&... args) : B(std::forward<A>(args)...), log_(log)
    {
    }
    void got_up_click() override
    {
        // Were the push first, anything the base sends to the provider from here would be logged
        // after the line that should close the press.
        B::got_up_click();
        log_->push_back("got_up_click");
    }

private:
    std::vector<std::string>* log_;
};

// The values index k_kind_names, so both lists must keep the same order.
enum kind { action, dynamic, toggle, radio, momentary };
const char* const k_kind_names[] = {"action", "dynamic text", "toggle", "radio", "momentary"};

class Buttons : public testing::Test {
protected:
    void SetUp() override
    {
        saved_time_ = xtim.real_time;
        saved_mouse_[0] = mnw.mouse_x;
        saved_mouse_[1] = mnw.mouse_y;
        // Must be set before a test calls make, because the button is handed this style and
        // measures and draws its labels with the font.
        style.main_font = &font;
        art.add("btn.png", 40, 120);   // 40 wide; 40 x 20 cells when cut in six
        art.add("two_rows.png", 40, 40);
    }
    void TearDown() override
    {
        xtim.real_time = saved_time_;
        mnw.mouse_x = saved_mouse_[0];
        mnw.mouse_y = saved_mouse_[1];
    }

    // A button of the kind on the recording controller, at {0, 0, 100, 40}.
    std::unique_ptr<gui_basic_button> make(kind k, bool disabled_art, const std::string& res = "btn.png")
    {
        std::unique_ptr<gui_basic_button> b;
        std::vector<std::string>* log = &rc.log;
        switch (k) {
        // The false after &rc leaves the provider with the fixture; true there would make the
        // button delete rc, which is a member and not a heap object. The toggle takes that flag
        // last, after the style.
        case action:
            b = std::make_unique<logged<gui_action_button>>(log, nullptr, res, "", k_id, disabled_art, false, &rc,
                                                            false, style, false);
            break;
        case dynamic:
            // rc is passed twice: it receives the command and also supplies the label text.
            b = std::make_unique<logged<gui_action_button_dynamic_text>>(log, nullptr, res, "", k_id, disabled_art,
                                                                         false, &rc, &rc, false, style, false);
            break;
        case toggle:
            b = std::make_unique<logged<gui_toggle_button>>(log, nullptr, res, "", k_id, disabled_art, false, &rc,
                                                            style, false);
            break;
        case radio:
            // The radio's arguments run in another order: the group before the id, and
            // disabled_art last, where the toggle has its ownership flag. Both are bool, so the
            // compiler would not catch a swap.
            b = std::make_unique<logged<gui_radio_button>>(log, nullptr, res, "", k_group, k_id, false, &rc, style,
                                                           disabled_art);
            break;
        case momentary:
            b = std::make_unique<logged<gui_momentary_button>>(log, nullptr, res, "", k_id, disabled_art, false, &rc,
                                                               style);
            break;
        }
        // The scripts' coordinates depend on this size: a 40 x 20 art cell is centred in it at
        // {30, 10, 70, 30}.
        b->set_bounds(0, 0, 100, 40);
        return b;
    }
    // The log without the questions the buttons ask.
    std::vector<std::string> acts()
    {
        // Reading clears the log, so a second call in a row gives an empty list. The filter goes
        // by prefix: is_ and get_ lines drop out, while got_up_click stays because it begins with
        // got_.
        std::vector<std::string> out;
        for (const std::string& l : rc.log)
            if (l.rfind("is_", 0) != 0 && l.rfind("get_", 0) != 0) out.push_back(l);
        rc.log.clear();
        return out;
    }

    fake_font font;
    gui_font_style_info style{font_std, 120};
    recording_controller rc;
    art_stand_in art;

private:
    float saved_time_ = 0, saved_mouse_[2] = {};
};

} // namespace

TEST_F(Buttons, ArtRowsFollowTheKindAndThePhase)
{
    struct stack_row {
        kind k;
        bool disabled_art;
        int rows;
        // The row drawn for each phase, indexed by phase. Disabled art comes first in the image
        // and shifts the other rows: a toggle's rows 0 and 1 then serve phases 4 and 5, and off
        // moves from row 0 to row 2. Without it phases 4 and 5 fall back to row 0.
        std::vector<int> pics;
    } stacks[] = {
        {action, true, 3, {1, 2, 0, 0, 0, 0}},    {action, false, 2, {0, 1, 0, 0, 0, 0}},
        {dynamic, true, 3, {1, 2, 0, 0, 0, 0}},   {dynamic, false, 2, {0, 1, 0, 0, 0, 0}},
        {toggle, true, 6, {2, 3, 4, 5, 0, 1}},    {toggle, false, 4, {0, 1, 2, 3, 0, 0}},
        {radio, true, 6, {2, 3, 4, 5, 0, 1}},     {radio, false, 4, {0, 1, 2, 3, 0, 0}},
        {momentary, true, 3, {1, 2, 0, 0, 0, 0}}, {momentary, false, 2, {0, 0, 0, 1, 0, 0}},
    };
    for (const stack_row& s : stacks) {
        SCOPED_TRACE(std::string(k_kind_names[s.k]) + (s.disabled_art ? " with disabled art" : ""));
        auto b = make(s.k, s.disabled_art);
        EXPECT_EQ(b->art_rows, s.rows);
        EXPECT_EQ(std::vector<int>(b->phase_pic, b->phase_pic + 6), s.pics);
    }

    // A toggle's phase from its provider and its press, and the row it draws.
    struct phase_row {
        bool enabled;
        float value;
        int mouse, controller;
        // Off is 0 and on is 2, with 1 added while pressed. Disabled gives 4 for off and 5 for on
        // and ignores a press, as {false, 0, 1, 0, 4} shows. A value of -1 has a nonzero whole
        // part, so it is on: phase 2.
        int phase;
    } phases[] = {
        {true, 0, 0, 0, 0},   {true, 0, 1, 0, 1},     {true, 1, 0, 0, 2},  {true, 1, 0, 1, 3},
        {false, 0, 1, 0, 4},  {false, 1, 0, 0, 5},    {true, 0.7f, 0, 0, 0},   // 0.7 is off
        {true, -1, 0, 0, 2},  {true, 0.5f, 1, 1, 1},
    };
    // One toggle serves the whole table: each row rewrites the provider's answers and both
    // highlights, so nothing carries over from the row before.
    auto t = make(toggle, true);
    for (const phase_row& p : phases) {
        SCOPED_TRACE(std::to_string(p.value) + (p.enabled ? "" : " disabled"));
        rc.enabled = p.enabled;
        rc.values[k_id] = p.value;
        // Either highlight alone shows the press, and both together count as one: the last row
        // sets both and still expects phase 1.
        t->click_hilite = p.mouse;
        t->controller_hilite = p.controller;
        EXPECT_EQ(t->get_state_now(), p.phase);
        const int b[4] = {0, 0, 100, 40};
        t->draw(nullptr, b, b);
        // The cell comes from phase_pic and not from the phase itself: phase 2 gives row 4, hence
        // cell 0,4 of 1x6. Taking the lines empties the record, so each row sees its own single
        // plot.
        EXPECT_EQ(art.take_lines(), (std::vector<std::string>{"plot btn.png 0,0,100,40 cell 0," +
                                                              std::to_string(t->phase_pic[p.phase]) +
                                                              " of 1x6 place 1,1 slot 69 alpha 1"}));
    }
}

// A drag ends the press by distance and time. At 1.05, within 0.1 s of the press at 1, moves from
// x = 50 to 60 and 65 are held, and 66, 16 points away, ends it; at 1.5 a move of 6 is already too
// far. Once ended, the drag is passed up and no command follows.
TEST_F(Buttons, PressScriptsReachTheProviderAsThePartSays)
{
    // "down x y", "drag x y" (its answer is logged after what it did), "up x y", "cancel", "at t" (seconds).
    // The two-row art's cell is 40 x 20, centred: clickable {20, 0, 80, 40}.
    struct script {
        const char* name;
        // The kind decides where a release counts. An action button released at x = 81 does
        // nothing, while a toggle pressed at 5,5 and released at 99,39 still writes, though both
        // points lie beyond the centred art. A momentary button begins its edit on the press, so
        // it has to end it on a cancel or an outside release too.
        kind k;
        // The toggle's write depends on whether this is exactly 0, not on its whole part: 0
        // becomes 1, while 0.7, which is drawn as off, and NaN both lead to a 0.
        float value;
        bool enabled;
        std::vector<std::string> steps;
        // What acts() must return. got_up_click is expected in each script, since a release, a
        // cancel and a drag that ends the press all lead to it; a press that did nothing shows by
        // having no provider call before it.
        std::vector<std::string> log;
    } scripts[] = {
        {"release inside fires once", action, 0, true, {"down 50 20", "up 50 20"},
         {"btn_command_received 5", "got_up_click"}},
        {"a 3-point drag still fires", action, 0, true, {"down 50 20", "drag 53 20", "up 53 20"},
         {"drag ate", "btn_command_received 5", "got_up_click"}},
        {"past 5 points later: no action, passed up", action, 0, true, {"at 1", "down 50 20", "at 1.5", "drag 56 20"},
         {"got_up_click", "drag pass"}},
        {"15 points within 0.1 s hold, 16 end it", action, 0, true,
         {"at 1", "down 50 20", "at 1.05", "drag 60 20", "drag 65 20", "drag 66 20"},
         {"drag ate", "drag ate", "got_up_click", "drag pass"}},
        {"press outside the art, release inside fires", action, 0, true, {"down 5 20", "up 50 20"},
         {"btn_command_received 5", "got_up_click"}},
        {"release beyond the art does nothing", action, 0, true, {"down 50 20", "up 81 20"}, {"got_up_click"}},
        {"disabled: nothing", action, 0, false, {"down 50 20", "up 50 20"}, {"got_up_click"}},
        {"momentary released inside ends twice", momentary, 0, true, {"down 50 20", "up 50 20"},
         {"begin_control_edit 5", "end_control_edit 5", "end_control_edit 5", "got_up_click"}},
        {"momentary released outside ends once", momentary, 0, true, {"down 50 20", "up 90 20"},
         {"begin_control_edit 5", "end_control_edit 5", "got_up_click"}},
        {"momentary cancelled ends once", momentary, 0, true, {"down 50 20", "cancel"},
         {"begin_control_edit 5", "end_control_edit 5", "got_up_click"}},
        {"toggle at 0 writes 1", toggle, 0, true, {"down 50 20", "up 50 20"},
         {"begin_control_edit 5", "set_control_value 5 1.000000", "end_control_edit 5", "got_up_click"}},
        {"toggle at 0.7 writes 0", toggle, 0.7f, true, {"down 50 20", "up 50 20"},
         {"begin_control_edit 5", "set_control_value 5 0.000000", "end_control_edit 5", "got_up_click"}},
        {"toggle at NaN writes 0", toggle, std::nanf(""), true, {"down 5 5", "up 99 39"},
         {"begin_control_edit 5", "set_control_value 5 0.000000", "end_control_edit 5", "got_up_click"}},
        {"radio selects itself", radio, 0, true, {"down 50 20", "up 50 20"},
         {"set_selected_rad_btn 2 5", "got_up_click"}},
    };
    for (const script& s : scripts) {
        SCOPED_TRACE(s.name);
        rc.values[k_id] = s.value;
        rc.enabled = s.enabled;
        // A new button for each script, so no press state leaks into the next. The log is cleared
        // after it is built, so nothing logged during construction is counted.
        auto b = make(s.k, false, "two_rows.png");
        rc.log.clear();
        for (const std::string& step : s.steps) {
            std::istringstream in(step);
            std::string verb;
            // A cancel step has no numbers and an "at" step has one; the reads that fail leave
            // these at 0.
            float x = 0, y = 0;
            in >> verb >> x >> y;
            if (verb == "at") xtim.real_time = x;
            if (verb == "down") {
                EXPECT_EQ(b->click_down(x, y, 0, 1), gui_ate_it);
            }
            if (verb == "drag") rc.log.push_back(b->click_drag(x, y, 0) == gui_ate_it ? "drag ate" : "drag pass");
            if (verb == "up") b->click_up(x, y, 0);
            if (verb == "cancel") b->click_cancel(0);
        }
        EXPECT_EQ(acts(), s.log);
        // However the press ended, by release, cancel or a drag passed up, the highlight must be
        // gone.
        EXPECT_EQ(b->click_hilite, 0);
    }
}

TEST_F(Buttons, ThePressShowsOnlyInsideTheArtGrownByTen)
{
    auto b = make(action, false, "two_rows.png");
    int c[4];
    // Ten points on each side of the centred cell {30, 10, 70, 30} give {20, 0, 80, 40}.
    b->get_clickable_bounds(c);
    EXPECT_EQ(std::vector<int>(c, c + 4), (std::vector<int>{20, 0, 80, 40}));
    // One point left of the area the press does not show; at x = 20 it does, so the edge itself
    // belongs to the area.
    b->click_down(19, 20, 0, 1);
    EXPECT_EQ(b->get_state_now(), 0);
    b->click_down(20, 20, 0, 1);
    EXPECT_EQ(b->get_state_now(), 1);

    mnw.mouse_x = 50;
    mnw.mouse_y = 20;
    mouse_cursor_type cursor = mc_default;
    EXPECT_EQ(b->cursor_adjust(50, 20, &cursor), gui_ate_it);
    EXPECT_EQ(cursor, mc_button);

    // a disabled toggle that is on leaves the cursor and takes no focus
    auto t = make(toggle, true);
    // Changed after the toggle is built: it asks the provider when it is queried, so the new
    // answers count at once.
    rc.enabled = false;
    rc.values[k_id] = 1;
    cursor = mc_default;
    EXPECT_EQ(t->cursor_adjust(50, 20, &cursor), gui_pass_it_up);
    EXPECT_EQ(cursor, mc_default);
    EXPECT_FALSE(t->can_take_focus());
}

TEST_F(Buttons, TheSelectButtonFiresOnReleaseOnlyWhileFocusedAndEnabled)
{
    // Lives on the test's stack and deletes the buttons parented to it. The commander only borrows
    // it, so it is taken out again before it goes out of scope.
    gui_widget root(nullptr, 0);
    gui_commander::set_root(&root);
    struct row {
        const char* name;
        bool lose_focus, disable;
        std::vector<std::string> log;
    } rows[] = {
        {"release fires", false, false, {"btn_command_received 5"}},
        {"focus lost between: nothing", true, false, {}},
        {"disabled between: nothing", false, true, {}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        rc.enabled = true;
        // release() gives up the unique_ptr's claim so that set_parent can make the root the
        // owner; otherwise the button would be deleted twice.
        auto& b = *make(action, false).release();
        b.set_parent(&root);   // the root owns it
        ASSERT_TRUE(b.try_take_focus());
        rc.log.clear();
        EXPECT_TRUE(b.handle_controller_input(cb_activate, cb_flag_pressed));
        EXPECT_EQ(b.get_state_now(), 1);
        // acts() drops the is_ and get_ questions, so asking whether the button is enabled does
        // not count as acting.
        EXPECT_TRUE(acts().empty()) << "nothing on the press";
        // The comma keeps both steps under the if: the focus moves to the root, and the button is
        // then told directly that it is losing it.
        if (r.lose_focus) root.move_my_focus_to(&root), b.will_lose_focus();
        if (r.disable) rc.enabled = false;
        // The release is consumed even when nothing fires, and the highlight is cleared in all
        // three rows.
        EXPECT_TRUE(b.handle_controller_input(cb_activate, cb_flag_released));
        EXPECT_EQ(acts(), r.log);
        EXPECT_EQ(b.controller_hilite, 0);
        EXPECT_FALSE(b.handle_controller_input(cb_left, cb_flag_pressed));
    }
    gui_commander::set_root(nullptr);
}

TEST_F(Buttons, MeasuresArtAndLabels)
{
    art.add("scaled.png", 40, 60);
    art.add("flat.png", 0, 30);
    art.add("icon20.png", 20, 20);
    const float line = font.get_minimum_height_for_aligned_text();
    int w = 0, h = 0;

    auto scaled = make(action, true, "scaled.png");
    scaled->art_scales_with_width = true;
    scaled->get_minimum_height(80, h);
    // Scaling from 40 wide to 80 turns a height of 60 into 120, and one of its three rows is 40.
    EXPECT_EQ(h, 60 * 80 / 40 / 3);

    auto flat = make(action, true, "flat.png");   // no width to scale by
    flat->art_scales_with_width = true;
    flat->get_minimum_height(80, h);
    // The same sum would divide by the art's width of 0, so the height is reported as 0.
    EXPECT_EQ(h, 0);

    auto two = make(action, false, "two_rows.png");
    // The blank line takes no height: the label counts as two lines, and the button needs the
    // greater of those and the 20 high art cell.
    two->set_all_label("A\n\nB");
    two->get_minimum_height(100, h);
    EXPECT_EQ(h, std::max(20, int(std::lround(2 * line))));
    // A floor of 0, and 7 on each side of the label. The short label plus 14 stays under the art's
    // 40, so the art decides; mmmAB is 110 wide, and then the label decides with 124.
    two->set_width_minima(0, 7);
    two->get_minimum_width(w);
    EXPECT_EQ(w, 40);   // the art
    // Phase 3 is not the one showing, yet its label widens the button: the minimum covers labels
    // of other phases too.
    two->set_phase_label(3, "mmmAB");
    two->get_minimum_width(w);
    EXPECT_EQ(w, 110 + 2 * 7);

    int rows[6] = {0, 0, 0, 0, 0, 0};
    auto gap = make(action, false, "icon20.png");
    gap->reset_image_stack(0, rows, 6);   // no rows counts as one
    gap->set_all_label("mAB");
    gap->get_minimum_width(w);
    // A gap of 6, the 20 wide art and the 50 wide label stand side by side, 76 in all. The floor
    // of 90 set below exceeds that and wins.
    EXPECT_EQ(w, 6 + 20 + 50);
    gap->get_minimum_height(100, h);
    EXPECT_EQ(h, std::max(20, int(std::lround(line))));
    gap->set_width_minima(90, 0);
    gap->get_minimum_width(w);
    EXPECT_EQ(w, 90);

    OGL_draw_context ctx;
    // The bounds start at 10 so that the offset shows: 10, plus 20 for the art and 6 for the gap,
    // puts the label's left edge at 36.
    const int b[4] = {10, 0, 200, 40};
    gap->draw(&ctx, b, b);
    const std::vector<queued_string> s = queued_strings(ctx);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].x, 10 + 26);
    EXPECT_EQ(s[0].just, just_left);
    EXPECT_EQ(art.take_lines(),
              (std::vector<std::string>{"plot icon20.png 10,0,200,40 cell 0,0 of 1x1 place 0,1 slot 69 alpha 1"}));
    ctx.layers.clear();
}

TEST_F(Buttons, LabelLinesAreCentredAsABlock)
{
    const float line = font.get_minimum_height_for_aligned_text();
    // Both labels expect the same two lines, which shows that a blank line adds no space between
    // them.
    for (const char* label : {"AB\nmA", "AB\n\nmA"}) {
        SCOPED_TRACE(label);
        auto b = make(action, false, "two_rows.png");
        b->set_all_label(label);
        OGL_draw_context ctx;
        const int bounds[4] = {0, 0, 100, 40};
        b->draw(&ctx, bounds, bounds);
        // Half of what the two-line block exceeds the height by, negative when it fits. With a
        // line of 15 it would be -5: AB gets the box 10..45 and mA -5..30, centred at 27.5 and
        // 12.5, one line apart about the middle, 20.
        const float d = (2 * line - 40) / 2;
        std::vector<std::string> want;
        for (auto [text, box_b, box_t] : {std::tuple{"AB", d + line, 40 - d}, std::tuple{"mA", d, 40 - d - line}}) {
            std::ostringstream l;
            l << "1 " << text << " at 50," << font.aligned_y_for_box(box_b, box_t)
              << " wrap 9999 just 1 slot 120/120 alpha 1";
            want.push_back(l.str());
        }
        std::vector<std::string> got = queued_string_lines(ctx);
        // The order of queueing is not under test. The wanted lines are already sorted, as a
        // capital A comes before a small m.
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, want);
        ctx.layers.clear();
    }
}

TEST_F(Buttons, DynamicTextLabelsEveryPhaseWithTheProvidersTextAtEachDraw)
{
    rc.texts[k_id] = "Go";
    auto b = make(dynamic, false, "two_rows.png");
    OGL_draw_context ctx;
    const int bounds[4] = {0, 0, 100, 40};
    b->draw(&ctx, bounds, bounds);
    // Phase 4 is checked while phase 0 is showing: the draw gives the provider's text to the other
    // phases as well.
    EXPECT_EQ(b->phase_label[4], "Go");
    EXPECT_EQ(b->get_repack_bits() & 12u, 12u);
    EXPECT_EQ(queued_strings(ctx).at(0).text, "Go");
    ctx.layers.clear();
}

TEST_F(Buttons, OwnedProvidersGoWithTheirButtonTheOthersStay)
{
    struct counted : recording_controller {
        explicit counted(int* deaths) : deaths(deaths) {}
        // Counts each deletion, so the total shows both that an owned provider was deleted and
        // that it happened once.
        ~counted() override { ++*deaths; }
        int* deaths;
    };
    // Declared before kept, whose own destructor adds to it as the test ends, after the last
    // check.
    int deaths = 0;
    { gui_action_button a(nullptr, "btn.png", "", 1, false, false, new counted(&deaths), true, style, false); }
    { gui_toggle_button t(nullptr, "btn.png", "", 1, false, false, new counted(&deaths), style, true); }
    EXPECT_EQ(deaths, 2);
    counted kept(&deaths);
    {
        // The false after the providers leaves them with the test. The radio's last false is its
        // disabled_art, and the momentary button is given no ownership flag here.
        gui_action_button_dynamic_text d(nullptr, "btn.png", "", 1, false, false, &kept, &kept, false, style, false);
        gui_radio_button r(nullptr, "btn.png", "", 1, 1, false, &kept, style, false);
        gui_momentary_button m(nullptr, "btn.png", "", 1, false, false, &kept, style);
    }
    EXPECT_EQ(deaths, 2);
}

// A control value counts by its whole part, held to the int range: NaN is
// off (a plain cast made it "on" on x86), values past the range are on.
TEST_F(Buttons, ControlValuesOfAnySizeCountByTheirWholePart)
{
    const struct {
        const char* name;
        float value;
        // Compared as zero or not zero, so is_on may answer with another nonzero number than 1.
        // Held to the int range, 1e20 is still far from 0 and counts as on.
        int on;
    } rows[] = {
        {"a half", 0.5f, 0},
        {"minus one", -1.0f, 1},
        {"NaN", std::nanf(""), 0},
        {"past the range", 1e20f, 1},
        {"far below it", -1e20f, 1},
        {"infinity", INFINITY, 1},
        {"minus infinity", -INFINITY, 1},
    };
    for (kind k : {toggle, momentary}) {
        auto b = make(k, true);
        for (const auto& r : rows) {
            SCOPED_TRACE(std::string(k_kind_names[k]) + ", " + r.name);
            rc.values[k_id] = r.value;
            EXPECT_EQ(r.on != 0, b->is_on() != 0);
        }
    }
}

// The six-entry phase arrays: another phase is logged and ignored, the
// arrays and the rest of the button left as they were.
TEST_F(Buttons, PhaseSettersIgnoreAPhaseOutsideZeroToFive)
{
    // Ties the log to the scope, so it stops however the test ends; the button is made later and
    // is gone before that.
    struct log_ring {
        log_ring() { halden_log_start(); }
        ~log_ring() { halden_log_stop(); }
    } ring;
    auto b = make(toggle, true);
    // Gives the arrays known contents, the label "same" and the colour 7, which a stray write
    // would disturb.
    b->set_all_label("same", 7);
    const std::vector<int> pics(b->phase_pic, b->phase_pic + 6), icons(b->phase_icon, b->phase_icon + 6);
    // Taken first because the log may already hold such lines. Four phases times four setter calls
    // must then add 16.
    const int before = log_lines_with("outside 0..5");
    // -1 and 6 are the nearest values past either end, where a check that is off by one would
    // show.
    for (int phase : {-1, 6, 1000, -1000}) {
        SCOPED_TRACE(phase);
        b->set_phase_label(phase, "far");
        b->set_phase_label(phase, "far", 3);
        b->set_phase_pic(phase, 4);
        b->set_phase_icon(phase, 4, 3);
    }
    EXPECT_EQ(before + 16, log_lines_with("outside 0..5"));
    for (int p = 0; p < 6; ++p) {
        EXPECT_EQ("same", b->phase_label[p]);
        EXPECT_EQ(7, b->phase_style[p].main_col);
    }
    EXPECT_EQ(pics, std::vector<int>(b->phase_pic, b->phase_pic + 6));
    EXPECT_EQ(icons, std::vector<int>(b->phase_icon, b->phase_icon + 6));
    b->set_phase_label(5, "edge", 9);   // the last phase still takes it
    EXPECT_EQ("edge", b->phase_label[5]);
}
