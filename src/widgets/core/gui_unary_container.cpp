#include "gui_unary_container.h"

#include "gui_widget_owner.h"

void gui_unary_container::repack()
{
    if (gui_widget* c = get_last_child()) {
        int b[4];
        get_bounds(b);
        c->set_bounds(b);
    }
}

void gui_unary_container::minimum_width(int& out)
{
    out = 0;
    if (gui_widget* c = get_last_child()) c->get_minimum_width(out);
}

void gui_unary_container::minimum_height(int width, int& out)
{
    out = 0;
    if (gui_widget* c = get_last_child()) c->get_minimum_height(width, out);
}

void gui_wc_placeholder::child_added(gui_widget* w)
{
    // A root widget of another controller hangs below that controller in the
    // command tree, so the focus goes there; a plain widget takes it itself.
    gui_widget_owner* c = w->get_owner();
    if (c && c != get_owner()) move_my_focus_to(c);
    else move_my_focus_to(w);
}
