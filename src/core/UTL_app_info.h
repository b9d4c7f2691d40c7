// UTL_app_info: the two process-wide records that describe the program.
// app_info says what the program is and where its standard folders lie;
// system_info holds what start-up learned about the machine and the run.
// Both are written on the main thread only (start-up, preferences, language
// changes) and read from any thread without a lock.
// [SECTION] app_info
// [SECTION] system_info
// [SECTION] pseudo-window close test and undo hook
#pragma once
#include <cstdint>
#include <string>

// ---------------------------------------------------------------------------
// [SECTION] app_info
// ---------------------------------------------------------------------------

// The simulator's own name, version and standard folders. Folder names are
// relative and end in '/'.
class app_info {
public:
    // Both give the one object, created on first use. Start-up calls writable()
    // first, on the main thread, before any other thread exists.
    static const app_info* instance();
    static app_info* writable();

    std::string app_name;
    std::string app_version_long;
    std::string app_version_short;
    int32_t app_version_number;
    std::string app_folder; // prefix for relative paths; empty: the working folder
    std::string custom_data_folder;
    std::string aircraft_folder;
    std::string weapons_folder;
    std::string resource_prefix;
    std::string output_folder;
    std::string preferences_folder;
    std::string caches_folder;
    std::string regions_folder;
    std::string resources_folder;
    std::string bitmaps_folder;
    std::string sounds_folder;
    std::string default_data_folder;

    app_info(const app_info&) = delete;
    app_info& operator=(const app_info&) = delete;

private:
    app_info();
};

// ---------------------------------------------------------------------------
// [SECTION] system_info
// ---------------------------------------------------------------------------

// Start-up facts. The one record is system_info_writable; readers go through
// the constant pointer system_info.
struct system_info {
    // constexpr so that the record is ready before any static initialiser runs
    constexpr system_info()
        : window_ready(false), case_sensitive_files(true), prefs_found(0), language(-1),
          platform_text{}, cpu_text{}, ram_class(0), is_64bit(false), page_size(0)
    {
    }

    bool window_ready;          // main window and GL context stand; alerts print until then
    bool case_sensitive_files;  // path helpers repair letter case when true
    int prefs_found;            // kept by the preferences file as "_prefs_found"
    int language;               // index into the language table; -1 none
    char platform_text[256];    // "LIN_64bit"
    char cpu_text[256];         // model, speed and cores
    int ram_class;              // nothing sets it
    bool is_64bit;
    int page_size;              // also the granularity of file mappings
};

extern struct system_info system_info_writable;
extern const struct system_info* const system_info;

// ---------------------------------------------------------------------------
// [SECTION] pseudo-window close test and undo hook
// ---------------------------------------------------------------------------

// Whether the current pseudo-window may be closed by a close key, a click
// outside it or its close box: never the normal screen (0) nor the modal
// panels 994-997 and 999-1006.
bool can_zap();
bool can_zap_id(int pseudo_window_id);

// The platform installs the source of the current pseudo-window id at
// start-up; until then (and with null) there is no pseudo-window (0).
void UTL_set_pseudo_window_source(int (*current_id)());
int UTL_current_pseudo_window();

void UNDO_BeginCommand(const char* name);
