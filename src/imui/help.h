// help: the hover help tip and the pointer's shape, once per frame for the
// current screen. A tip shows, framed near the pointer, once the pointer has
// rested for more than a second, and stays the same until the next move or
// press. The shape is the default arrow, no pointer (types 1 and 2), or a
// custom cursor made once from the optional image
// "<bitmaps folder>interface/<type name>[_dragging].png"; a missing image is
// not looked for again and shows the arrow. The X cursor is touched only
// when the asked-for type changes, except type 19 ("mc_handle"), whose
// second image follows the first mouse button every frame.
// The widget toolkit, drawn above this layer, is asked first through two
// queries it installs; until then no widget offers a tip or a shape.
// Main thread only.
#pragma once

#include "mouse_cursor.h"

#include <map>
#include <string>
#include <utility>

// The shown tip while it has not been looked up for this rest: nine newlines.
extern const std::string k_undef_msg;

// What the cursor step does to the windows; the window layer's own
// operations unless a test puts others in. Handles are X cursor ids, 0 none.
struct help_cursor_ops {
    unsigned long (*create)(int width, int height, int pad, const unsigned char* rgba, int hot_x, int hot_y);
    void (*destroy)(unsigned long cursor);
    void (*set_custom)(unsigned long cursor);
    void (*set_arrow)();
    void (*hide)();
    void (*show)();
    bool (*is_visible)();
};
void help_set_cursor_ops(const help_cursor_ops* ops);   // null: the window layer's

// What the widget under the pointer offers: a tip and a cursor shape; an
// answer of 0 means a widget gave one, else the text or type is left alone.
struct help_widget_queries {
    int (*help_tip)(float x, float y, std::string* text) = nullptr;
    int (*cursor_adjust)(float x, float y, mouse_cursor_type* type) = nullptr;
};
void help_set_widget_queries(const help_widget_queries& queries);

class help_class {
public:
    ~help_class();
    // The frame's tip and cursor; also called by the screen switcher with the
    // new screen's id.
    void mouse_help_per_wind(int screen_id);
    void preload_all_cursors();   // types 3 to 24, and 19 dragging
    // A new cursor from the type's image, or 0 (no image, or it does not decode).
    unsigned long load_cursor(int type, bool dragging);
    // Frees every cached cursor and empties the cache (at exit; tests).
    void free_cursors();
    // Back to the state at construction, the cached cursors freed (test fixtures).
    void reset();

    std::string pending_tip;   // a control's tip this frame; emptied by every call
    std::string shown_tip;     // this rest's tip; k_undef_msg until looked up
    std::map<std::pair<int, bool>, unsigned long> cursor_cache;   // {type, dragging}: handle or 0
    int last_cursor_type = 0;   // the type last applied to the windows

private:
    void draw_tip() const;
};
extern help_class help;
