// WIN_ogl_window cursors: custom cursors from RGBA images (ARGB through
// Xcursor, else two colours), the invisible cursor of each window, and the
// shape every open window shows.
#include "WIN_ogl_window.h"
#include "WIN_say.h"

#include <cstdio>
#include <cstdlib>

#include <X11/Xcursor/Xcursor.h>

namespace {

// The stored rows run bottom first; the cursor's rows top first.
const unsigned char* pixel_at(const unsigned char* rgba, int width, int height, int pad, int x, int y)
{
    // For width 3, pad 4 and height 2 a row is 16 bytes, and the pixel at x 1, y 0 lies at 1 * 16
    // + 4 = 20, in the last stored row.
    const size_t row = size_t(width) * 4 + size_t(pad);
    return rgba + size_t(height - 1 - y) * row + size_t(x) * 4;
}

void flush()
{
    // The guard lets the hide count be changed without a display.
    if (WIN_x11.dpy) XFlush(WIN_x11.dpy);
}

void define_on_all(Cursor cursor)
{
    if (!WIN_x11.dpy) return;
    // Reaches the windows open now; one created later keeps the default shape until the next call.
    for (WIN_ogl_window* w : WIN_x11.s_all_windows) XDefineCursor(WIN_x11.dpy, w->window, cursor);
}

} // namespace

void WIN_cursor_argb(int width, int height, int pad, const unsigned char* rgba, unsigned* out)
{
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const unsigned char* p = pixel_at(rgba, width, height, pad, x, y);
            // Integer division rounds down: red 200 at alpha 128 gives 25600 / 255 = 100. At alpha
            // 0 the whole value becomes 0.
            const unsigned a = p[3];
            *out++ = a << 24 | (p[0] * a / 255) << 16 | (p[1] * a / 255) << 8 | (p[2] * a / 255);
        }
}

bool WIN_cursor_two_colour(int width, int height, int pad, const unsigned char* rgba, WIN_cursor_bitmaps& out)
{
    // Rounds up to whole bytes: 10 pixels need 2.
    const int row_bytes = (width + 7) / 8;
    const size_t bytes = size_t(row_bytes) * size_t(height);
    // Zeroed memory leaves skipped pixels clear in both bitmaps. At least one byte is requested,
    // because a null result for size zero would look like a lack of memory.
    auto* source = static_cast<unsigned char*>(std::calloc(bytes ? bytes : 1, 1));
    auto* mask = static_cast<unsigned char*>(std::calloc(bytes ? bytes : 1, 1));
    if (!source || !mask) {
        std::free(source);
        std::free(mask);
        return false;
    }
    unsigned long sum[2][3] = {};   // [0] foreground, [1] background
    unsigned long count[2] = {};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const unsigned char* p = pixel_at(rgba, width, height, pad, x, y);
            // Alpha 128 is still transparent and 129 is opaque, as a bitmap mask has nothing in
            // between.
            if (p[3] <= 128) continue;
            const size_t at = size_t(y) * size_t(row_bytes) + size_t(x / 8);
            // For x = 10 this is bit 2 of byte 1, the value 4.
            const unsigned char bit = static_cast<unsigned char>(1u << (x % 8));
            mask[at] |= bit;
            // The three channels are added, not averaged: 43, 43, 43 makes 129 and is foreground,
            // while 42, 43, 43 makes 128 and is background.
            const int group = p[0] + p[1] + p[2] > 128 ? 0 : 1;
            if (group == 0) source[at] |= bit;
            for (int c = 0; c < 3; ++c) sum[group][c] += p[c];
            ++count[group];
        }
    out.row_bytes = row_bytes;
    out.source = source;
    out.mask = mask;
    for (int c = 0; c < 3; ++c) {
        // 257 stretches 255 to 65535. Multiplying before dividing keeps the fraction: a sum of 255
        // over 2 pixels gives 32767, where dividing first would give 32639.
        out.fore[c] = static_cast<unsigned short>(count[0] ? sum[0][c] * 257 / count[0] : 0);
        out.back[c] = static_cast<unsigned short>(count[1] ? sum[1][c] * 257 / count[1] : 0);
    }
    return true;
}

Cursor WIN_create_custom_cursor(int width, int height, int pad, const unsigned char* rgba, int hot_x, int hot_y)
{
    if (!WIN_x11.dpy || !rgba || width <= 0 || height <= 0) return 0;
    if (XcursorSupportsARGB(WIN_x11.dpy)) {
        XcursorImage* image = XcursorImageCreate(width, height);
        if (!image) {
            WIN_say("Out of memory!");
            return 0;
        }
        image->xhot = XcursorDim(hot_x);
        image->yhot = XcursorDim(hot_y);
        image->delay = 0;
        // Xcursor expects premultiplied ARGB with the top row first, which is the layout this
        // writes.
        WIN_cursor_argb(width, height, pad, rgba, image->pixels);
        Cursor cursor = XcursorImageLoadCursor(WIN_x11.dpy, image);
        XcursorImageDestroy(image);
        return cursor;
    }

    WIN_cursor_bitmaps bits;
    if (!WIN_cursor_two_colour(width, height, pad, rgba, bits)) {
        WIN_say("ERROR: out of memory!");
        return 0;
    }
    const Window root = RootWindow(WIN_x11.dpy, DefaultScreen(WIN_x11.dpy));
    // The bitmap is copied to the server, with rows padded to whole bytes just as
    // WIN_cursor_two_colour lays them out.
    Pixmap source = XCreateBitmapFromData(WIN_x11.dpy, root, reinterpret_cast<const char*>(bits.source), unsigned(width),
                                          unsigned(height));
    Pixmap mask = XCreateBitmapFromData(WIN_x11.dpy, root, reinterpret_cast<const char*>(bits.mask), unsigned(width),
                                        unsigned(height));
    XColor fore{}, back{};
    fore.red = bits.fore[0];
    fore.green = bits.fore[1];
    fore.blue = bits.fore[2];
    back.red = bits.back[0];
    back.green = bits.back[1];
    back.blue = bits.back[2];
    Cursor cursor = XCreatePixmapCursor(WIN_x11.dpy, source, mask, &fore, &back, unsigned(hot_x), unsigned(hot_y));
    // The cursor no longer needs its pixmaps once it is created, so both can go at once.
    XFreePixmap(WIN_x11.dpy, source);
    XFreePixmap(WIN_x11.dpy, mask);
    std::free(bits.source);
    std::free(bits.mask);
    return cursor;
}

void WIN_destroy_custom_cursor(Cursor cursor)
{
    if (cursor && WIN_x11.dpy) XFreeCursor(WIN_x11.dpy, cursor);
}

void WIN_set_cursor_custom(Cursor cursor)
{
    define_on_all(cursor);   // None is the default arrow
    flush();
}

void WIN_set_cursor_to_arrow()
{
    define_on_all(None);
    flush();
}

void WIN_hide_cursor()
{
    // Cannot use define_on_all, since each window has an invisible cursor of its own.
    if (WIN_x11.dpy)
        for (WIN_ogl_window* w : WIN_x11.s_all_windows) XDefineCursor(WIN_x11.dpy, w->window, w->null_cursor);
    ++WIN_x11.s_cursor_hidden_count;
    flush();
}

void WIN_show_cursor()
{
    // The shape shown before hiding is not remembered; a custom cursor has to be set again
    // afterwards.
    define_on_all(None);
    --WIN_x11.s_cursor_hidden_count;
    flush();
}

bool WIN_cursor_is_visible()
{
    // Hide and show calls have to balance for this to become true again.
    return WIN_x11.s_cursor_hidden_count == 0;
}

Cursor LIN_create_null_cursor(Display* display, Window window)
{
    Pixmap pixmap = XCreatePixmap(display, window, 1, 1, 1);
    XGCValues values{};
    // A new pixmap has undefined contents; GXclear writes 0 whatever the drawing colour is.
    values.function = GXclear;
    GC gc = XCreateGC(display, pixmap, GCFunction, &values);
    XFillRectangle(display, pixmap, gc, 0, 0, 1, 1);
    XColor black{};
    // The same cleared bitmap serves as source and mask. A mask bit of 0 draws nothing, so the
    // colours do not matter.
    Cursor cursor = XCreatePixmapCursor(display, pixmap, pixmap, &black, &black, 0, 0);
    XFreePixmap(display, pixmap);
    XFreeGC(display, gc);
    return cursor;
}
