/*
 * Builds a scroll pane over a column of numbered strips, a page control and two edit fields, all
 * under one root widget handed to the caller. One scroll_demo object keeps the providers the
 * widgets ask and plain pointers to the widgets. In each frame place_scroll_demo sets the bounds
 * before the draw and report_scroll prints the scroll state after it if it changed. The object
 * must exist from before the widgets are made until they are gone, because they hold addresses of
 * its members.
 */
#include "scroll.h"

#include "art_folder.h"

#include "OGL_draw_context.h"
#include "OGL_font_table.h"
#include "gui_edit_text.h"
#include "gui_page_control.h"
#include "gui_providers.h"
#include "gui_row_col.h"
#include "gui_scroller.h"
#include "gui_theme.h"
#include "gui_widget.h"
#include "gui_widget_tree.h"
#include "wins.h"

#include <cstdio>
#include <memory>
#include <string>

namespace {

// --scroll: numbered label strips in a scroll controller, and a page control.
class label_strip : public gui_widget {
public:
    label_strip(int n, gui_widget* parent) : gui_widget(-1, parent, 0), n(n) {}
    // The two minimum sizes are what the column has to go by: ten strips of 20 need 200 points,
    // 200 strips need 4000.
    void minimum_width(int& out) override { out = 300; }
    void minimum_height(int, int& out) override { out = 20; }
    void draw(OGL_draw_context* ctx, int const* bounds, int const*) override
    {
        // One point is left free at the bottom and the top, so touching strips show a gap of two.
        // Odd and even numbers take different colours, which makes movement visible.
        const int box[4] = {bounds[0], bounds[1] + 1, bounds[2], bounds[3] - 1};
        OGL_draw_rounded_box(ctx, box, 4, n % 2 ? 51 : 45, 1.0f);
        const std::string text = "label " + std::to_string(n);
        ctx->draw_string(0, font_from_enum(font_std), 47, 47, float(bounds[0] + 8), float(bounds[1] + 5),
                         reinterpret_cast<const unsigned char*>(text.c_str()), nullptr, 0, 9999, just_left, 1);
    }
    int n;
};

// Five pages, the third current.
class pages_provider : public gui_controls_provider {
public:
    void get_control_limits(int, float& lo, float& hi) override
    {
        lo = 0;
        hi = 4;
    }
    // Fixed at 2 within the limits 0 to 4, the third of five; a written value is dropped, so a
    // click does not move the page.
    float get_control_value(int) override { return 2; }
    void set_control_value(int, float) override {}
    bool is_control_enabled(int) override { return true; }
    void begin_control_edit(int) override {}
    void end_control_edit(int) override {}
    float get_control_detent_spacing(int) override { return 0; }
    void control_subscribe(int, UTL_listener*, long, long) override {}
};

// The fields' texts, by id; every write is printed.
class edit_texts : public gui_text_provider {
public:
    // The id indexes the array directly, so the fields must have ids 0 and 1, as make_scroll_demo
    // gives them.
    void get_text(int id, std::string& out) override { out = texts[id]; }
    bool set_text(int id, std::string const& text) override
    {
        texts[id] = text;
        std::printf("edit %d %s\n", id, text.c_str());
        std::fflush(stdout);
        return true;
    }
    bool can_edit(int) override { return true; }
    void text_subscribe(int, UTL_listener*, long, long) override {}
    std::string texts[2];
};

// Says when it gains the focus: keys typed before that are not its.
class harness_field : public gui_edit_text {
public:
    using gui_edit_text::gui_edit_text;
    // The base class takes the focus first; when the line appears, the field is ready for keys.
    void focus_start() override
    {
        gui_edit_text::focus_start();
        std::printf("edit_focus %d\n", getID());
        std::fflush(stdout);
    }
};

struct scroll_demo {
    edit_texts texts;   // outlives the fields
    gui_widget* root = nullptr;
    harness_field* fields[2] = {};
    gui_scroll_controller* pane = nullptr;
    gui_widget* column = nullptr;
    gui_page_control* pages = nullptr;
    pages_provider provider;
    std::string last;
    int frames = 0;
};
std::unique_ptr<scroll_demo> g_scroll;

} // namespace

// g_scroll is filled first, since the page control and the fields are given the addresses of its
// provider and texts.
gui_widget* make_scroll_demo()
{
    use_art_beside_executable();   // the bars' pictures
    g_scroll = std::make_unique<scroll_demo>();
    g_scroll->root = new gui_widget(nullptr, 0);   // the controller owns it
    g_scroll->pane = new gui_scroll_controller(0, 1, 0, "", g_scroll->root, &g_pln_theme);
    g_scroll->column = new gui_row_col(g_scroll->pane->get_content_area(), gui_vertical, gui_row_col::fill_natural,
                                       gui_row_col::align_fill, gui_row_col::align_top, "column");
    for (int i = 0; i < 10; ++i) new label_strip(i, g_scroll->column);
    g_scroll->pages = new gui_page_control(1, &g_scroll->provider, g_scroll->root, "page_dots.png", "", "");
    for (int i = 0; i < 2; ++i)
        g_scroll->fields[i] = new harness_field(i, &g_scroll->texts, font_from_enum(font_std), g_scroll->root, 0,
                                                gui_edit_single_line, 194, false);
    return g_scroll->root;
}

void scroll_key(int character)
{
    if (!g_scroll || character != 'g') return;
    // Starts at the present count, so the first 'g' adds strips 10 to 199 and a second one adds
    // none.
    for (int i = g_scroll->column->count_children(); i < 200; ++i) new label_strip(i, g_scroll->column);
}

// Needs a live demo, as g_scroll is not tested here. The pane is repacked recursively because its
// bars and column have to be laid out inside it, while the others just take their bounds.
void place_scroll_demo(int const* screen)
{
    g_scroll->root->set_bounds(screen);
    const int pane[4] = {100, 100, 500, 500}, pages[4] = {100, 60, 500, 90};
    gui_repack_recursive(g_scroll->pane, pane);
    g_scroll->pages->set_bounds(pages);
    // Field 0 spans y 450 to 474 and field 1 lies 50 lower, from 400 to 424.
    for (int i = 0; i < 2; ++i) g_scroll->fields[i]->set_bounds(550, 450 - 50 * i, 750, 474 - 50 * i);
}

// Reads the demo without testing for it, so it is for use while scroll_demo_running is true.
void report_scroll()
{
    gui_scroller* s = g_scroll->pane->get_content_area();
    // The vertical bar is taken by its position among the pane's children; the cast is unchecked
    // and depends on that order.
    auto* vbar = static_cast<gui_scrollbar*>(g_scroll->pane->get_nth_child(2));
    // The thumb starts as zeros, so a bar that reports no thumb prints 0 0 rather than leftover
    // memory.
    int bar[4], thumb[4] = {0, 0, 0, 0}, splits[4];
    vbar->get_bounds(bar);
    vbar->get_thumb_bounds_and_splits(thumb, splits);
    char buf[128];
    std::snprintf(buf, sizeof buf, "scroll %g %g %d %d %d %d", double(s->scroll_y), double(s->get_range(1)), bar[0],
                  bar[2], thumb[1], thumb[3]);
    if (++g_scroll->frames == 3) {
        std::printf("scroll ready %d\n", wins.window_h);
        std::fflush(stdout);
    }
    // The remembered line starts empty, so the third call prints the first scroll line right after
    // the ready line; later calls print on a change.
    if (g_scroll->frames < 3 || buf == g_scroll->last) return;
    g_scroll->last = buf;
    std::printf("%s\n", buf);
    std::fflush(stdout);
}

bool scroll_demo_running()
{
    return g_scroll != nullptr;
}

void end_scroll_demo()
{
    g_scroll.reset();
}
