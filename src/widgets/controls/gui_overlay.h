// gui_overlay: widgets that place themselves. At every repack an overlay
// asks its subclass for its own bounds and its first child's, whatever its
// parent's layout gave it. The growl message is one: its child in a
// rounded translucent box, centred across the screen with its bottom edge
// 500 points up, for as long as it is in the tree.
#pragma once

#include "gui_widget.h"

class gui_overlay : public gui_widget {
public:
    explicit gui_overlay(gui_widget* parent) : gui_widget(-1, parent, 0) {}
    void repack() override;
    virtual void calculate_my_bounds(int* own_bounds, int* child_bounds) = 0;
};

class gui_growl_message : public gui_overlay {
public:
    explicit gui_growl_message(gui_widget* parent) : gui_overlay(parent) {}

    void draw(OGL_draw_context* ctx, const int* bounds, const int* visible) override;
    void minimum_width(int& out) override;   // the widest child plus a 20-point margin each side
    void minimum_height(int width, int& out) override;
    void calculate_my_bounds(int* own_bounds, int* child_bounds) override;
};
