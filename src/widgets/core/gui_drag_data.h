// gui_drag_data: the payload of a drag and drop, as the widgets see it.
// The dispatcher draws it at the pointer while it travels and tells it how
// the drag ended; what it carries is the deriving payload's own business.
#pragma once

class OGL_draw_context;

class gui_drag_data {
public:
    gui_drag_data() = default;
    gui_drag_data(const gui_drag_data&) = delete;
    gui_drag_data& operator=(const gui_drag_data&) = delete;

    virtual ~gui_drag_data() = default;
    virtual void accept() = 0;   // the drop was taken
    virtual void reject() = 0;   // the drag ended without a drop
    // The drag image at the pointer; accepted is the current target's last answer.
    virtual void draw(OGL_draw_context* ctx, float x, float y, int accepted) = 0;
    virtual void destroy() = 0;  // the drag is over: the payload may free itself
};
