// gui_keyboard: typing for retained-mode widgets, through the immediate-mode
// toolkit's focus ring. A widget that takes keys derives from gui_keyboard as
// a second base and calls key_per_draw from its draw every frame it is shown:
// that enters it in the frame's ring, tells it when it gains or loses the
// focus, and hands it, one handle_key call each, the keys the ring queued for
// it since its previous draw. A widget not drawn is not in the ring and gets
// no keys. focus_start and focus_end alternate.
// Main thread only, inside the frame's drawing.
#pragma once

#include <cstdint>

class gui_keyboard {
public:
    static constexpr int key_capacity = 10;   // keys held between two draws

    // key_mask: the focus_key_ classes the ring hands to the widget rather
    // than handling itself (Tab, for one, moves the focus unless asked for).
    explicit gui_keyboard(int key_mask);
    gui_keyboard(const gui_keyboard&) = delete;   // the ring knows it by address
    gui_keyboard& operator=(const gui_keyboard&) = delete;
    virtual ~gui_keyboard();   // the ring forgets it

    virtual void focus_start() {}
    virtual void focus_end() {}
    virtual void handle_key(int character, int key_code, int flags) = 0;

    void take_focus();   // takes effect at the next key_per_draw
    void drop_focus();
    void key_per_draw();
    bool has_key_focus() const { return m_has_focus; }   // as the last key_per_draw or drop_focus left it

private:
    // The queue the ring fills between two draws.
    int m_chars[key_capacity] = {};
    int m_key_codes[key_capacity] = {};
    int m_flags[key_capacity] = {};
    int64_t m_key_ids[key_capacity] = {};   // who held the focus as each key came
    int m_key_count = 0;
    int m_key_mask;
    int64_t m_focus_id;       // the object's address
    bool m_has_focus = false;   // as of the last key_per_draw or drop_focus
    bool m_take_focus = false;  // set by take_focus, spent by key_per_draw
};
