// The least a program can do to show a frame: open an X window with a GLX
// double-buffered visual, make a context current, clear and swap once. The
// start-to-first-frame benchmark runs it beside the installer as the limit.
#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

#include <cstdio>

int main()
{
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "glx_first_frame: no display\n");
        return 1;
    }
    int attributes[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_DEPTH_SIZE, 24, None};
    XVisualInfo* visual = glXChooseVisual(dpy, DefaultScreen(dpy), attributes);
    if (!visual) {
        std::fprintf(stderr, "glx_first_frame: no visual\n");
        return 1;
    }
    const Window root = RootWindow(dpy, visual->screen);
    XSetWindowAttributes wa{};
    wa.colormap = XCreateColormap(dpy, root, visual->visual, AllocNone);
    wa.event_mask = ExposureMask | StructureNotifyMask;
    const Window window = XCreateWindow(dpy, root, 0, 0, 1024, 768, 0, visual->depth, InputOutput,
                                        visual->visual, CWColormap | CWEventMask, &wa);
    XMapWindow(dpy, window);
    XEvent event;
    do XNextEvent(dpy, &event);
    while (event.type != MapNotify);
    GLXContext context = glXCreateContext(dpy, visual, nullptr, True);
    glXMakeCurrent(dpy, window, context);
    glClearColor(0.2f, 0.3f, 0.4f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glXSwapBuffers(dpy, window);
    glXMakeCurrent(dpy, None, nullptr);
    glXDestroyContext(dpy, context);
    XDestroyWindow(dpy, window);
    XCloseDisplay(dpy);
    return 0;
}
