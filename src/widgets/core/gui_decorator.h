// gui_decorator: a small drawing object attached to one widget, drawn before
// the widget and after its whole subtree. The widget owns and deletes it.
// The kinds the toolkit offers are in gui_decorators.h.
#pragma once

class OGL_draw_context;
class gui_widget;

class gui_decorator {
public:
    gui_decorator() = default;
    explicit gui_decorator(gui_widget* widget) : m_widget(widget) {}
    gui_decorator(const gui_decorator&) = delete;
    gui_decorator& operator=(const gui_decorator&) = delete;

    // alpha: the ancestors' opacities times the widget's own; visible: the
    // widget's visible rectangle {left, bottom, right, top}.
    virtual void draw_before(OGL_draw_context* ctx, float alpha, int const* visible) = 0;
    virtual void draw_after(OGL_draw_context* ctx, float alpha, int const* visible) = 0;
    virtual ~gui_decorator() = default;

protected:
    gui_widget* m_widget = nullptr;   // the decorated widget; not owned
};
