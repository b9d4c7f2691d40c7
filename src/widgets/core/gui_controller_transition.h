// gui_controller_transition: the kinds of full-screen animation that play
// when the stack of root controllers changes (gui_widget_controller_transition.h
// says what the stack asks of one). Each draws the controllers' trees through
// the dispatcher's draw loop, and each makes its opposite, which the stack
// keeps to play when the pushed controller is popped.
// Main thread only, inside the frame's GL context.
#pragma once

#include "gui_widget.h"
#include "gui_widget_controller_transition.h"

// The moving tree is out of view at the direction's side at the start
// (push, cover) or at the end (uncover).
class gui_slide_transition : public gui_widget_controller_transition {
public:
    enum direction_t : int { dir_left = 0, dir_right = 1, dir_top = 2, dir_bottom = 3 };
    // push: both trees move; cover: the incoming tree moves over the still
    // outgoing one; uncover: the outgoing tree moves off the still incoming one.
    enum mode_t : int { mode_push = 0, mode_cover = 1, mode_uncover = 2 };

    gui_slide_transition(float duration, mode_t mode, direction_t direction)
        : m_duration(gui_held_seconds(duration)), m_direction(direction), m_mode(mode)
    {
    }
    bool draw(float elapsed, int const* bounds, gui_widget_controller* from, gui_widget_controller* to) override;
    bool map_click(float, int const*, float*, float*) override { return true; }
    gui_widget_controller_transition* create_opposite() override;

    // The moving tree's offset; 0 for directions of the other axis.
    int x_push_for_t(float elapsed, int const* bounds) const;
    int y_push_for_t(float elapsed, int const* bounds) const;

    float duration() const { return m_duration; }
    direction_t direction() const { return m_direction; }
    mode_t mode() const { return m_mode; }

private:
    float travel(float elapsed, int span) const;
    int sign() const;

    float m_duration;
    direction_t m_direction;
    mode_t m_mode;
};

// A card turning about its vertical axis: the outgoing tree on its face
// until half-way, the incoming one after.
class gui_flip_transition : public gui_widget_controller_transition {
public:
    gui_flip_transition(float duration, bool direction) : m_direction(direction), m_duration(gui_held_seconds(duration)) {}
    bool draw(float elapsed, int const* bounds, gui_widget_controller* from, gui_widget_controller* to) override;
    bool map_click(float, int const*, float*, float*) override { return false; }
    gui_widget_controller_transition* create_opposite() override;

    bool direction() const { return m_direction; }
    float duration() const { return m_duration; }
    // The card's turn in degrees at elapsed seconds; 90 is edge-on.
    float angle_for_t(float elapsed) const;

private:
    bool m_direction;
    float m_duration;
};
