// A widget that writes what it is asked and told to a shared log, and whose
// focus answers the test sets. Its command name is its own name, so the
// hierarchy dump reads plainly.
#pragma once

#include "gui_decorator.h"
#include "gui_widget.h"

#include <string>
#include <vector>

using call_log = std::vector<std::string>;

class probe_widget : public gui_widget {
public:
    probe_widget(std::string name, gui_widget* parent, call_log* log, int id = -1)
        : gui_widget(id, parent, 0), name(std::move(name)), log(log)
    {
    }
    ~probe_widget() override { note("dying " + name); }

    std::string command_debug_name() override { return name; }
    bool can_take_focus() override { return takes_focus; }
    bool can_be_in_focus_chain() override { return passes_focus; }
    void will_lose_focus() override { note("lose " + name); }
    bool handle_controller_input(controller_button, int) override
    {
        note("input " + name);
        return handles_input;
    }
    void child_added(gui_widget*) override { note(name + " gained a child"); }
    void child_removed(gui_widget*) override { note(name + " lost a child"); }
    void minimum_width(int& out) override
    {
        ++minimum_width_calls;
        out = 40;
    }

    std::string name;
    call_log* log;
    bool takes_focus = false;
    bool passes_focus = true;
    bool handles_input = false;
    int minimum_width_calls = 0;

private:
    void note(std::string s)
    {
        if (log) log->push_back(std::move(s));
    }
};

class probe_decorator : public gui_decorator {
public:
    probe_decorator(std::string name, call_log* log) : name(std::move(name)), log(log) {}
    ~probe_decorator() override { log->push_back("dying " + name); }
    void draw_before(OGL_draw_context*, float, int const*) override {}
    void draw_after(OGL_draw_context*, float, int const*) override {}

    std::string name;
    call_log* log;
};
