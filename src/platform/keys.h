// keys: the virtual key codes and flags every part that handles keys shares,
// and the key bindings. A key event is a character, a virtual key code (one
// byte, 0 = no key) and a flags word; a binding ties a key with its modifiers
// to a command of the registry and turns the key's presses into presses,
// holds and releases of that command.
// Main thread only; nothing is locked.
// [SECTION] codes and flags
// [SECTION] the bindings
#pragma once

#include "cmnd.h"

#include <string>
#include <vector>

// ---------------------------------------------------------------------------
// [SECTION] codes and flags
enum {
    tolk_ShiftFlag = 1,
    tolk_OptionAltFlag = 2,
    tolk_ControlFlag = 4,
    tolk_DownFlag = 8,   // the event is a key going down
    tolk_UpFlag = 16,    // the event is a key going up
};
constexpr int tolk_modifier_mask = tolk_ShiftFlag | tolk_OptionAltFlag | tolk_ControlFlag;

// The named codes; every other byte value is a valid code without a name.
enum {
    TOLK_VK_BACK = 8, TOLK_VK_TAB = 9, TOLK_VK_CLEAR = 12, TOLK_VK_RETURN = 13,
    TOLK_VK_ESCAPE = 27, TOLK_VK_SPACE = 32,
    TOLK_VK_PRIOR = 33, TOLK_VK_NEXT, TOLK_VK_END, TOLK_VK_HOME,
    TOLK_VK_LEFT, TOLK_VK_UP, TOLK_VK_RIGHT, TOLK_VK_DOWN,
    TOLK_VK_SELECT = 41, TOLK_VK_PRINT, TOLK_VK_EXECUTE, TOLK_VK_SNAPSHOT,
    TOLK_VK_INSERT, TOLK_VK_DELETE, TOLK_VK_HELP,
    TOLK_VK_0 = 48, TOLK_VK_9 = 57,
    TOLK_VK_A = 65, TOLK_VK_Z = 90,
    TOLK_VK_NUMPAD0 = 96, TOLK_VK_NUMPAD9 = 105,
    TOLK_VK_MULTIPLY = 106, TOLK_VK_ADD = 107,
    TOLK_VK_SUBTRACT = 109, TOLK_VK_DECIMAL = 110, TOLK_VK_DIVIDE = 111,
    TOLK_VK_F1 = 112, TOLK_VK_F24 = 135,
    TOLK_VK_EQUAL = 176, TOLK_VK_MINUS, TOLK_VK_RBRACE, TOLK_VK_LBRACE, TOLK_VK_QUOTE,
    TOLK_VK_SEMICOLON, TOLK_VK_BACKSLASH, TOLK_VK_COMMA, TOLK_VK_SLASH, TOLK_VK_PERIOD,
    TOLK_VK_BACKQUOTE,
    TOLK_VK_ENTER = 187, TOLK_VK_NUMPAD_ENT = 188, TOLK_VK_NUMPAD_EQ = 189,
};

// One row of the key-name table: the code, its code name and display name.
struct key_name_row {
    unsigned char code;
    const char* code_name;
    const char* display_name;
};
extern const key_name_row kKeyNameTable[];   // ascending codes; ends with null names

// ---------------------------------------------------------------------------
// [SECTION] the bindings
struct key_binding {
    int key = 0;
    int modifiers = 0;   // bits 1, 2 and 4 only
    cmnd_t command = 0;
    int held = 0;        // from the press this binding sent until its release
};

class keys_class {
public:
    // Every key event: the focus ring first, then the per-frame key flags and
    // the pseudo-window's close keys, then the bindings.
    int handle_key(int character, int key, int flags);
    void execute_key_cmnd(int key, int flags);
    void run_repeat_keys();   // once a frame: a hold of every held binding's command

    // A command has at most one key: binding it moves it.
    void bind_key_to_command(int key, int flags, cmnd_t command);
    void remove_key_bound_to_command(cmnd_t command);
    bool has_key_bound_to_cmnd(cmnd_t command) const;
    cmnd_t key_bound_to(int key, int flags) const;   // 0 when none
    std::string get_key_for_cmnd(cmnd_t command) const;   // "SHIFT-space"; empty when none
    void keys_io(int direction);   // 0: the default bindings; otherwise nothing is stored

    static bool ascii_to_vkey(int character, int* key, int* flags);
    static std::string vkey_to_str(int key);    // "<NONE>" for 0, "KEY<n>" without a name
    static std::string vkey_to_code(int key);   // the code name, or the decimal code
    static int str_to_vkey(const std::string& text);   // 0 when nothing matches
    static std::string flag_to_str(int modifiers);     // "SHIFT+ALT+CTRL", "<none>"
    static std::string flag_to_code(int modifiers);    // "0" when none
    static int str_to_flag(const std::string& text);

    static int has_shift_key();
    static int has_control_key();
    static int has_option_key();
    static int has_capslock();

    std::vector<key_binding> bindings;   // insertion order decides who acts first
};
extern keys_class keys;
