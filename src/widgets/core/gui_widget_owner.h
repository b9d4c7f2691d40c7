// gui_widget_owner: the face of a widget controller that its widgets and the
// event dispatcher see. The controller stands above the widgets (it owns a
// tree of them); the widget base and the dispatcher stand below it and reach
// it only through this: as a node of the command tree, as the holder of one
// root widget, and as the listener to its widgets' presses.
// Main thread only.
#pragma once

#include "gui_commander.h"

class gui_widget;
class gui_widget_controller;

class gui_widget_owner : public gui_commander {
public:
    using gui_commander::gui_commander;

    // The controller behind this face (the only class that derives it).
    virtual gui_widget_controller* as_controller() = 0;
    // Its root widget, which only it deletes; null without one.
    virtual gui_widget* owned_root_widget() const = 0;
    // A widget of this controller took a press (down) or lost it (up).
    virtual void control_mouse_down(int /*id*/) {}
    virtual void control_mouse_up(int /*id*/) {}
};
