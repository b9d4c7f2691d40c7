// gui_layout_widget_controller: a controller that puts each child
// controller's root widget into a slot widget of its own tree, found by id
// (typically a gui_wc_placeholder), and the bases of concrete pages built
// on it: pages with sub-screens, and navigation pages shown by a navigation
// stack with a bar (a name for the back button, a help address, optional
// DONE and DISMISS buttons).
// Main thread only.
#pragma once

#include "gui_widget_controller.h"

#include <string>

class gui_layout_widget_controller : public gui_widget_controller {
public:
    explicit gui_layout_widget_controller(std::string name) : gui_widget_controller(std::move(name)) {}

    // c's root widget goes to the front of the slot's children; the slot must exist.
    void add_sub_widget_controller(int slot_id, gui_widget_controller* c);
    // Takes c's root widget out of its slot and detaches c; c is the caller's again.
    void remove_sub_widget_controller(int slot_id, gui_widget_controller* c);
    // The slot's last child is c's root widget; false without the slot.
    bool is_sub_widget_attached(int slot_id, gui_widget_controller* c);
    bool is_sub_widget_attached(int slot_id);   // the slot holds a widget
};

class gui_layout_widget_controller_with_subscreens : public gui_layout_widget_controller {
public:
    using gui_layout_widget_controller::gui_layout_widget_controller;
    // A concrete page fills its slots with its sub-screens' controllers here.
    virtual void build_subscreens() = 0;
};

class gui_abstract_nav_page : public gui_layout_widget_controller_with_subscreens {
public:
    gui_abstract_nav_page(std::string nav_name, std::string name, std::string help_url, bool has_done_btn,
                          bool has_dismiss_btn);

    virtual std::string get_nav_name() const { return m_nav_name; }
    virtual std::string get_help_url() const { return m_help_url; }
    virtual bool has_done_btn() const { return m_has_done_btn; }
    virtual bool done_btn_is_enabled() const { return true; }
    virtual std::string get_done_button_text() const;   // "DONE", translated
    virtual bool has_dismiss_btn() const { return m_has_dismiss_btn; }
    virtual std::string get_dismiss_button_text() const;   // "DISMISS", translated
    // A back button leading to this page shows the page's name.
    virtual std::string get_back_button_text() const { return m_nav_name; }
    virtual void got_done_btn_click() {}
    // The bar's help button, for a page with a help address.
    virtual void got_help_btn_click() = 0;
    virtual void got_dismiss_btn_click() {}

private:
    std::string m_nav_name;
    std::string m_help_url;
    bool m_has_done_btn;
    bool m_has_dismiss_btn;
};
