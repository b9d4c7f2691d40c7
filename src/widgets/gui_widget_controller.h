// gui_widget_controller: the controller half of the toolkit, which owns a
// tree of widgets and answers their questions by widget id. Here only what
// the widgets and the event dispatcher need of it so far: its place in the
// command tree (the widget base sets a controller as the command parent of
// the root widget it owns), its root widget, the stack of root controllers
// whose top is on screen, and the press notices of its widgets.
// Main thread only.
#pragma once

#include "gui_commander.h"

#include <memory>
#include <string>
#include <vector>

class gui_widget;

class gui_widget_controller : public gui_commander {
public:
    explicit gui_widget_controller(std::string name);   // no command parent yet
    ~gui_widget_controller() override;   // deletes the root widget with its subtree

    // gui_commander
    std::string command_debug_name() override { return "WC:" + m_name; }
    void debug_get_all_children(std::vector<gui_commander*>& out) override;   // the root widget
    bool handle_controller_input(controller_button, int) override { return false; }
    bool can_take_focus() override { return true; }
    bool can_be_in_focus_chain() override { return true; }
    void will_lose_focus() override {}

    // A widget of this controller took a press (down) or lost it (up).
    virtual void control_mouse_down(int /*id*/) {}
    virtual void control_mouse_up(int /*id*/) {}

    // Deletes the old root; the new one takes its place in a host widget.
    void set_this_as_my_root_widget(gui_widget* w);
    gui_widget* get_root_widget() const { return m_root_widget.get(); }

    // The back is the top, the controller on screen; an entry may be null.
    static std::vector<gui_widget_controller*> controller_stack;
    static gui_widget_controller* get_top();   // null when the stack is empty
    static gui_widget* get_top_widget();       // the top's root widget, or null
    // True when a controller is on top; the coordinates stay as they are.
    static bool translate_click(float* x, float* y);

private:
    std::unique_ptr<gui_widget> m_root_widget;
    std::string m_name;
};
