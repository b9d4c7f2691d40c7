// The simple containers of the layout contract: a base whose subclasses only
// say where each child goes, the layering widget, the squisher, the flexi
// panel, the window overlay and the spacer.
#pragma once

#include <string>

#include "UTL_broadcaster.h"
#include "gui_providers.h"
#include "gui_widget.h"

// Places every child at the rectangle compute_child_area gives it.
class gui_container : public gui_widget {
public:
    gui_container(gui_widget* parent, gui_widget_flags flags) : gui_widget(-1, parent, flags) {}
    void repack() override;
    virtual void compute_child_area(const int* bounds, int index, int* out) = 0;
};

// Children stacked on one another, each over the whole container.
class gui_layering_widget : public gui_widget {
public:
    explicit gui_layering_widget(gui_widget* parent) : gui_widget(-1, parent, gui_flag_flush_text) {}
    std::string debug_name() override { return "layering widget"; }
    void repack() override;
    void minimum_width(int& out) override;
    void minimum_height(int width, int& out) override;
};

// Shows its child while the control value is non-zero, else collapses it to
// a point at the lower-left corner. Without a provider the value reads 0.
class gui_squisher : public gui_widget, public UTL_listener {
public:
    gui_squisher(int id, gui_widget* parent, gui_controls_provider* provider);
    std::string debug_name() override { return "squishing widget"; }
    void repack() override;
    void child_added(gui_widget*) override {}
    void minimum_width(int& out) override;
    void minimum_height(int width, int& out) override;
    void ReceiveMessage(long msg, long param) override;

private:
    float value();
    bool shows_minimum();
    gui_controls_provider* provider;   // not owned
};

// A sub-window panel across the top, its children inside a 15-point margin.
class gui_flexi_container : public gui_container {
public:
    using gui_container::gui_container;
    void draw(OGL_draw_context* ctx, const int* bounds, const int* visible) override;
    void lose_popup_focus() override {}
    void minimum_width(int& out) override;
    void minimum_height(int width, int& out) override;
    void compute_child_area(const int* bounds, int index, int* out) override;

private:
    int panel_height();
};

// percent of total, rounded half away from zero, lowered to max, raised to min.
int calculate_size(int total, float percent, int max, int min);

// Centres its first child at a share of its own size, kept within bounds.
class gui_window_overlay : public gui_widget {
public:
    gui_window_overlay(gui_widget* parent, float width_percent, float height_percent, int min_width, int min_height,
                       int max_width, int max_height, const std::string& label);
    void repack() override;
    void child_added(gui_widget*) override {}
    void minimum_width(int& out) override;
    void minimum_height(int width, int& out) override;

    float width_percent;
    float height_percent;
    int max_width;
    int max_height;
    int min_width;
    int min_height;
    std::string label;
};

// Empty room of a fixed minimum size.
class gui_spacer : public gui_widget {
public:
    gui_spacer(int width, int height, gui_widget* parent)
        : gui_widget(-1, parent, 0), spacer_width(width), spacer_height(height)
    {
    }
    void draw(OGL_draw_context*, const int*, const int*) override {}
    void minimum_width(int& out) override { out = spacer_width; }
    void minimum_height(int, int& out) override { out = spacer_height; }

    int spacer_width;
    int spacer_height;
};
