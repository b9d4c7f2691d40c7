#include "platform_standin.h"

#include "WIN_app.h"
#include "WIN_ogl_window.h"

keys_class keys;
help_class help;
int plot_init_lights = 0;

float WIN_get_double_click_time()
{
    return 0.25f;
}

namespace {

int resize_recurse = 0;   // a size report that arrives while one is delivered is dropped

WIN_ogl_window_delegate* delegate_of(Window window)
{
    auto found = window_map.find(window);
    return found == window_map.end() ? nullptr : found->second->delegate;
}

} // namespace

void LIN_handleevt(XEvent* event)
{
    switch (event->type) {
    case ConfigureNotify:
        if (WIN_is_app_done()) break;
        if (WIN_ogl_window_delegate* d = delegate_of(event->xconfigure.window)) {
            if (++resize_recurse == 1 && d->reshaped)
                d->reshaped(d->user, event->xconfigure.x, event->xconfigure.y,
                            event->xconfigure.width, event->xconfigure.height);
            --resize_recurse;
        }
        break;
    case VisibilityNotify:
        if (WIN_ogl_window_delegate* d = delegate_of(event->xvisibility.window))
            if (d->repaint) d->repaint(d->user);
        break;
    case ClientMessage:
        if (event->xclient.message_type == XInternAtom(dpy, "WM_PROTOCOLS", False) &&
            Atom(event->xclient.data.l[0]) == XInternAtom(dpy, "WM_DELETE_WINDOW", False))
            WIN_quit_app();
        break;
    default:
        break;
    }
}
