// gui_widget_controller: the controller half of the toolkit, which owns a
// tree of widgets and answers their questions by widget id. Here only its
// place in the command tree: the widget base sets a controller as the
// command parent of the root widget it owns.
#pragma once

#include "gui_commander.h"

class gui_widget_controller : public gui_commander {
public:
    using gui_commander::gui_commander;
};
