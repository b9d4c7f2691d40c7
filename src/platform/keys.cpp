/*
 * Turns key events into command presses, holds and releases, and converts keys and modifiers to
 * and from text. An event enters at handle_key, which offers it to the focus first, then records
 * it in the per-frame flags of mnw, then passes it to execute_key_cmnd, which walks the bindings.
 * That walk sets and clears each binding's held mark, and run_repeat_keys reads the mark to send
 * holds. The text conversions are static and work from two constant tables, each closed by an end
 * row that stops the searches.
 */
#include "keys.h"

#include "UTL_app_info.h"
#include "WIN_x11_events.h"
#include "WIN_app_hooks.h"
#include "mnw.h"
#include "wins.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

keys_class keys;

// The name is only turned into text, so TOLK_VK_B needs no enumerator in keys.h. The number is
// what counts, and where an enumerator does exist the two must be kept equal by hand.
#define KEY_ROW(code, name, display) {code, #name, display}

const key_name_row kKeyNameTable[] = {
    KEY_ROW(8, TOLK_VK_BACK, "Backspace"), KEY_ROW(9, TOLK_VK_TAB, "Tab"),
    KEY_ROW(12, TOLK_VK_CLEAR, "Clear"), KEY_ROW(13, TOLK_VK_RETURN, "Return"),
    KEY_ROW(27, TOLK_VK_ESCAPE, "Escape"), KEY_ROW(32, TOLK_VK_SPACE, "Space"),
    KEY_ROW(33, TOLK_VK_PRIOR, "PageUp"), KEY_ROW(34, TOLK_VK_NEXT, "PageDown"),
    KEY_ROW(35, TOLK_VK_END, "End"), KEY_ROW(36, TOLK_VK_HOME, "Home"),
    KEY_ROW(37, TOLK_VK_LEFT, "Left"), KEY_ROW(38, TOLK_VK_UP, "Up"),
    KEY_ROW(39, TOLK_VK_RIGHT, "Right"), KEY_ROW(40, TOLK_VK_DOWN, "Down"),
    KEY_ROW(41, TOLK_VK_SELECT, "Select"), KEY_ROW(42, TOLK_VK_PRINT, "Print"),
    KEY_ROW(43, TOLK_VK_EXECUTE, "Execute"), KEY_ROW(44, TOLK_VK_SNAPSHOT, "Snapshot"),
    KEY_ROW(45, TOLK_VK_INSERT, "Insert"), KEY_ROW(46, TOLK_VK_DELETE, "Delete"),
    KEY_ROW(47, TOLK_VK_HELP, "Help"),
    KEY_ROW(48, TOLK_VK_0, "0"), KEY_ROW(49, TOLK_VK_1, "1"), KEY_ROW(50, TOLK_VK_2, "2"),
    KEY_ROW(51, TOLK_VK_3, "3"), KEY_ROW(52, TOLK_VK_4, "4"), KEY_ROW(53, TOLK_VK_5, "5"),
    KEY_ROW(54, TOLK_VK_6, "6"), KEY_ROW(55, TOLK_VK_7, "7"), KEY_ROW(56, TOLK_VK_8, "8"),
    KEY_ROW(57, TOLK_VK_9, "9"),
    KEY_ROW(65, TOLK_VK_A, "A"), KEY_ROW(66, TOLK_VK_B, "B"), KEY_ROW(67, TOLK_VK_C, "C"),
    KEY_ROW(68, TOLK_VK_D, "D"), KEY_ROW(69, TOLK_VK_E, "E"), KEY_ROW(70, TOLK_VK_F, "F"),
    KEY_ROW(71, TOLK_VK_G, "G"), KEY_ROW(72, TOLK_VK_H, "H"), KEY_ROW(73, TOLK_VK_I, "I"),
    KEY_ROW(74, TOLK_VK_J, "J"), KEY_ROW(75, TOLK_VK_K, "K"), KEY_ROW(76, TOLK_VK_L, "L"),
    KEY_ROW(77, TOLK_VK_M, "M"), KEY_ROW(78, TOLK_VK_N, "N"), KEY_ROW(79, TOLK_VK_O, "O"),
    KEY_ROW(80, TOLK_VK_P, "P"), KEY_ROW(81, TOLK_VK_Q, "Q"), KEY_ROW(82, TOLK_VK_R, "R"),
    KEY_ROW(83, TOLK_VK_S, "S"), KEY_ROW(84, TOLK_VK_T, "T"), KEY_ROW(85, TOLK_VK_U, "U"),
    KEY_ROW(86, TOLK_VK_V, "V"), KEY_ROW(87, TOLK_VK_W, "W"), KEY_ROW(88, TOLK_VK_X, "X"),
    KEY_ROW(89, TOLK_VK_Y, "Y"), KEY_ROW(90, TOLK_VK_Z, "Z"),
    KEY_ROW(96, TOLK_VK_NUMPAD0, "Numpad-0"), KEY_ROW(97, TOLK_VK_NUMPAD1, "Numpad-1"),
    KEY_ROW(98, TOLK_VK_NUMPAD2, "Numpad-2"), KEY_ROW(99, TOLK_VK_NUMPAD3, "Numpad-3"),
    KEY_ROW(100, TOLK_VK_NUMPAD4, "Numpad-4"), KEY_ROW(101, TOLK_VK_NUMPAD5, "Numpad-5"),
    KEY_ROW(102, TOLK_VK_NUMPAD6, "Numpad-6"), KEY_ROW(103, TOLK_VK_NUMPAD7, "Numpad-7"),
    KEY_ROW(104, TOLK_VK_NUMPAD8, "Numpad-8"), KEY_ROW(105, TOLK_VK_NUMPAD9, "Numpad-9"),
    KEY_ROW(106, TOLK_VK_MULTIPLY, "Numpad-*"), KEY_ROW(107, TOLK_VK_ADD, "Numpad-+"),
    KEY_ROW(109, TOLK_VK_SUBTRACT, "Numpad--"), KEY_ROW(110, TOLK_VK_DECIMAL, "Numpad-."),
    KEY_ROW(111, TOLK_VK_DIVIDE, "Numpad-/"),
    KEY_ROW(112, TOLK_VK_F1, "F1"), KEY_ROW(113, TOLK_VK_F2, "F2"), KEY_ROW(114, TOLK_VK_F3, "F3"),
    KEY_ROW(115, TOLK_VK_F4, "F4"), KEY_ROW(116, TOLK_VK_F5, "F5"), KEY_ROW(117, TOLK_VK_F6, "F6"),
    KEY_ROW(118, TOLK_VK_F7, "F7"), KEY_ROW(119, TOLK_VK_F8, "F8"), KEY_ROW(120, TOLK_VK_F9, "F9"),
    KEY_ROW(121, TOLK_VK_F10, "F10"), KEY_ROW(122, TOLK_VK_F11, "F11"),
    KEY_ROW(123, TOLK_VK_F12, "F12"), KEY_ROW(124, TOLK_VK_F13, "F13"),
    KEY_ROW(125, TOLK_VK_F14, "F14"), KEY_ROW(126, TOLK_VK_F15, "F15"),
    KEY_ROW(127, TOLK_VK_F16, "F16"), KEY_ROW(128, TOLK_VK_F17, "F17"),
    KEY_ROW(129, TOLK_VK_F18, "F18"), KEY_ROW(130, TOLK_VK_F19, "F19"),
    KEY_ROW(131, TOLK_VK_F20, "F20"), KEY_ROW(132, TOLK_VK_F21, "F21"),
    KEY_ROW(133, TOLK_VK_F22, "F22"), KEY_ROW(134, TOLK_VK_F23, "F23"),
    KEY_ROW(135, TOLK_VK_F24, "F24"),
    KEY_ROW(176, TOLK_VK_EQUAL, "="), KEY_ROW(177, TOLK_VK_MINUS, "-"),
    KEY_ROW(178, TOLK_VK_RBRACE, "]"), KEY_ROW(179, TOLK_VK_LBRACE, "["),
    KEY_ROW(180, TOLK_VK_QUOTE, "'"), KEY_ROW(181, TOLK_VK_SEMICOLON, ";"),
    KEY_ROW(182, TOLK_VK_BACKSLASH, "\\"), KEY_ROW(183, TOLK_VK_COMMA, ","),
    KEY_ROW(184, TOLK_VK_SLASH, "/"), KEY_ROW(185, TOLK_VK_PERIOD, "."),
    KEY_ROW(186, TOLK_VK_BACKQUOTE, "`"),
    KEY_ROW(187, TOLK_VK_ENTER, "Enter"), KEY_ROW(188, TOLK_VK_NUMPAD_ENT, "Numpad-Enter"),
    KEY_ROW(189, TOLK_VK_NUMPAD_EQ, "Numpad-="),
    {0, nullptr, nullptr},
};
// Counts the end row too, so 110 named keys. Adding or dropping a row without changing this number
// stops the build.
static_assert(sizeof kKeyNameTable / sizeof kKeyNameTable[0] == 111);

#undef KEY_ROW

namespace {

// The US layout: character -> key and the Shift it needs; ends with {0, 0, 0}.
struct char_row {
    // All three fit in a byte; the highest key code used here is 189. In flags, 1 is
    // tolk_ShiftFlag.
    unsigned char character, key, flags;
};
// Two characters of one key share its code and differ in the flag: '1' gives 49 with 0, '!' gives
// 49 with 1. Characters 28 to 31 stand for the arrows left, right, up and down, which is why their
// key codes run 37, 39, 38, 40.
constexpr char_row kCharTranslations[] = {
    {13, 13, 0}, {27, 27, 0}, {9, 9, 0}, {8, 8, 0},
    {28, 37, 0}, {29, 39, 0}, {30, 38, 0}, {31, 40, 0},
    {' ', 32, 0},
    {'0', 48, 0}, {'1', 49, 0}, {'2', 50, 0}, {'3', 51, 0}, {'4', 52, 0},
    {'5', 53, 0}, {'6', 54, 0}, {'7', 55, 0}, {'8', 56, 0}, {'9', 57, 0},
    {')', 48, 1}, {'!', 49, 1}, {'@', 50, 1}, {'#', 51, 1}, {'$', 52, 1},
    {'%', 53, 1}, {'^', 54, 1}, {'&', 55, 1}, {'*', 56, 1}, {'(', 57, 1},
    {'a', 65, 0}, {'b', 66, 0}, {'c', 67, 0}, {'d', 68, 0}, {'e', 69, 0}, {'f', 70, 0},
    {'g', 71, 0}, {'h', 72, 0}, {'i', 73, 0}, {'j', 74, 0}, {'k', 75, 0}, {'l', 76, 0},
    {'m', 77, 0}, {'n', 78, 0}, {'o', 79, 0}, {'p', 80, 0}, {'q', 81, 0}, {'r', 82, 0},
    {'s', 83, 0}, {'t', 84, 0}, {'u', 85, 0}, {'v', 86, 0}, {'w', 87, 0}, {'x', 88, 0},
    {'y', 89, 0}, {'z', 90, 0},
    {'A', 65, 1}, {'B', 66, 1}, {'C', 67, 1}, {'D', 68, 1}, {'E', 69, 1}, {'F', 70, 1},
    {'G', 71, 1}, {'H', 72, 1}, {'I', 73, 1}, {'J', 74, 1}, {'K', 75, 1}, {'L', 76, 1},
    {'M', 77, 1}, {'N', 78, 1}, {'O', 79, 1}, {'P', 80, 1}, {'Q', 81, 1}, {'R', 82, 1},
    {'S', 83, 1}, {'T', 84, 1}, {'U', 85, 1}, {'V', 86, 1}, {'W', 87, 1}, {'X', 88, 1},
    {'Y', 89, 1}, {'Z', 90, 1},
    {'=', 176, 0}, {'+', 176, 1}, {'-', 177, 0}, {'_', 177, 1},
    {']', 178, 0}, {'}', 178, 1}, {'[', 179, 0}, {'{', 179, 1},
    {'\'', 180, 0}, {'"', 180, 1}, {';', 181, 0}, {':', 181, 1},
    {'\\', 182, 0}, {'|', 182, 1}, {',', 183, 0}, {'<', 183, 1},
    {'/', 184, 0}, {'?', 184, 1}, {'.', 185, 0}, {'>', 185, 1},
    {'`', 186, 0}, {'~', 186, 1},
    {0, 0, 0},
};

// Used both for writing and for searching modifier text, so flag_to_str and str_to_flag stay in
// step if the word changes.
const char* const OPT_STR = "ALT";

// The loop tests code_name before it compares codes, so the end row is never returned: code 0
// gives null, like any code without a name.
const key_name_row* row_of(int key)
{
    for (const key_name_row* r = kKeyNameTable; r->code_name; ++r)
        if (r->code == key) return r;
    return nullptr;
}

// Strips the down and up bits so that an event's flags can be compared with a binding's modifiers:
// 9, Shift going down, becomes 1.
int modifiers_of(int flags)
{
    if (flags & tolk_DownFlag) flags -= tolk_DownFlag;
    if (flags & tolk_UpFlag) flags -= tolk_UpFlag;
    return flags;
}

bool same_ignoring_case(const char* a, const std::string& b)
{
    if (std::strlen(a) != b.size()) return false;
    // The lengths are equal here, so one index serves both strings. The casts matter because
    // tolower is undefined for negative char values.
    for (size_t i = 0; i < b.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The order is fixed as shift, option, control whatever the caller passes: modifiers 5 gives the
// first and third word with a plus between them. No bits give an empty string, which each caller
// replaces with its own word for none.
std::string join(int modifiers, const char* shift, const char* option, const char* control)
{
    std::string out;
    for (auto [bit, word] : {std::pair{1, shift}, std::pair{2, option}, std::pair{4, control}}) {
        if (!(modifiers & bit)) continue;
        if (!out.empty()) out += "+";
        out += word;
    }
    return out;
}

} // namespace

// Returns 1 when the focus or a window took the key. A key that went to the bindings returns 0,
// even if a command was sent.
int keys_class::handle_key(int character, int key, int flags)
{
    const WIN_app_hooks& app = WIN_get_app_hooks();
    // A key taken by the focus leaves no trace below: no per-frame flag, no typed character, no
    // command.
    if (app.dispatch_to_focus && app.dispatch_to_focus(character, key, flags)) return 1;
    // Releases skip the flags and the close keys but go on to the bindings, which need them to end
    // a hold.
    if (!(flags & tolk_UpFlag)) {
        if (key == TOLK_VK_RETURN || key == TOLK_VK_ENTER) mnw.return_pressed = 1;
        if (key == TOLK_VK_ESCAPE) mnw.escape_pressed = 1;
        if (key == TOLK_VK_BACK || key == TOLK_VK_DELETE) mnw.delete_pressed = 1;
        // With a window other than 0 current, a press of Return or Escape stops here: it closes
        // the window if can_zap allows it and is swallowed if not, so it cannot also fire a
        // command bound to that key.
        if (wins.cur_id != 0) {
            const bool closable = can_zap();
            if (closable && (mnw.return_pressed || mnw.escape_pressed)) {
                if (app.close_win) app.close_win();
                return 1;
            }
            if (!closable && (mnw.return_pressed || mnw.escape_pressed)) return 1;
        }
        // Only characters 1 to 127 are recorded; others leave the earlier value in place.
        if (character >= 1 && character <= 127) mnw.typed_char = character;
    }
    if (wins.cur_id == 1000 || key == 0) return 0;
    execute_key_cmnd(key, flags);
    return 0;
}

// Handles three kinds of event: down alone starts a hold, up alone ends it, and both bits together
// make a complete press and release. With neither bit nothing is sent.
void keys_class::execute_key_cmnd(int key, int flags)
{
    const bool down = flags & tolk_DownFlag, up = flags & tolk_UpFlag;
    const int modifiers = flags & tolk_modifier_mask;
    if (!down && !up) return;
    // by index: a command's receiver may change the bindings while we walk them
    for (size_t i = 0; i < bindings.size(); ++i) {
        if (bindings[i].key != key) continue;
        // Copied before anything is sent: once a receiver has changed the list, bindings[i] may be
        // another binding or lie past the end. For the same reason held is written before each
        // send, not after.
        const cmnd_t command = bindings[i].command;
        const bool match = bindings[i].modifiers == modifiers;
        if (down && !up) {
            if (!match) continue;
            bindings[i].held = 1;
            cmnd.send_press(command, 0);
        } else if (up && !down) {
            // A release goes by held, not by modifiers. If Shift+A was pressed and Shift is let go
            // first, the release of A arrives with modifiers 0 and must still end the hold.
            if (!bindings[i].held) continue;
            bindings[i].held = 0;
            cmnd.send_release(command, 0);
        } else if (match) {
            bindings[i].held = 0;
            cmnd.send_press(command, 0);
            cmnd.send_release(command, 0);
        } else if (bindings[i].held) {
            // Down and up in one event but with other modifiers: no press is due, only an earlier
            // hold is ended.
            bindings[i].held = 0;
            cmnd.send_release(command, 0);
        }
    }
}

void keys_class::run_repeat_keys()
{
    // Walks by index and reads the size again on each pass, because a receiver of the hold may add
    // or remove bindings, which would invalidate an iterator.
    for (size_t i = 0; i < bindings.size(); ++i)
        if (bindings[i].held) cmnd.send_hold(bindings[i].command, 0);
}

void keys_class::bind_key_to_command(int key, int flags, cmnd_t command)
{
    // Removing first keeps a command to one key. The loop below then keeps a key with its
    // modifiers to one command: binding A to a second command overwrites the first, which is left
    // without a key.
    remove_key_bound_to_command(command);
    const int modifiers = modifiers_of(flags);
    for (key_binding& b : bindings) {
        if (b.key == key && b.modifiers == modifiers) {
            b.command = command;
            return;
        }
    }
    bindings.push_back({key, modifiers, command, 0});
}

void keys_class::remove_key_bound_to_command(cmnd_t command)
{
    std::erase_if(bindings, [command](const key_binding& b) { return b.command == command; });
}

bool keys_class::has_key_bound_to_cmnd(cmnd_t command) const
{
    for (const key_binding& b : bindings)
        if (b.command == command) return true;
    return false;
}

// Down and up bits in flags are ignored, so the flags of an event can be passed as they are.
cmnd_t keys_class::key_bound_to(int key, int flags) const
{
    const int modifiers = modifiers_of(flags);
    for (const key_binding& b : bindings)
        if (b.key == key && b.modifiers == modifiers) return b.command;
    return 0;
}

std::string keys_class::get_key_for_cmnd(cmnd_t command) const
{
    for (const key_binding& b : bindings) {
        if (b.command != command) continue;
        if (b.key == 0) return {};
        std::string name;
        if (b.key == TOLK_VK_BACK) {
            name = "Backspace";
        } else if (const key_name_row* r = row_of(b.key)) {
            name = r->display_name;
        } else {
            name = "KEY" + std::to_string(b.key);
        }
        // Only the first letter is lowered, after the name is found: "Space" with modifiers 1
        // becomes "SHIFT-space", and "PageUp" alone becomes "pageUp".
        name[0] = char(std::tolower(static_cast<unsigned char>(name[0])));
        return b.modifiers ? flag_to_str(b.modifiers) + "-" + name : name;
    }
    return {};
}

void keys_class::keys_io(int direction)
{
    if (direction != 0) return;   // bindings are stored nowhere
    // Replaces whatever was bound. Row i of default_commands fills slot i, so the order of that
    // table decides which binding acts first.
    bindings.resize(cmnd_builtin_count);
    for (int i = 0; i < cmnd_builtin_count; ++i) {
        bindings[size_t(i)].key = default_commands[i].key;
        bindings[size_t(i)].modifiers = default_commands[i].modifiers;
        bindings[size_t(i)].command = cmnd.get_cmnd_by_name(default_commands[i].path);
    }
    // Rows with key 0 have no default key; they are dropped only now, since the loop above needs
    // slot and row numbers to agree.
    std::erase_if(bindings, [](const key_binding& b) { return b.key == 0; });
}

// Both results are written on every path, so neither pointer may be null. 'A' gives 65 and 1; a
// character outside the table, 0 included, gives false with both set to 0.
bool keys_class::ascii_to_vkey(int character, int* key, int* flags)
{
    for (const char_row* r = kCharTranslations; r->character; ++r) {
        if (r->character == character) {
            *key = r->key;
            *flags = r->flags;
            return true;
        }
    }
    *key = 0;
    *flags = 0;
    return false;
}

// str_to_vkey reads this text back: 200 has no name and becomes "KEY200", and "<NONE>" matches
// nothing there and so returns to 0.
std::string keys_class::vkey_to_str(int key)
{
    if (key == 0) return "<NONE>";
    const key_name_row* r = row_of(key);
    return r ? r->display_name : "KEY" + std::to_string(key);
}

// 65 gives "TOLK_VK_A", while 200, which has no row, gives "200".
std::string keys_class::vkey_to_code(int key)
{
    const key_name_row* r = row_of(key);
    return r ? r->code_name : std::to_string(key);
}

int keys_class::str_to_vkey(const std::string& text)
{
    for (const key_name_row* r = kKeyNameTable; r->code_name; ++r)
        if (same_ignoring_case(r->display_name, text)) return r->code;
    // Names are tried first, in any case, but this prefix must be in capitals with something after
    // it.
    if (text.size() > 3 && text.compare(0, 3, "KEY") == 0) {
        const char* digits = text.c_str() + 3;
        char* end = nullptr;
        // strtol reports overflow through errno and does not clear it on success, so an old error
        // would reject a good number. All the text after the prefix must be used up: "KEY200"
        // gives 200, "KEY12x" gives 0.
        errno = 0;
        const long n = std::strtol(digits, &end, 10);
        if (end != digits && *end == '\0' && errno == 0 && n >= INT_MIN && n <= INT_MAX) return int(n);
    }
    return 0;
}

std::string keys_class::flag_to_str(int modifiers)
{
    std::string out = join(modifiers, "SHIFT", OPT_STR, "CTRL");
    return out.empty() ? "<none>" : out;
}

std::string keys_class::flag_to_code(int modifiers)
{
    // The plus signs make the result a valid expression with the same value, since each flag is a
    // separate bit: 5 gives "tolk_ShiftFlag+tolk_ControlFlag", which is 1 + 4.
    std::string out = join(modifiers, "tolk_ShiftFlag", "tolk_OptionAltFlag", "tolk_ControlFlag");
    return out.empty() ? "0" : out;
}

int keys_class::str_to_flag(const std::string& text)
{
    int flags = 0;
    if (text.find("SHIFT") != std::string::npos) flags |= 1;
    if (text.find(OPT_STR) != std::string::npos) flags |= 2;
    if (text.find("CTRL") != std::string::npos) flags |= 4;
    return flags;
}

// This and the next three ask the platform layer for its current state, not the flags of the event
// being handled.
int keys_class::has_shift_key()
{
    return WIN_has_shiftkey();
}

int keys_class::has_control_key()
{
    return WIN_has_controlkey();
}

int keys_class::has_option_key()
{
    return WIN_has_optionkey();
}

int keys_class::has_capslock()
{
    return WIN_has_capslock();
}
