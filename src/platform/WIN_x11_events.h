// WIN_x11_events: X events to the window's delegate. Pointer, wheel, size
// and visibility events become delegate calls in window pixels; key events
// become a character, a virtual key code and a flags word (keys.h); the
// desktop's close request ends the main loop. Also the live state of the
// Shift, Control and Alt keys, the double-click time and the (empty)
// clipboard.
// Main thread only (the event pump).
// [SECTION] events
// [SECTION] key translation
// [SECTION] platform queries
#pragma once

#include "WIN_ogl_window.h"

#include <string>

// ---------------------------------------------------------------------------
// [SECTION] events
// LIN_handleevt(XEvent*) is declared with the window layer.
void process_key_for_delegate(XKeyEvent* event, WIN_ogl_window_delegate* delegate);

// ---------------------------------------------------------------------------
// [SECTION] key translation
// X key symbol -> virtual key code, ended by (0, 0).
extern const int kKeyTranslations[][2];

// The code of a key event: the symbol table, then the candidate characters
// (a C string, may be null), then a code of its own for a key no table
// knows (remembered per symbol; 0 once the spare codes are used up). The
// character of arrows, keypad digits and the keypad decimal is replaced; a
// release reports the character of the press of the same code.
void WIN_translate_keys(int key_symbol, int character, const char* candidates, int is_down,
                        int is_up, const int (*table)[2], int* code_out, int* character_out);

// The Unicode code point of a key symbol; 0 when it has none.
int LIN_keysym_to_unicode(unsigned long key_symbol);

// Tests: forgets the codes handed to unknown keys and the last press.
void WIN_reset_key_translation();
// Tests: all of the event translation's state as at start, modifiers included.
void WIN_x11_events_reset();

// ---------------------------------------------------------------------------
// [SECTION] platform queries
int WIN_has_shiftkey();
int WIN_has_controlkey();
int WIN_has_optionkey();
int WIN_has_capslock();   // 0: not tracked on this platform
float WIN_get_double_click_time();   // 0.25 s
// Tests: sets the three modifier flags (Shift, Control, Alt).
void WIN_set_modifier_state(int shift, int control, int option);

// There is no clipboard here: nothing is put, and the callback is never called,
// unless a test has given a store: then put replaces its text and get hands
// it over.
void WIN_clipboard_put_text(const std::string& text);
void WIN_clipboard_get_text(void (*callback)(void* user, const std::string& text), void* user);
// Tests: the store the pair uses; null (and WIN_x11_events_reset) goes back
// to no clipboard.
void WIN_set_test_clipboard(std::string* store);
