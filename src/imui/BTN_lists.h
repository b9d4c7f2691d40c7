// BTN_lists: the toolkit's lists, drawn immediately like every BTN_ control:
// the searchable scrolling list (rows from callbacks, a slider, the wheel,
// clicks, arrow keys and type-ahead through the focus ring, an optional text
// field under it), the framed scrolling region that hands the caller one
// row at a time, and the drop-down lists that open the menu bar's popup.
// Callers keep the bound values and pass them every frame; out-of-range
// scroll and selection values are clamped every frame.
// Main thread only, while a frame is drawn.
// [SECTION] searchable list
// [SECTION] scrolling region
// [SECTION] drop-down lists
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class OGL_nest_scissors;

// ---------------------------------------------------------------------------
// [SECTION] searchable list
// Row callbacks get the row number and the caller's context pointer.
typedef std::string (*BTN_row_text_cb)(int row, void* context);
typedef int (*BTN_row_kind_cb)(int row, void* context);

// x is the left edge, y the vertical centre; a width or height of 0 or less
// takes the default (290 by 220, 21 rows). Rows first..last; first > last is
// an empty list that draws only its field. field_text null: no field.
// second_cb and icon_cb may be null. *focused is written: 1 while the list
// holds the keyboard focus. 1 when a row was double-clicked this frame.
int BTN_list_and_search(int slider_id, float x, float y, float width, float height, int* scroll, int* selection,
                        int first, int last, std::string* field_text, const std::string& field_label,
                        BTN_row_text_cb name_cb, void* name_context, BTN_row_text_cb second_cb,
                        void* second_context, BTN_row_kind_cb icon_cb, void* icon_context, int* focused);

// context: a std::vector<std::string> (names) or std::vector<int> (icon
// kinds); the list asks only for its rows first..last, which the caller
// keeps inside the vector.
std::string BTN_name_from_vector(int row, void* context);
int BTN_type_from_vector(int row, void* context);

// Shared by every searchable list. The key queue is filled by the focus
// ring between frames and drained by the list whose id its entries carry;
// the typed prefix belongs to the list that last held the focus.
constexpr int BTN_list_key_slots = 64;
struct BTN_list_search_state {
    std::string type_ahead;        // prefix typed so far; emptied after a pause of more than 1 s
    float last_type_ahead = -1;    // xtim.real_time of the last typed character
    std::int64_t current_list_id = 0;   // the list the prefix belongs to
    int char_slot[BTN_list_key_slots] = {};
    int vkey_slot[BTN_list_key_slots] = {};
    int flag_slot[BTN_list_key_slots] = {};
    std::int64_t id_slot[BTN_list_key_slots] = {};
    int ctr_slot = 0;              // entries in use; back to 0 once none carries an id
};

// A list's id, its focus id and queue key: x * 8192 + y, each rounded half
// away from zero.
std::int64_t BTN_list_id(float x, float y);

// ---------------------------------------------------------------------------
// [SECTION] scrolling region
// Frames (left, bottom, right, top) with scroll bars, clips to it, stripes
// every other row and hands the caller one row at a time:
//   BTN_scrolling_list l(0, 20, 100, 100, 300, 400);
//   l.start(count);
//   while (l.next()) draw_row(l.row_index, l.x_origin, l.row_top);
// A negative edge counts from the window's right or top edge. Drawing is
// clipped from start until next returns 0 or the object dies.
class BTN_scrolling_list {
public:
    // content_width 0: no horizontal scrolling.
    BTN_scrolling_list(int content_width, int row_height, int left, int bottom, int right, int top);
    ~BTN_scrolling_list();
    BTN_scrolling_list(const BTN_scrolling_list&) = delete;
    BTN_scrolling_list& operator=(const BTN_scrolling_list&) = delete;

    int start(int row_count);   // the x origin
    int next();                 // 1 while there is a row to draw

    int x_origin = 0;    // left edge of the row content, after horizontal scrolling
    int row_top = 0;     // top edge of the current row
    int row_index = -1;  // current row; -1 before the first
    std::unique_ptr<OGL_nest_scissors> scissors;   // held from start to the last next
    int content_width;
    int row_height;
    int left_given, bottom_given, right_given, top_given;
    int h_offset = 0;    // kept across frames
    int v_offset = 0;
    int row_count = 0;
    int left = 0, bottom = 0, right = 0, top = 0;   // resolved for this frame
};

// ---------------------------------------------------------------------------
// [SECTION] drop-down lists
// Items are the text between separators; a '|' in them is a programming
// error (assertion). The open list is the menu bar's popup; a pick reaches
// *selection on the next frame the drop-down is drawn. 1 on that frame.
int BTN_textlist(float x, float y, int* selection, const std::string& items, const std::string& label, char separator);

// One entry of a value table; the table ends at the first empty text, and
// an entry "-" is a separator.
struct textlist_item_t {
    int value;
    std::string text;
};
// The entry whose value is *value (entry 0 when none has it) shows; *value
// becomes the shown entry's value on every call.
int BTN_textlist_any(float x, float y, int* value, const textlist_item_t* items, const std::string& label);

// What the lists keep from frame to frame.
struct BTN_lists_state {
    BTN_list_search_state BTN_list_search;
    int BTN_textlist_scroll = 0;   // the open popup's, shared by every drop-down; 0 when a popup opens

    void reset() { *this = BTN_lists_state{}; }   // as at start-up
};
extern BTN_lists_state btn_lists;
