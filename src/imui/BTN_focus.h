// BTN_focus: the immediate-mode toolkit's keyboard focus. No control lives
// from frame to frame, so the ring of focus records is rebuilt every frame
// in drawing order; only the id of the focused control survives. Every key
// event is offered to BTN_dispatch_to_focus before the key bindings see it:
// Tab moves the focus along the ring, any other key the focused control's
// mask accepts goes into that control's own queue, which the control drains
// the next time it is drawn. Also here: the clipboard pair, one element of
// the interface sheet, and the close boxes of a panel's title strip.
// Main thread only.
// [SECTION] the ring
// [SECTION] clipboard
// [SECTION] sheet element and close boxes
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------
// [SECTION] the ring

// Key classes, the bits of a record's key mask.
enum : int {
    focus_key_tab = 0x1,
    focus_key_enter = 0x2,
    focus_key_delete = 0x4,
    focus_key_escape = 0x8,
    focus_key_navigation = 0x10,
    focus_key_letter = 0x20,
    focus_key_digit = 0x40,
    focus_key_sign = 0x80,
    focus_key_printable = 0x100,
    focus_key_clipboard = 0x200,
    focus_key_other = 0x400,
};

// One registration. The control owns the four arrays and the counter and
// keeps them alive past the frame; the ring holds only pointers.
struct focus_info_t {
    int64_t id;             // never 0
    int* char_slot;         // code points, 0 when the key carries none
    int* vkey_slot;
    int* flag_slot;
    int64_t* id_slot;       // the focus id each key was queued under
    int* ctr_slot;          // keys queued so far
    int slot_count;         // capacity of each array
    int key_mask;
};

// What the focus keeps from frame to frame.
struct BTN_focus_state {
    std::vector<focus_info_t> focus_ring;   // emptied each frame, storage kept
    int64_t focus_id = 0;                   // 0: nothing focused; lasts across frames
    int wind_focus = 0;                     // a window claimed the keyboard this frame
    int s_secondary = 0;                    // registration is suspended while set
    std::string global_c_str_ram;           // the number fields' help-text scratch

    void reset() { *this = BTN_focus_state{}; }   // as at start-up
};
extern BTN_focus_state btn_focus;

// Once a frame, before the interface is drawn, and by the window switch.
void BTN_begin_focus_ring();
// Appends a record (unless a secondary window is drawn); take non-zero gives
// the record the focus. Whether id holds the focus.
int BTN_register_focus(int64_t id, int* chars, int* vkeys, int* flags, int64_t* ids, int* count, int capacity,
                       int mask, int take);
// 1 when the key was taken (queued, dropped on a full queue, or used to move
// the focus); 0 when the caller is to handle it.
int BTN_dispatch_to_focus(int ch, int vkey, int flags);
// The class bit of a key event (exactly one of the focus_key_ bits).
int BTN_key_class(int ch, int vkey, int flags);
void BTN_focus_any();     // the first record of the ring, or none
void BTN_unfocus_any();
bool BTN_unfocus_me(int64_t id);   // true when id held the focus, now cleared
void BTN_window_has_focus();
bool BTN_no_focus_yet();   // neither a window nor a control holds the keyboard
void BTN_set_secondary_window(int flag);

// ---------------------------------------------------------------------------
// [SECTION] clipboard
// Both are empty on this platform: reading answers false and leaves text.
void BTN_text_to_clipboard(const std::string& text);
bool BTN_text_from_clipboard(std::string& text);
void c_str_into_str(void* target, const std::string& text);   // target is a std::string

// ---------------------------------------------------------------------------
// [SECTION] sheet element and close boxes
// The interface sheet's square of half size hw x hh around texel (sx, sy),
// drawn one unit per texel around (x, y).
void BTN_util_element(float x, float y, float sx, float sy, float hw, float hh, int colour);
// The current panel's two close boxes (pressed: the pressed art); 1 when the
// primary button went down on one of them this frame. A hit on the left box
// returns before the right one is drawn.
int BTN_zap_boxes(int pressed);
