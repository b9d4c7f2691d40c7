/*
 * Turns X events into calls on the delegate of the window they name, and X keysyms into the
 * program's own key codes. LIN_handleevt is the way in; it looks the window up in
 * WIN_x11.window_map and drops events for windows without a delegate. Keys first update the live
 * modifier flags, then go through process_key_for_delegate, which works out flags and a character,
 * and WIN_translate_keys, which picks the code. Codes given to unknown keys and the last key
 * pressed are kept in g_ev between events, so the translation of one key can depend on earlier
 * ones.
 */
#include "WIN_x11_events.h"

#include "WIN_app.h"
#include "WIN_app_hooks.h"
#include "WIN_say.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>

namespace {

// The event translation's state; WIN_x11_events_reset puts it back.
struct x11_events_state {
    // Live modifier state from key events or WIN_set_modifier_state. The flags sent to delegates
    // come from the event's own state mask instead.
    int linkey_shft = 0, linkey_ctrl = 0, linkey_optn = 0;
    int resize_recurse = 0;   // a size report that arrives while one is delivered is dropped
    // An index into k_free_codes, not a code: the place of the next one to hand out.
    size_t highest_known_vkey = 0;
    // Keysym to the spare code it was given, so a key keeps its code until a reset.
    std::map<int, int> raw_to_anon_vkey;
    // Code and character of the latest press, used again for its release.
    int last_vkey = 0, last_uni_code = 0;
    std::string* test_clipboard = nullptr;   // not owned
};
x11_events_state g_ev;

// character -> code; the first pair is '.' again so a lookup of '.' never
// has to search (it is found here, the others from the second pair on)
const unsigned char kAsciiMappings[][2] = {
    {'.', 185}, {' ', 32},
    {'a', 65}, {'b', 66}, {'c', 67}, {'d', 68}, {'e', 69}, {'f', 70}, {'g', 71}, {'h', 72},
    {'i', 73}, {'j', 74}, {'k', 75}, {'l', 76}, {'m', 77}, {'n', 78}, {'o', 79}, {'p', 80},
    {'q', 81}, {'r', 82}, {'s', 83}, {'t', 84}, {'u', 85}, {'v', 86}, {'w', 87}, {'x', 88},
    {'y', 89}, {'z', 90},
    {'=', 176}, {'-', 177}, {']', 178}, {'[', 179}, {'\'', 180}, {';', 181}, {'\\', 182},
    {',', 183}, {'/', 184}, {'.', 185}, {'`', 186},
    {'0', 48}, {'1', 49}, {'2', 50}, {'3', 51}, {'4', 52}, {'5', 53}, {'6', 54}, {'7', 55},
    {'8', 56}, {'9', 57},
    {0, 0},
};
static_assert(std::size(kAsciiMappings) == 50);   // 49 pairs and the end

// Spare codes for keys no table knows, in the order they are handed out.
constexpr int k_free_codes[] = {
    1, 2, 3, 4, 5, 6, 7, 10, 11, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 28, 29, 30, 31,
    58, 59, 60, 61, 62, 63, 64, 91, 92, 93, 94, 95, 108,
    136, 137, 138, 139, 140, 141, 142, 143, 144, 145, 146, 147, 148, 149, 150, 151, 152, 153,
    154, 155, 156, 157, 158, 159, 160, 161, 162, 163, 164, 165, 166, 167, 168, 169, 170, 171,
    172, 173, 174, 175,
    0,
};
// 79 codes and the closing 0, which is where handing out stops.
static_assert(std::size(k_free_codes) == 80);


// LIN_keysym_to_unicode searches this table by halves, so its rows must rise by keysym.
struct keysym_pair {
    unsigned short keysym;
    unsigned short ucs;
};
const keysym_pair keysymtab[] = {
#include "WIN_keysymtab.inc"
};

// Null both for a window not in the map and for one that has no delegate; callers test for it.
WIN_ogl_window_delegate* delegate_of(Window window)
{
    auto found = WIN_x11.window_map.find(window);
    return found == WIN_x11.window_map.end() ? nullptr : found->second->delegate;
}

// The name of the key's first symbol; null when it has none.
const char* key_name(const XKeyEvent& key)
{
    // An event that carries no display falls back to the window layer's.
    Display* display = key.display ? key.display : WIN_x11.dpy;
    if (!display) return nullptr;
    // Group 0, level 0: the unshifted symbol, so a key has the same name whatever modifiers are
    // down.
    KeySym symbol = XkbKeycodeToKeysym(display, KeyCode(key.keycode), 0, 0);
    return symbol == NoSymbol ? nullptr : XKeysymToString(symbol);
}

bool named(const char* name, const char* a, const char* b)
{
    return !std::strcmp(name, a) || !std::strcmp(name, b);
}

// A modifier key changes the live flags; true when the event was one.
bool track_modifier(const char* name, int value)
{
    if (named(name, "Shift_L", "Shift_R")) {
        g_ev.linkey_shft = value;
    } else if (named(name, "Control_L", "Control_R")) {
        g_ev.linkey_ctrl = value;
    } else if (named(name, "Alt_L", "Alt_R")) {
        g_ev.linkey_optn = value;
    } else {
        return false;
    }
    return true;
}

void handle_key_event(XKeyEvent& key, bool press)
{
    const char* name = key_name(key);
    if (!name) {
        WIN_say("LINUX: Warning: X11 gave us a key %s with no keysym string! This isn't so "
                    "good. Verify the mapping of whatever key you just hit.\n",
                    press ? "press" : "release");
        return;
    }
    // Modifiers end here: they change the flags that WIN_has_shiftkey and its fellows return, and
    // no delegate hears of them.
    if (track_modifier(name, press ? 1 : 0)) return;
    if (press && (!std::strcmp(name, "Super_L") || !std::strcmp(name, "Super_R") ||
                  !std::strcmp(name, "Menu") || !std::strcmp(name, "ISO_Level3_Shift")))
        return;
    if (WIN_ogl_window_delegate* d = delegate_of(key.window)) process_key_for_delegate(&key, d);
}

} // namespace

// ---------------------------------------------------------------------------
// [SECTION] events

void LIN_handleevt(XEvent* event)
{
    WIN_note_activity();
    switch (event->type) {
    case KeyPress:
        handle_key_event(event->xkey, true);
        break;
    case KeyRelease:
        handle_key_event(event->xkey, false);
        break;
    case ButtonPress: {
        const XButtonEvent& b = event->xbutton;
        WIN_ogl_window_delegate* d = delegate_of(b.window);
        if (!d) break;
        // X reports a wheel step as a press of button 4 (up) or 5 (down), passed on as 1 or -1.
        if (b.button == 4 && d->mouse_wheel) d->mouse_wheel(d->user, b.x, b.y, 0, 1);
        if (b.button == 5 && d->mouse_wheel) d->mouse_wheel(d->user, b.x, b.y, 0, -1);
        // Buttons 1 and 2 both arrive as 0 and button 3 as 1; the release below uses the same
        // numbers, so presses and releases pair up.
        if ((b.button == 1 || b.button == 2) && d->mouse_down) d->mouse_down(d->user, b.x, b.y, 0);
        if (b.button == 3 && d->mouse_down) d->mouse_down(d->user, b.x, b.y, 1);
        break;
    }
    case ButtonRelease: {
        const XButtonEvent& b = event->xbutton;
        WIN_ogl_window_delegate* d = delegate_of(b.window);
        // Wheel buttons send releases too; they match neither test below and are dropped.
        if (!d || !d->mouse_up) break;
        if (b.button == 1 || b.button == 2) d->mouse_up(d->user, b.x, b.y, 0);
        if (b.button == 3) d->mouse_up(d->user, b.x, b.y, 1);
        break;
    }
    case MotionNotify:
        if (WIN_ogl_window_delegate* d = delegate_of(event->xmotion.window))
            if (d->mouse_move) d->mouse_move(d->user, event->xmotion.x, event->xmotion.y);
        break;
    case VisibilityNotify:
        if (WIN_ogl_window_delegate* d = delegate_of(event->xvisibility.window))
            if (d->repaint) d->repaint(d->user);
        break;
    case ConfigureNotify:
        if (WIN_is_app_done()) break;
        if (WIN_ogl_window_delegate* d = delegate_of(event->xconfigure.window)) {
            // The counter is 1 only for the outermost report. If reshaped leads to another
            // ConfigureNotify being handled, that one sees 2 and is not delivered.
            if (++g_ev.resize_recurse == 1 && d->reshaped)
                d->reshaped(d->user, event->xconfigure.x, event->xconfigure.y,
                            event->xconfigure.width, event->xconfigure.height);
            // Stands outside the test, so the count goes back down for dropped reports as well.
            --g_ev.resize_recurse;
        }
        break;
    case ClientMessage: {
        Display* display = event->xclient.display ? event->xclient.display : WIN_x11.dpy;
        if (!display) break;
        // The window manager's close button arrives as this message. Atoms are numbers given out
        // by the server, so they are looked up by name and not fixed here.
        if (event->xclient.message_type == XInternAtom(display, "WM_PROTOCOLS", False) &&
            Atom(event->xclient.data.l[0]) == XInternAtom(display, "WM_DELETE_WINDOW", False)) {
            // A desktop_close hook replaces quitting: when one is set, whether the program ends is
            // up to it.
            if (void (*close)() = WIN_get_app_hooks().desktop_close)
                close();
            else
                WIN_quit_app();
        }
        break;
    }
    case CreateNotify:
    case DestroyNotify:
    case UnmapNotify:
    case MapNotify:
    case ReparentNotify:
    case MappingNotify:
        break;
    default:
        WIN_say("LINUX: X11 threw me something different, and I don't know how to handle it."
                " Event ---> %d\n", event->type);
        break;
    }
}

// Gathers what WIN_translate_keys needs (the unshifted symbol, a character and up to two fallback
// characters) and hands the result to key_press_down or key_press_up.
void process_key_for_delegate(XKeyEvent* event, WIN_ogl_window_delegate* delegate)
{
    Display* display = event->display ? event->display : WIN_x11.dpy;
    if (!display) return;
    const KeyCode keycode = KeyCode(event->keycode);
    const KeySym symbol = XkbKeycodeToKeysym(display, keycode, 0, 0);
    // The range from XK_Shift_L to XK_Hyper_R also holds Control, Caps Lock, Meta, Alt and Super.
    // They are filtered here too because this function can be called without going through
    // handle_key_event.
    if (symbol == XK_Scroll_Lock || symbol == XK_Num_Lock ||
        (symbol >= XK_Shift_L && symbol <= XK_Hyper_R))
        return;

    // Bits: 1 shift, 2 alt (Mod1), 4 control, 8 press, 16 release. A shifted press is 9 and its
    // release, with shift still held, 17.
    int flags = 0;
    if (event->state & ShiftMask) flags |= 1;
    if (event->state & ControlMask) flags |= 4;
    if (event->state & Mod1Mask) flags |= 2;

    int character = 0;
    if (event->type == KeyPress) {
        flags |= 8;
        // The input context is asked on presses only, as Xlib leaves the lookup undefined for
        // releases.
        if (WIN_x11.xic) {
            wchar_t text[10];
            KeySym looked_up = NoSymbol;
            Status status = 0;
            // The result is a count of wide characters without a closing null, so n is tested
            // before text[0] is read. With any status not handled below, character stays 0 and the
            // fallback takes over.
            int n = XwcLookupString(WIN_x11.xic, event, text, 10, &looked_up, &status);
            if ((status == XLookupChars || status == XLookupBoth) && n > 0)
                character = int(text[0]);
            else if (status == XLookupKeySym)
                character = LIN_keysym_to_unicode(looked_up);
        }
    } else {
        flags |= 16;
    }
    // The low seven bits give a usable character for plain keys and for some function keys:
    // XK_Return is 0xff0d and gives 13. For others, such as arrows, the value means nothing until
    // WIN_translate_keys replaces it.
    if (character == 0)
        character = int(XkbKeycodeToKeysym(display, keycode, 0, (event->state & ShiftMask) ? 1 : 0) & 0x7f);

    // Zeroed and one longer than the two entries it can receive, so it always ends in a null
    // character.
    char candidates[3] = {};
    int count = 0;
    // Takes the unshifted and the shifted symbol. The key for a gives 'a' then 'A'; a level with
    // no symbol gives 0 and is skipped, and so is a repeat of the first.
    for (int index = 0; index < 2; ++index) {
        const int c = int(XkbKeycodeToKeysym(display, keycode, 0, index) & 0x7f);
        if (c < 1 || c > 127) continue;
        if (count == 1 && candidates[0] == char(c)) continue;
        candidates[count++] = char(c);
    }

    int vkey = 0;
    // The character goes in as a start value and comes back through the same variable, possibly
    // changed.
    WIN_translate_keys(int(symbol), character, candidates, flags & 8, flags & 16, kKeyTranslations,
                       &vkey, &character);
    if (event->type == KeyPress) {
        if (delegate->key_press_down) delegate->key_press_down(delegate->user, character, vkey, flags);
    } else if (delegate->key_press_up) {
        delegate->key_press_up(delegate->user, character, vkey, flags);
    }
}

// ---------------------------------------------------------------------------
// [SECTION] key translation

const int kKeyTranslations[][2] = {
    {XK_0, 48}, {XK_1, 49}, {XK_2, 50}, {XK_3, 51}, {XK_4, 52},
    {XK_5, 53}, {XK_6, 54}, {XK_7, 55}, {XK_8, 56}, {XK_9, 57},
    {XK_BackSpace, 8}, {XK_Tab, 9}, {XK_Clear, 12}, {XK_Return, 13}, {XK_Escape, 27},
    {XK_space, 32},
    {XK_Prior, 33}, {XK_Next, 34}, {XK_End, 35}, {XK_Home, 36},
    {XK_Left, 37}, {XK_Up, 38}, {XK_Right, 39}, {XK_Down, 40},
    {XK_Select, 41}, {XK_Print, 42}, {XK_Execute, 43}, {XK_Insert, 45}, {XK_Delete, 46},
    {XK_Help, 47},
    {XK_0, 48}, {XK_1, 49}, {XK_2, 50}, {XK_3, 51}, {XK_4, 52},
    {XK_5, 53}, {XK_6, 54}, {XK_7, 55}, {XK_8, 56}, {XK_9, 57},
    {XK_KP_0, 96}, {XK_KP_1, 97}, {XK_KP_2, 98}, {XK_KP_3, 99}, {XK_KP_4, 100},
    {XK_KP_5, 101}, {XK_KP_6, 102}, {XK_KP_7, 103}, {XK_KP_8, 104}, {XK_KP_9, 105},
    {XK_KP_Home, 103}, {XK_KP_Left, 100}, {XK_KP_Up, 104}, {XK_KP_Right, 102}, {XK_KP_Down, 98},
    {XK_KP_Prior, 105}, {XK_KP_Next, 99}, {XK_KP_End, 97}, {XK_KP_Begin, 101},
    {XK_KP_Insert, 96}, {XK_KP_Delete, 110},
    {XK_KP_Multiply, 106}, {XK_KP_Add, 107}, {XK_KP_Separator, 108}, {XK_KP_Subtract, 109},
    {XK_KP_Decimal, 110}, {XK_KP_Divide, 111},
    {XK_F1, 112}, {XK_F2, 113}, {XK_F3, 114}, {XK_F4, 115}, {XK_F5, 116}, {XK_F6, 117},
    {XK_F7, 118}, {XK_F8, 119}, {XK_F9, 120}, {XK_F10, 121}, {XK_F11, 122}, {XK_F12, 123},
    {XK_F13, 124}, {XK_F14, 125}, {XK_F15, 126}, {XK_F16, 127}, {XK_F17, 128}, {XK_F18, 129},
    {XK_F19, 130}, {XK_F20, 131}, {XK_F21, 132}, {XK_F22, 133}, {XK_F23, 134}, {XK_F24, 135},
    {XK_equal, 176}, {XK_minus, 177}, {XK_braceright, 178}, {XK_braceleft, 179},
    {XK_apostrophe, 180}, {XK_semicolon, 181}, {XK_backslash, 182}, {XK_comma, 183},
    {XK_slash, 184}, {XK_period, 185}, {XK_grave, 186},
    {XK_KP_Enter, 188}, {XK_KP_Equal, 189},
    {0, 0},
};

// Looks for a code in three places: the table by keysym, then the candidates by character, then a
// spare code. The code may then override the character, and a release takes over the character of
// its press.
void WIN_translate_keys(int key_symbol, int character, const char* candidates, int is_down,
                        int is_up, const int (*table)[2], int* code_out, int* character_out)
{
    *character_out = character;
    int code = 0;
    // The first match wins, and a row whose code is 0 ends the table, so a table passed in needs
    // such a row.
    for (const int (*row)[2] = table; (*row)[1] != 0; ++row) {
        if ((*row)[0] == key_symbol) {
            code = (*row)[1];
            break;
        }
    }
    // Letters are not in kKeyTranslations, so they are found here: XK_a misses the table, the
    // candidate 'a' gives 65. A null list skips this step.
    if (code == 0 && candidates) {
        for (const char* c = candidates; *c && code == 0; ++c) {
            if (*c == '.') {
                code = kAsciiMappings[0][1];
                break;
            }
            for (const auto* m = kAsciiMappings + 1; m[0][0] != 0; ++m) {
                if (m[0][0] == static_cast<unsigned char>(*c)) {
                    code = m[0][1];
                    break;
                }
            }
        }
    }
    if (code == 0) {
        // No table knew the key. XK_Pause, as the first such key after a reset, gets code 1, and
        // the next new one gets 2.
        auto known = g_ev.raw_to_anon_vkey.find(key_symbol);
        if (known != g_ev.raw_to_anon_vkey.end()) {
            code = known->second;
        } else if (k_free_codes[g_ev.highest_known_vkey] > 0) {
            code = k_free_codes[g_ev.highest_known_vkey++];
            g_ev.raw_to_anon_vkey[key_symbol] = code;
        }
    }
    if (code != 0) {
        // These keys get a fixed character whatever the lookup produced: arrows become 28 to 31,
        // and keypad codes become digits. XK_KP_Home and XK_KP_7 both map to 103, so both give
        // '7'.
        switch (code) {
        case 8: case 9: case 13: case 27: *character_out = code; break;
        case 37: *character_out = 28; break;
        case 38: *character_out = 30; break;
        case 39: *character_out = 29; break;
        case 40: *character_out = 31; break;
        case 110: *character_out = '.'; break;
        default:
            if (code >= 96 && code <= 105) *character_out = '0' + (code - 96);
            break;
        }
    }
    *code_out = code;
    // Stored after the overrides, so the release repeats exactly what the press delivered.
    if (is_down) {
        g_ev.last_vkey = code;
        g_ev.last_uni_code = *character_out;
    }
    // If shift is let go before the letter, the release alone would yield 'a' after a press of
    // 'A'; this gives 'A' again. Only the latest press is remembered, so with two keys held the
    // earlier one's release keeps its own character.
    if (is_up && code == g_ev.last_vkey) *character_out = g_ev.last_uni_code;
}

int LIN_keysym_to_unicode(unsigned long key_symbol)
{
    // In these Latin-1 ranges the keysym equals the character's code.
    if ((key_symbol >= 0x20 && key_symbol <= 0x7e) || (key_symbol >= 0xa0 && key_symbol <= 0xff))
        return int(key_symbol);
    // X marks a direct Unicode keysym with 0x01 in the top byte: 0x010020ac gives 0x20ac.
    if ((key_symbol & 0xff000000ul) == 0x01000000ul) return int(key_symbol & 0x00fffffful);
    const keysym_pair* end = keysymtab + std::size(keysymtab);
    const keysym_pair* found = std::lower_bound(
        keysymtab, end, key_symbol,
        [](const keysym_pair& p, unsigned long symbol) { return p.keysym < symbol; });
    // lower_bound stops at the first row not below the keysym, so equality must still be checked.
    // No match gives 0, which process_key_for_delegate takes as no character.
    return found != end && found->keysym == key_symbol ? found->ucs : 0;
}

void WIN_reset_key_translation()
{
    // The index and the map go back together; clearing one alone would use up spare codes or hand
    // the same one to two keys.
    g_ev.highest_known_vkey = 0;
    g_ev.raw_to_anon_vkey.clear();
    g_ev.last_vkey = g_ev.last_uni_code = 0;
}

void WIN_x11_events_reset()
{
    // Replaces everything, including modifier flags and the clipboard pointer, which
    // WIN_reset_key_translation leaves alone. The string it pointed to is not freed.
    g_ev = x11_events_state{};
}

// ---------------------------------------------------------------------------
// [SECTION] platform queries

int WIN_has_shiftkey()
{
    return g_ev.linkey_shft;
}

int WIN_has_controlkey()
{
    return g_ev.linkey_ctrl;
}

int WIN_has_optionkey()
{
    return g_ev.linkey_optn;
}

int WIN_has_capslock()
{
    return 0;
}

float WIN_get_double_click_time()
{
    return 0.25f;
}

// Holds until the next modifier key event overwrites the flag concerned.
void WIN_set_modifier_state(int shift, int control, int option)
{
    g_ev.linkey_shft = shift;
    g_ev.linkey_ctrl = control;
    g_ev.linkey_optn = option;
}

void WIN_clipboard_put_text(const std::string& text)
{
    if (g_ev.test_clipboard) *g_ev.test_clipboard = text;
}

// The callback runs before this returns and receives the store itself by reference. With no store
// set it is not called at all.
void WIN_clipboard_get_text(void (*callback)(void*, const std::string&), void* user)
{
    if (g_ev.test_clipboard && callback) callback(user, *g_ev.test_clipboard);
}

// The string stays the caller's and must outlive its use here; null takes it away again.
void WIN_set_test_clipboard(std::string* store)
{
    g_ev.test_clipboard = store;
}
