// gui_mouse_catcher: an invisible widget that hands every press, drag,
// release, cancel and gesture question over its area to code outside the
// widget tree, through a provider. It also wraps content: its first child
// fills it, and it measures as its largest child. The perpetual denier
// swallows presses and lets no gesture begin (a popup's empty parts).
// Main thread only.
#pragma once

#include "gui_widget.h"

class gui_gesture_recognizer;

class gui_mouse_catcher_provider {
public:
    virtual ~gui_mouse_catcher_provider() = default;
    virtual gui_event_result mc_click_down(float x, float y, int button, int clicks) = 0;
    virtual gui_event_result mc_click_drag(float x, float y, int button) = 0;
    virtual void mc_click_up(float x, float y, int button) = 0;
    virtual void mc_click_cancel(int button) = 0;
    virtual bool mc_gesture_can_begin(gui_gesture_recognizer const* r) const;   // true
};

class gui_mouse_catcher_provider_perpetual_denier : public gui_mouse_catcher_provider {
public:
    gui_event_result mc_click_down(float, float, int, int) override { return gui_ate_it; }
    gui_event_result mc_click_drag(float, float, int) override { return gui_ate_it; }
    void mc_click_up(float, float, int) override {}
    void mc_click_cancel(int) override {}
    bool mc_gesture_can_begin(gui_gesture_recognizer const*) const override { return false; }
};

class gui_mouse_catcher : public gui_widget {
public:
    gui_mouse_catcher(gui_mouse_catcher_provider* provider, gui_widget* parent);   // provider not owned; may be null

    void draw(OGL_draw_context*, int const*, int const*) override {}
    gui_event_result click_down(float x, float y, int button, int clicks) override;
    gui_event_result click_drag(float x, float y, int button) override;
    void click_up(float x, float y, int button) override;
    void click_cancel(int button) override;
    gui_event_result cursor_adjust(float x, float y, mouse_cursor_type* cursor) override;
    void repack() override;   // the first child fills the catcher; the others stay where they are
    bool gesture_can_begin(gui_gesture_recognizer const* r) const override;
    void minimum_width(int& out) override;
    void minimum_height(int width, int& out) override;

    gui_mouse_catcher_provider* provider;
};
