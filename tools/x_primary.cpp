// x_primary: prints the text of the X PRIMARY selection (what a GTK entry
// holds after ctrl+a selects it all) with no newline of its own. Exit status
// 0 with the text; 1 when nobody owns PRIMARY, the owner refuses text, or no
// answer came within the seconds of the first argument (10 unless given).
// The dialog tests read what they typed into a GTK dialog this way.
//   x_primary          x_primary 30
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <poll.h>

namespace {

// The text of `target` from PRIMARY's owner, or false.
bool convert(Display* d, Window w, Atom target, std::chrono::steady_clock::time_point deadline)
{
    const Atom into = XInternAtom(d, "HALDEN_X_PRIMARY", False);
    XConvertSelection(d, XA_PRIMARY, target, into, w, CurrentTime);
    XFlush(d);
    for (;;) {
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type != SelectionNotify || e.xselection.requestor != w) continue;
            if (e.xselection.property == None) return false;
            Atom type;
            int format;
            unsigned long count, after;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(d, w, into, 0, LONG_MAX / 4, True, AnyPropertyType, &type, &format, &count,
                                   &after, &data) != Success)
                return false;
            const bool text = data && format == 8 && type != XInternAtom(d, "INCR", False);
            if (text) std::fwrite(data, 1, count, stdout);
            if (data) XFree(data);
            return text;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{ConnectionNumber(d), POLLIN, 0};
        poll(&p, 1, int(left.count()));
    }
}

} // namespace

int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds > 0 ? seconds : 10);
    Display* d = XOpenDisplay(nullptr);
    if (!d) return 1;
    int status = 1;
    if (XGetSelectionOwner(d, XA_PRIMARY) != None) {
        const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
        if (convert(d, w, XInternAtom(d, "UTF8_STRING", False), deadline) || convert(d, w, XA_STRING, deadline))
            status = 0;
    }
    XCloseDisplay(d);
    return status;
}
