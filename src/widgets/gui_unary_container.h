// gui_unary_container: a widget that holds one child laid out over its own
// bounds. The last child is the one that counts; its minimum sizes are the
// container's (0 without a child). The controls' containers replace this file.
#pragma once

#include "gui_widget.h"

class gui_unary_container : public gui_widget {
public:
    gui_unary_container(int id, gui_widget* parent, gui_widget_flags flags) : gui_widget(id, parent, flags) {}

    void repack() override
    {
        if (gui_widget* c = get_last_child()) {
            int b[4];
            get_bounds(b);
            c->set_bounds(b);
        }
    }
    void minimum_width(int& out) override
    {
        out = 0;
        if (gui_widget* c = get_last_child()) c->get_minimum_width(out);
    }
    void minimum_height(int width, int& out) override
    {
        out = 0;
        if (gui_widget* c = get_last_child()) c->get_minimum_height(width, out);
    }
};
