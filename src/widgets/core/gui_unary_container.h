// The one-child containers: the child fills the container. Only the last
// child counts; earlier children keep whatever bounds they had.
#pragma once

#include "gui_widget.h"

class gui_unary_container : public gui_widget {
public:
    gui_unary_container(int id, gui_widget* parent, gui_widget_flags flags) : gui_widget(id, parent, flags) {}
    gui_unary_container(gui_widget* parent, gui_widget_flags flags) : gui_widget(-1, parent, flags) {}

    void repack() override;
    void child_added(gui_widget*) override {}
    void minimum_width(int& out) override;
    void minimum_height(int width, int& out) override;
};

// Draws its child clipped to its own bounds.
class gui_clipping_container : public gui_unary_container {
public:
    explicit gui_clipping_container(gui_widget* parent) : gui_unary_container(parent, gui_flag_clip) {}
    gui_clipping_container(int id, gui_widget* parent) : gui_unary_container(id, parent, gui_flag_clip) {}
    std::string debug_name() override { return "gui clipping container"; }
};

// The slot a layout controller puts a sub-controller's root widget into. The
// child belongs to that other controller, so a search by id stops here.
class gui_wc_placeholder : public gui_unary_container {
public:
    gui_wc_placeholder(int id, gui_widget* parent) : gui_unary_container(id, parent, 0) {}
    gui_widget* findByID(int id) override { return id == getID() ? this : nullptr; }
    std::string debug_name() override { return "wc placeholder widget"; }
    void child_added(gui_widget* w) override;
};
