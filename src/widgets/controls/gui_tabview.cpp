/*
 * Shows one of several child pages under a strip of tabs drawn from a single piece of art.
 * child_added files a new child under the id and label that begin_tab left pending, so the order
 * is begin_tab, create the page, end_tab. A click turns a position into a child index and then
 * into an id for the owner's variable; draw goes the other way, from the variable to the page, and
 * hides the others through their opacity.
 */
#include "gui_tabview.h"

#include "gui_theme.h"

#include "OGL_draw_context.h"

#include <algorithm>

namespace {

constexpr int k_label_colour = 75;
constexpr float k_label_rise = 6;   // the label's baseline above the tab's bottom

bool inside(const int* b, int x, int y)
{
    return b[0] <= x && x <= b[2] && b[1] <= y && y <= b[3];
}

} // namespace

gui_tabview::gui_tabview(gui_widget* parent, const std::string& tab_res, int tab_rows, int* chosen_tab,
                         OGL_font* font)
    : gui_widget(parent, 0), font(font), tab_res(tab_res), tab_rows(tab_rows), chosen_tab(chosen_tab)
{
}

void gui_tabview::begin_tab(int id, const std::string& label)
{
    pending_id = id;
    pending_label = label;
}

void gui_tabview::end_tab()
{
    pending_id = -1;
    pending_label = "OMG BEGIN_TAB NEVER CALLED!!";
}

void gui_tabview::child_added(gui_widget* child)
{
    // Keep to one page per id: a second child under the same id replaces the first here, though
    // both still get a tab.
    tab_pages[pending_id] = child;
    tab_labels[child] = pending_label;
}

int gui_tabview::get_tab_width()
{
    return gui_resource_x(tab_res);
}

// Art cut into no rows at all still holds one.
int gui_tabview::get_tab_height()
{
    return gui_resource_y(tab_res) / std::max(1, tab_rows);
}

void gui_tabview::get_tab_bounds(int i, int* out)
{
    int b[4];
    get_bounds(b);
    const int w = get_tab_width();
    out[0] = b[0] + i * w;
    out[1] = b[3] - get_tab_height();
    out[2] = b[0] + (i + 1) * w;
    out[3] = b[3];
}

// Shared edges belong to the lower index.
int gui_tabview::tab_at(int x, int y)
{
    for (int i = 0, n = count_children(); i < n; ++i) {
        int t[4];
        get_tab_bounds(i, t);
        // With tabs 80 wide starting at 10, x = 90 lies in both tab 0 and tab 1, and the scan
        // returns 0.
        if (inside(t, x, y)) return i;
    }
    return -1;
}

gui_widget* gui_tabview::chosen_page()
{
    // Uses find rather than operator[], so an unknown id adds no entry; with no chosen page, draw
    // hides them all.
    auto it = tab_pages.find(*chosen_tab);
    return it == tab_pages.end() ? nullptr : it->second;
}

void gui_tabview::repack()
{
    int b[4];
    get_bounds(b);
    b[3] -= get_tab_height();
    for (int i = 0, n = count_children(); i < n; ++i) get_nth_child(i)->set_bounds(b);
}

void gui_tabview::minimum_width(int& out)
{
    int widest = 0;
    for (int i = 0, n = count_children(); i < n; ++i) {
        int w;
        get_nth_child(i)->get_minimum_width(w);
        widest = std::max(widest, w);
    }
    // The pages share one area while the tabs stand side by side: three tabs of 80 need 240 even
    // if the widest page needs 200.
    out = std::max(widest, count_children() * get_tab_width());
}

void gui_tabview::minimum_height(int width, int& out)
{
    int tallest = 0;
    for (int i = 0, n = count_children(); i < n; ++i) {
        int h;
        get_nth_child(i)->get_minimum_height(width, h);
        tallest = std::max(tallest, h);
    }
    out = tallest + get_tab_height();
}

gui_event_result gui_tabview::click_down(float x, float y, int button, int)
{
    if (button != 0 || count_children() == 0) return gui_pass_it_up;
    const int hit = tab_at(int(x), int(y));
    if (hit < 0) return gui_pass_it_up;   // the page under the point may take it
    pressed_tab = hit;
    return gui_ate_it;
}

void gui_tabview::click_up(float x, float y, int)
{
    int t[4];
    get_tab_bounds(pressed_tab, t);
    // Only a release on the pressed tab counts, so sliding off it calls the click off.
    if (!inside(t, int(x), int(y))) return;
    gui_widget* page = get_nth_child(pressed_tab);
    for (auto& [id, p] : tab_pages)
        if (p == page) {
            *chosen_tab = id;
            return;
        }
}

void gui_tabview::draw(OGL_draw_context* ctx, int const*, int const*)
{
    gui_widget* chosen = chosen_page();
    for (int i = 0, n = count_children(); i < n; ++i) {
        gui_widget* c = get_nth_child(i);
        // Set anew at each draw, so an opacity given to a page elsewhere does not last.
        c->set_opacity(c == chosen ? 1.0f : 0.0f);
    }
    const int rows = std::max(1, tab_rows);
    const float half = float(get_tab_width()) / 2;
    for (int i = 0, n = count_children(); i < n; ++i) {
        gui_widget* c = get_nth_child(i);
        int t[4];
        get_tab_bounds(i, t);
        gui_plot_resource(ctx, tab_res, t[0], t[1], t[2], t[3], 0, c == chosen ? 1 : 0, 1, rows, pos_caps, pos_caps,
                          false);
        const std::string& label = tab_labels[c];
        const auto* text = reinterpret_cast<const unsigned char*>(label.c_str());
        ctx->draw_string(1, font, k_label_colour, k_label_colour, float(t[0]) + half, float(t[1]) + k_label_rise,
                         text, text + label.size(), 0, k_wrap_off, just_center, 1.0f);
    }
}
