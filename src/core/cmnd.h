// cmnd: the registry of named commands. A command is an action with a
// slash-separated path ("sim/operation/quit"), a description and at most one
// receiver that is told when it is pressed, held and released. Commands are
// addressed by their index, a cmnd_t; index 0 does nothing. Commands are only
// ever added. An index outside the registry is ignored by every operation.
// Main thread only; nothing is locked.
// [SECTION] the receiver
// [SECTION] the registry
// [SECTION] solo masks
#pragma once

#include <map>
#include <string>
#include <vector>

typedef int cmnd_t;
typedef int solo_id;

// ---------------------------------------------------------------------------
// [SECTION] the receiver
// Every operation is empty by default. Not owned by the registry.
class cmnd_handler {
public:
    virtual void handle_press(cmnd_t) {}
    // seconds since the first press, and the clamped frame interval
    virtual void handle_hold(cmnd_t, float, float) {}
    virtual void handle_release(cmnd_t) {}

protected:
    ~cmnd_handler() = default;   // never deleted through the base
};

// ---------------------------------------------------------------------------
// [SECTION] the registry
class cmnd_class {
public:
    cmnd_class();   // the three built-in commands

    // A press counts up and calls handle_press every time; the first
    // unreleased press records the time.
    void send_press(cmnd_t cmd, solo_id solo);
    // Sets hold_rate to the multiplier (1 in the first second, rising to 4 at
    // two seconds) times the clamped frame interval, then calls handle_hold.
    void send_hold(cmnd_t cmd, solo_id solo);
    // Counts down (never below 0) and calls handle_release, also at count 0.
    void send_release(cmnd_t cmd, solo_id solo);
    void single_press(cmnd_t cmd, solo_id solo);   // press, hold and release
    void set_cmnd_handler(cmnd_t cmd, cmnd_handler* handler);   // null detaches

    // An alias first, then the first path equal byte for byte; 0 when neither.
    cmnd_t get_cmnd_by_name(const std::string& path_or_alias) const;
    void alias_cmd(const std::string& alias, cmnd_t cmd);
    // Appends a command (a path may be registered twice; lookups find the
    // first) and returns its index.
    cmnd_t add_cmd(const std::string& path, const std::string& description);
    bool cmd_is_dynamically_created(cmnd_t cmd) const;
    std::vector<cmnd_t> get_dynamically_created_commands() const;
    void try_all_desc_translations() const;

    // Completes text to the longest prefix shared by every path that begins
    // with it; false, text unchanged, when none does.
    bool tab_complete_cmnd(std::string& text) const;
    // The paths that contain every whitespace-separated word of filter,
    // ignoring case, in index order; a blank filter lists every path.
    void get_cmnds_by_filter(const std::string& filter, std::vector<std::string>& out) const;
    // Empties out, then fills it with the direct children of path among the
    // registered paths, each once, in the order they first occur: a child
    // with further levels below it ends in '/', a leaf does not. path names a
    // folder: the empty path is the top level and a missing final '/' is
    // assumed.
    void get_cmds_in_path(const std::string& path, std::vector<std::string>& out) const;

    int count() const { return int(paths.size()); }
    bool valid(cmnd_t cmd) const { return cmd >= 0 && cmd < count(); }

    float hold_rate = 0.0f;   // set by the last hold

    // Parallel lists indexed by cmnd_t. The command line and the file lister
    // read paths and descriptions directly.
    std::vector<std::string> enum_names;     // "DYNAMIC" for commands added at run time
    std::vector<std::string> paths;
    std::vector<std::string> descriptions;   // English; translated when shown
    std::vector<cmnd_handler*> handlers;
    std::vector<int> press_counts;
    std::vector<float> first_press_times;    // real_time when the count went from 0 to 1
    std::map<std::string, cmnd_t> aliases;
};

extern cmnd_class cmnd;

constexpr cmnd_t cmnd_nothing = 0;
constexpr cmnd_t cmnd_quit = 1;
constexpr cmnd_t cmnd_scrshot = 2;
constexpr int cmnd_builtin_count = 3;   // where commands added at run time start

// The built-in commands: the registry takes the first three columns, the key
// bindings the path and the default key.
struct default_command {
    const char* enum_name;
    const char* path;
    const char* description;
    int key;
    int modifiers;
};
extern const default_command default_commands[cmnd_builtin_count];

// ---------------------------------------------------------------------------
// [SECTION] solo masks
// A mask of bits per command: the default mask, with exceptions stored only
// where a command's mask differs from it. No registry operation reads them.
template <typename T>
struct solo_flag_helper {
    int default_mask = 0;
    std::map<T, int> exceptions;

    int mask_of(T id) const
    {
        auto it = exceptions.find(id);
        return it == exceptions.end() ? default_mask : it->second;
    }
    void store(T id, int mask)
    {
        if (mask == default_mask)
            exceptions.erase(id);
        else
            exceptions[id] = mask;
    }
};
extern solo_flag_helper<cmnd_t> s_solo_flag_helper;

void solo_one_cmnd(cmnd_t cmd, solo_id bits);
void unsolo_one_cmnd(cmnd_t cmd, solo_id bits);
void solo_all_cmnds(solo_id bits);
void unsolo_all_cmnds(solo_id bits);
