/*
 * Lets an overlay set its own place: repack asks the subclass for two rectangles, takes the first
 * as its bounds and hands the second to child 0, if there is one. The growl message derives both
 * from its measured size, so its minimum methods run again at each layout.
 */
#include "gui_overlay.h"

#include "OGL_draw_context.h"
#include "gui_widget_tree.h"

#include <algorithm>

void gui_overlay::repack()
{
    int own[4], child[4];
    calculate_my_bounds(own, child);
    set_bounds(own);
    if (gui_widget* c = get_nth_child(0)) c->set_bounds(child);
}

void gui_growl_message::minimum_width(int& out)
{
    out = 0;
    for (int i = 0, n = count_children(); i < n; ++i) {
        int w;
        get_nth_child(i)->get_minimum_width(w);
        out = std::max(out, w);
    }
    out += 40;
}

void gui_growl_message::minimum_height(int width, int& out)
{
    out = 0;
    for (int i = 0, n = count_children(); i < n; ++i) {
        int h;
        get_nth_child(i)->get_minimum_height(width, h);
        out = std::max(out, h);
    }
    out += 40;
}

void gui_growl_message::calculate_my_bounds(int* own, int* child)
{
    int w, h, screen[4];
    get_minimum_width(w);
    // Height is measured at the width the child will really get, the box less its two 20-point
    // margins.
    get_minimum_height(w - 40, h);
    gui_get_screen_bounds(screen);
    const int x = (screen[2] - w) / 2;
    own[0] = x;
    own[1] = 500;
    own[2] = x + w;
    own[3] = 500 + h;
    child[0] = x + 20;
    child[1] = 520;
    child[2] = x + w - 20;
    child[3] = 480 + h;
}

void gui_growl_message::draw(OGL_draw_context* ctx, const int* bounds, const int*)
{
    OGL_draw_rounded_box(ctx, bounds, 20, 93, 0.9f);
    OGL_draw_rounded_border(ctx, bounds, 20, 87, 0.9f);
}
