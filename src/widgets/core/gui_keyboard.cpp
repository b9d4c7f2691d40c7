#include "gui_keyboard.h"

#include "BTN_focus.h"

#include <cstdint>
#include <vector>

gui_keyboard::gui_keyboard(int key_mask)
    : m_key_mask(key_mask), m_focus_id(static_cast<int64_t>(reinterpret_cast<intptr_t>(this)))
{
}

gui_keyboard::~gui_keyboard()
{
    BTN_unfocus_me(m_focus_id);
    // This frame's ring may still point at the queue: a Tab before the next
    // frame must not hand the focus, and the keys after it, to freed memory.
    std::erase_if(btn_focus.focus_ring, [this](const focus_info_t& f) { return f.id == m_focus_id; });
}

void gui_keyboard::take_focus()
{
    m_take_focus = true;
}

void gui_keyboard::drop_focus()
{
    BTN_unfocus_me(m_focus_id);
    const bool had = m_has_focus;
    m_has_focus = false;
    if (had) focus_end();
}

void gui_keyboard::key_per_draw()
{
    const bool focused = BTN_register_focus(m_focus_id, m_chars, m_key_codes, m_flags, m_key_ids, &m_key_count,
                                            key_capacity, m_key_mask, m_take_focus) != 0;
    m_take_focus = false;
    // Keys queued while the widget held the focus are its own, also when the
    // ring moved the focus on after them in the same frame (typing, then Tab):
    // they come before the focus ends, or a field would commit without them.
    const bool lost = m_has_focus && !focused;
    if (focused && !m_has_focus) {
        m_has_focus = true;
        focus_start();
    }
    for (int i = 0; i < m_key_count; ++i) {
        handle_key(m_chars[i], m_key_codes[i], m_flags[i]);
        m_chars[i] = m_key_codes[i] = m_flags[i] = 0;
        m_key_ids[i] = 0;
    }
    m_key_count = 0;
    if (lost && m_has_focus) {   // a key may have dropped the focus itself
        m_has_focus = false;
        focus_end();
    }
}
