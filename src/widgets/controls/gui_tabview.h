// gui_tabview: pages stacked in one area under a strip of tabs, one tab per
// child, left to right in child order, only the chosen tab's page drawn.
// The chosen tab is an id in the owner's variable: a click on a tab writes
// it there, every draw reads it, so the owner switches pages by writing it.
// Pages are registered by bracketing their creation with begin_tab and
// end_tab. The maps are only ever added to: a removed child keeps its
// entries. Main thread only.
#pragma once

#include "gui_widget.h"

#include <map>
#include <string>

class OGL_font;

class gui_tabview : public gui_widget {
public:
    // tab_res: one column of tab_rows cells, row 0 a normal tab, row 1 the
    // chosen one. chosen_tab and font are not owned.
    gui_tabview(gui_widget* parent, const std::string& tab_res, int tab_rows, int* chosen_tab, OGL_font* font);

    std::string debug_name() override { return "tab view"; }
    void draw(OGL_draw_context* ctx, int const* bounds, int const* visible) override;
    gui_event_result click_down(float x, float y, int button, int clicks) override;
    void click_up(float x, float y, int button) override;
    void click_cancel(int) override {}
    void repack() override;
    void child_added(gui_widget* child) override;
    // The largest child and the whole tab strip.
    void minimum_width(int& out) override;
    void minimum_height(int width, int& out) override;

    // The children added from now on belong to tab id with this label.
    void begin_tab(int id, const std::string& label);
    // A page added after this without its own begin_tab says so on its tab.
    void end_tab();
    int get_tab_width();
    int get_tab_height();
    void get_tab_bounds(int i, int* bounds);   // tab i of the strip along the top

private:
    int tab_at(int x, int y);          // child index, -1 for none
    gui_widget* chosen_page();         // null when no tab has the variable's id

    OGL_font* font;                    // not owned
    std::string tab_res;
    int tab_rows;
    int* chosen_tab;                   // not owned
    int pressed_tab = 0;               // set by a press on a tab, never cleared
    std::map<gui_widget*, std::string> tab_labels;
    std::map<int, gui_widget*> tab_pages;
    // A child added before any begin_tab gets a defined tab: id -1, no label.
    int pending_id = -1;
    std::string pending_label;
};
