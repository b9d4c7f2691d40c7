// The walks over a widget tree on the recording GL table: what the draw walk
// draws, in which order, under which scissor and visible rectangle;
// compositing answers; decorators around the subtree; the repack pass;
// visibility, hovering, the cursor and click searches; the cursor names; and
// a large tree whose invisible branches cost nothing.
#include "theme_fixture.h"

#include "gui_decorators.h"
#include "gui_widget.h"
#include "gui_widget_tree.h"
#include "mouse_cursor.h"

#include "OGL_framebuffer.h"

#include <array>
#include <string>
#include <vector>

using namespace halden_test;
using namespace widgets_test;

namespace {

// Two corners, x0, y0, x1, y1, as set_bounds takes them. The scissor member below is the exception
// and holds a position and a size.
typedef std::array<int, 4> rect;
typedef std::vector<std::string> call_log;

// Writes what it is asked to a shared log; its answers are the test's.
class drawn_widget : public gui_widget {
public:
    drawn_widget(std::string name, gui_widget* parent, call_log* log, rect b, gui_widget_flags flags = 0)
        : gui_widget(parent, flags), name(std::move(name)), log(log)
    {
        set_bounds(b.data());
    }
    void draw(OGL_draw_context* ctx, int const*, int const* v) override
    {
        // The rectangles are copied during the draw because the walk puts the context's scissor
        // back afterwards, when it could no longer be read.
        log->push_back("draw " + name);
        visible = {v[0], v[1], v[2], v[3]};
        const float* s = ctx->scissor_rect;
        scissor = {int(s[0]), int(s[1]), int(s[2]), int(s[3])};
    }
    // A widget flagged for compositing needs one answer per child, since at() throws on a missing
    // one. Widgets without the flag leave the list empty, which works because they are not asked.
    int want_composite_child(int index, gui_widget*, int const*) override { return answers.at(size_t(index)); }
    void pre_composite_child(OGL_draw_context*, int i, gui_widget*, int const*) override
    {
        log->push_back("pre " + std::to_string(i));
    }
    void post_composite_child(OGL_draw_context*, int i, gui_widget*, int const*) override
    {
        log->push_back("post " + std::to_string(i));
    }
    void do_composite_child(int i, gui_widget*, OGL_framebuffer* fbo, float const* uv, int const* b) override
    {
        int n = 0;
        const fbo_info* lib = gui_fbo_library(n);
        bool lent = false;
        // Looks for the framebuffer in the library while the callback runs. It counts as lent only
        // if an entry holds this very framebuffer and is marked in use at this moment.
        for (int k = 0; k < n; ++k) lent |= lib[k].framebuffer == fbo && lib[k].in_use;
        log->push_back("composite " + std::to_string(i) + (lent ? " lent" : " not lent") + " " +
                       std::to_string(fbo->width) + "x" + std::to_string(fbo->height) + " uv " +
                       std::to_string(int(uv[2])) + " at " + std::to_string(b[0]));
    }
    gui_event_result cursor_adjust(float, float, mouse_cursor_type* c) override
    {
        log->push_back("cursor " + name);
        *c = cursor;
        // A widget left at mc_default passes the question on, so the search goes on to others. Any
        // other cursor ends it here.
        return cursor == mc_default ? gui_pass_it_up : gui_ate_it;
    }
    void repack() override
    {
        log->push_back("repack " + name);
        // Lets a test change other widgets in the middle of a repack pass.
        if (on_repack) on_repack();
    }

    std::string name;
    call_log* log;
    rect visible{}, scissor{};   // at the last draw; scissor as x, y, width, height
    std::vector<int> answers;
    mouse_cursor_type cursor = mc_default;
    std::function<void()> on_repack;
};

// Logs on both sides of the drawing it decorates, which shows whether the whole subtree falls
// between the two calls.
class logging_decorator : public gui_decorator {
public:
    logging_decorator(std::string name, call_log* log) : name(std::move(name)), log(log) {}
    void draw_before(OGL_draw_context*, float, int const*) override { log->push_back(name + " before"); }
    void draw_after(OGL_draw_context*, float, int const*) override { log->push_back(name + " after"); }
    std::string name;
    call_log* log;
};

class WidgetTree : public theme_test {
protected:
    drawn_widget& make_root()
    {
        root = std::make_unique<drawn_widget>("root", nullptr, &log, rect{0, 0, 640, 480});
        return *root;
    }
    drawn_widget& child(const char* name, gui_widget& parent, rect b, gui_widget_flags flags = 0)
    {
        return *new drawn_widget(name, &parent, &log, b, flags);
    }
    // Draws one frame from the root at opacity 1, with the whole screen passed for both
    // rectangles. The context is only in use between the start and stop calls, so the walk has to
    // run inside them.
    void draw_frame()
    {
        int screen[4];
        gui_get_screen_bounds(screen);
        ctx.start_using_ctx();
        gui_draw_loop_recursive(&ctx, root.get(), 1.0f, screen, screen);
        ctx.stop_using_ctx();
    }

    call_log log;
    std::unique_ptr<drawn_widget> root;
};

} // namespace

// The visible rectangle is cut down by each ancestor: A's 150 to 250 meets P's 100 to 200 and
// leaves 150 to 200. The scissor is a separate matter and stays at the full screen until an
// ancestor carries gui_flag_clip. B shares no area with P, so it is skipped altogether.
TEST_F(WidgetTree, VisibleRectanglesScissorsAndCulling)
{
    drawn_widget& r = make_root();
    drawn_widget& p = child("P", r, {100, 100, 200, 200});
    drawn_widget& a = child("A", p, {150, 150, 250, 250});   // reaches outside P
    child("B", p, {300, 300, 400, 400});                     // wholly outside P
    draw_frame();
    EXPECT_EQ((call_log{"draw root", "draw P", "draw A"}), log) << "B is never drawn";
    EXPECT_EQ((rect{150, 150, 200, 200}), a.visible);
    EXPECT_EQ((rect{0, 0, 640, 480}), a.scissor) << "only a clipping ancestor narrows the scissor";

    log.clear();
    drawn_widget& q = child("Q", r, {100, 100, 200, 200}, gui_flag_clip);
    drawn_widget& c = child("C", q, {150, 150, 250, 250});
    draw_frame();
    // Position and size, so this is Q's box from 100 to 200, not C's smaller visible part from 150
    // to 200.
    EXPECT_EQ((rect{100, 100, 100, 100}), c.scissor);
    EXPECT_EQ((rect{100, 100, 100, 100}), q.scissor) << "the clipping widget's own drawing too";
    EXPECT_EQ((std::array<float, 4>{0, 0, 640, 480}),
              (std::array<float, 4>{ctx.scissor_rect[0], ctx.scissor_rect[1], ctx.scissor_rect[2],
                                    ctx.scissor_rect[3]}))
        << "the caller's scissor comes back";

    log.clear();
    p.set_opacity(0);
    draw_frame();
    EXPECT_EQ((call_log{"draw root", "draw Q", "draw C"}), log) << "opacity 0 hides the subtree";
}

// The first child is the frontmost one. Drawing therefore runs from the last child to the first,
// so that front covers back, while the cursor and click searches run the other way. Decorators
// surround the whole subtree and are called in the order they were added, both before and after
// it.
TEST_F(WidgetTree, FrontChildLastDrawnFirstAsked)
{
    drawn_widget& r = make_root();
    drawn_widget& front = child("front", r, {0, 0, 100, 100});
    drawn_widget& back = child("back", r, {50, 50, 150, 150});
    drawn_widget& deep = child("deep", front, {60, 60, 80, 80});
    r.add_decorator(new logging_decorator("first", &log));
    r.add_decorator(new logging_decorator("second", &log));
    draw_frame();
    EXPECT_EQ((call_log{"first before", "second before", "draw root", "draw back", "draw front", "draw deep",
                        "first after", "second after"}),
              log);

    log.clear();
    back.cursor = mc_handle;
    front.cursor = mc_button;
    mouse_cursor_type cur = mc_default;
    // The point lies in deep, front and back. Deep is asked first and passes, front answers, and
    // back is never asked, as the log shows.
    EXPECT_EQ(&front, r.try_cursor_recursive(70, 70, &cur));
    EXPECT_EQ(mc_button, cur);
    EXPECT_EQ((call_log{"cursor deep", "cursor front"}), log);
    // The point (150, 150) is back's last corner and lies outside front, which ends at 100.
    EXPECT_EQ(&back, r.try_cursor_recursive(150, 150, &cur)) << "the far corner, edges included";

    std::vector<gui_widget*> eligible;
    r.get_all_click_eligible_widgets_recursive(70.9f, 70.9f, 0, 0, eligible);
    // Children come before their parent and front siblings before those behind, so the root is
    // last.
    EXPECT_EQ((std::vector<gui_widget*>{&deep, &front, &back, &r}), eligible);
    eligible.clear();
    // Hiding front also takes deep out of the result, although deep's own opacity was not touched.
    front.set_opacity(0);
    r.get_all_click_eligible_widgets_recursive(70, 70, 0, 0, eligible);
    EXPECT_EQ((std::vector<gui_widget*>{&back, &r}), eligible);
}

TEST_F(WidgetTree, CompositingAnswers)
{
    drawn_widget& r = make_root();
    drawn_widget& host = child("host", r, {0, 0, 400, 400}, gui_flag_composite);
    // Made from c3 down to c0, so child index 0 is c3 and index 3 is c0. A child's x is fifty
    // times the number in its name, which makes it recognisable in the log: c3 is composited at
    // 150.
    for (int i = 3; i >= 0; --i) child(("c" + std::to_string(i)).c_str(), host, {i * 50, 0, i * 50 + 40, 30});
    // Answer 2 draws the child into a borrowed framebuffer of its own size, 40 by 30, and then
    // hands that over for compositing. Answer 3 draws it between the pre and post calls, and
    // answer 0 leaves it out, so c2 never appears.
    host.answers = {2, 0, 3, 2};   // children c3 .. c0 were made front first
    // The second frame finds the framebuffer library already filled by the first and must still
    // produce the same calls.
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);
        log.clear();
        draw_frame();
        EXPECT_EQ((call_log{"draw root", "draw host", "draw c0", "composite 3 lent 40x30 uv 1 at 0", "pre 2",
                            "draw c1", "post 2", "draw c3", "composite 0 lent 40x30 uv 1 at 150"}),
                  log);
        int n = 0;
        const fbo_info* lib = gui_fbo_library(n);
        for (int k = 0; k < n; ++k) EXPECT_EQ(0, lib[k].in_use) << "every borrow returned";
    }
}

TEST_F(WidgetTree, ARepackPassLeavesABranchDirtiedBehindItForTheNext)
{
    drawn_widget& r = make_root();
    drawn_widget& c0 = child("c0", r, {0, 0, 100, 100});
    drawn_widget& c1 = child("c1", r, {100, 0, 200, 100});
    drawn_widget& g = child("g", c0, {0, 0, 10, 10});
    // When c1 is laid out, c0 and g have already had their turn. Growing g from 10 to 20 marks it
    // again, and the marks climb through c0 to the root. The running pass must not wipe them as it
    // finishes, or g would never be laid out at its new size.
    c1.on_repack = [&] { g.set_bounds(0, 0, 20, 20); };   // reaches back into c0's branch
    gui_repack_recursive(&r, nullptr);
    EXPECT_EQ((call_log{"repack root", "repack c0", "repack g", "repack c1"}), log);
    EXPECT_TRUE(r.get_repack_bits() & gui_repack_below);
    EXPECT_TRUE(c0.get_repack_bits() & gui_repack_below);

    log.clear();
    c1.on_repack = nullptr;
    // The root and c0 only say that something below them is dirty, so the walk passes through them
    // without calling their repack and reaches g alone.
    gui_repack_recursive(&r, nullptr);
    EXPECT_EQ((call_log{"repack g"}), log);
    EXPECT_FALSE(r.get_repack_bits() & (gui_repack_self | gui_repack_below));

    log.clear();
    gui_repack_recursive(&r, nullptr);
    EXPECT_TRUE(log.empty()) << "nothing dirty: the walk stops at the root";
    // The height drops from 480 to 400, and that size change marks the root. Its children are
    // still clean, so nothing below it is laid out. The null passed earlier left the root's bounds
    // alone.
    const int moved[4] = {0, 0, 640, 400};
    gui_repack_recursive(&r, moved);
    EXPECT_EQ((call_log{"repack root"}), log) << "new bounds lay the root out again";
}

TEST_F(WidgetTree, VisibilityHoverAndTheMouseBox)
{
    drawn_widget& r = make_root();
    drawn_widget& p = child("p", r, {100, 100, 200, 200});
    drawn_widget& c = child("c", p, {150, 150, 300, 300});
    int v[4];
    ASSERT_TRUE(c.get_visible_bounds(v));
    // C's 150 to 300 cut by p's 100 to 200 leaves 150 to 200, and hovering is judged against this
    // rectangle, not against c's full bounds.
    EXPECT_EQ((rect{150, 150, 200, 200}), (rect{v[0], v[1], v[2], v[3]}));
    mnw.mouse_x = 199.5f;
    mnw.mouse_y = 200.9f;   // truncated onto the top edge
    EXPECT_TRUE(c.is_hovered());
    mnw.mouse_x = 201;
    EXPECT_FALSE(c.is_hovered()) << "inside c's bounds, outside what p leaves of them";

    p.set_opacity(0);
    EXPECT_FALSE(c.get_visible_bounds(v));
    mnw.mouse_x = 160;
    mnw.mouse_y = 160;
    EXPECT_FALSE(c.is_hovered());
    EXPECT_FALSE(p.is_hovered());
    p.set_opacity(1);
    // C now begins at x = 200, exactly where p ends. Edges count as inside for the mouse, but a
    // shared edge has no area and so leaves nothing visible.
    c.set_bounds(200, 150, 300, 300);
    EXPECT_FALSE(c.get_visible_bounds(v)) << "touching is not overlapping";

    struct row {
        float x, y;
        bool in;
    };
    const int box[4] = {10, 20, 30, 40};
    // The position is truncated to whole numbers and both edges belong to the box: 30.9 becomes 30
    // and is in, 31 is out, 9.5 becomes 9 and is out.
    for (const row& e : {row{30, 40, true}, row{10, 20, true}, row{30.9f, 25, true}, row{31, 25, false},
                         row{9.5f, 25, false}, row{20, 41, false}}) {
        SCOPED_TRACE(std::to_string(e.x) + ", " + std::to_string(e.y));
        mnw.mouse_x = e.x;
        mnw.mouse_y = e.y;
        EXPECT_EQ(e.in, gui_is_mouse_in_box(box));
    }
}

TEST(WidgetCursors, NamesOfTheTable)
{
    EXPECT_EQ("mc_default", mouse_cursor_to_string(mc_default));
    EXPECT_EQ("mc_splitter_v", mouse_cursor_to_string(mouse_cursor_type(24)));
    EXPECT_EQ("mc_four_arrows", mouse_cursor_to_string(mc_four_arrows));
    // A number just past the last name, or below zero, gives the default name instead of reading
    // outside the table.
    EXPECT_EQ("mc_default", mouse_cursor_to_string(mouse_cursor_type(25)));
    EXPECT_EQ("mc_default", mouse_cursor_to_string(mouse_cursor_type(-1)));
}

namespace {

// Counts the draws of every widget of its kind.
class counted_widget : public gui_widget {
public:
    counted_widget(gui_widget* parent, rect b, gui_widget_flags flags = 0) : gui_widget(parent, flags)
    {
        set_bounds(b.data());
    }
    void draw(OGL_draw_context*, int const*, int const*) override { ++draws; }
    // Sends each child of a compositing branch through a borrowed framebuffer, which makes the
    // shown branch the costly one.
    int want_composite_child(int, gui_widget*, int const*) override { return 2; }
    // Shared by all instances, so it has to be set back to 0 before each frame that is counted.
    static inline int draws = 0;
};

} // namespace

// The tree holds 1 + 100 + 100 * 100 = 10101 widgets, of which 102 may be drawn. The top is a
// local that owns the branches made with new, so the whole tree goes when the test ends.
TEST_F(WidgetTree, InvisibleBranchesOfALargeTreeCostNothing)
{
    counted_widget top(nullptr, {0, 0, 640, 480});
    // 99 branches of 100 off the screen, one branch of 100 composited children on it
    for (int b = 0; b < 100; ++b) {
        const bool shown = b == 0;
        auto* branch = new counted_widget(&top, shown ? rect{0, 0, 640, 480} : rect{1000, 0, 1100, 100},
                                          shown ? gui_flag_composite : 0);
        for (int i = 0; i < 100; ++i) {
            // The shown children form a 10 by 10 grid without overlaps: number 37 sits at x = 420,
            // y = 120, and the last one ends at 590, 390, still on the screen. The hidden ones
            // start at x = 1000, beyond the right edge at 640.
            const int x = shown ? (i % 10) * 60 : 1000 + i;
            new counted_widget(branch, {x, (i / 10) * 40, x + 50, (i / 10) * 40 + 30});
        }
    }
    int screen[4];
    gui_get_screen_bounds(screen);
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        // Drops the calls recorded so far, so the counts below belong to this frame alone.
        rc.gl.clear();
        counted_widget::draws = 0;
        ctx.start_using_ctx();
        gui_draw_loop_recursive(&ctx, &top, 1.0f, screen, screen);
        ctx.stop_using_ctx();
        EXPECT_EQ(1 + 1 + 100, counted_widget::draws) << "the top, the shown branch and its children";
        // The first frame may create framebuffers. Later ones have to manage with those, and both
        // spellings are counted because either entry point could be the one in use.
        if (frame > 0) {
            EXPECT_EQ(0, rc.gl.count("glGenFramebuffersEXT") + rc.gl.count("glGenFramebuffers"));
        }
    }
}
