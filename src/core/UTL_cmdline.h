// UTL_cmdline: the command-line options, parsed once at the start of the run
// into one table that every component queries by name, plus the options that
// only print something and quit ("--version", "--help", "--cmnds" ...).
// Also the process-wide hooks: crash-reporter switches, crash-report and
// profiler entry points (empty here) and the registry of numbered commands.
// [SECTION] option table
// [SECTION] crash and profiler hooks
// [SECTION] numbered commands
#pragma once
#include <map>
#include <string>

// ---------------------------------------------------------------------------
// [SECTION] option table
// Names are kept as typed, dashes included ("--lang", "-h"); a value is empty
// when none was given. Filled on the main thread before any other thread
// starts, then only read (from any thread, no lock).
class UTL_cmdline {
public:
    // argv[1] .. argv[argc - 1], each "name" or "name=value"; then runs the
    // immediate options, which may print and end the process with status 0.
    void init_unix(int argc, const char** argv);
    // The same from one command-line string, cut at white space; quoted
    // values may hold white space.
    void init_win(const char* line);

    int has_option(const char* name) const;         // 1 present, 0 absent
    std::string get_option(const char* name) const; // "" when absent or without value
    void get_options(std::map<std::string, std::string>& out) const;
    bool no_alerts() const; // unattended runs: "--fps_test", "--qa_script", "--script"

    // What the immediate options print: true (with the text in out) when the
    // process should print it and quit, false when the run goes on.
    bool immediate_reply(std::string& out) const;
    // The program's own options, printed after the usage text by "-h" and
    // "--help"; set before init_unix. Empty by default.
    void set_program_help(std::string text);

private:
    void set(std::string name, std::string value);
    void init_common();

    std::map<std::string, std::string> options_;
    std::string program_help_;
};

extern UTL_cmdline cmdline;

// What "--cmnds=<value>" prints: the command registry (cmnd), which stands
// on the translations and so above the option table, sets its listing here
// before main, as commands register themselves. Unset (a program without the
// registry), the option prints nothing.
using UTL_cmdline_cmnds_lister = std::string (*)(const std::string& value);
void UTL_cmdline_set_cmnds_lister(UTL_cmdline_cmnds_lister lister);

// The usage text of "-h" and "--help".
extern const char* const UTL_cmdline_usage;

// ---------------------------------------------------------------------------
// [SECTION] crash and profiler hooks
bool IsBreakpadDisabled();  // "--no_crash_reporter"
bool IsSimACrashReporter(); // "--report_crash" or "--send_report"

// Crash reports are not collected on this platform: these do nothing.
void UTL_crash_report_init();
void UTL_crash_report_minidump();
void UTL_crash_report_show_modal_crash_win(const std::string& dump_file, const std::string& report);
void finish_report(const std::string& dump_file, const std::string& report, std::string& result);

// No profiler is built in: these do nothing.
void UTL_profiler_init();
void UTL_profiler_start(const char* name);
void UTL_profiler_stop();

// ---------------------------------------------------------------------------
// [SECTION] numbered commands
// For static objects: each registers itself before main, newest first on the
// list, with the next id (from 1). Commands are never removed.
class UTL_remote_cmd {
public:
    UTL_remote_cmd(const char* name, void (*fn)()); // name kept by pointer
    ~UTL_remote_cmd() {}

    static void init_remote_cmds();
    static void publish();
    static void invoke(void* data, int id); // an unknown id does nothing

    UTL_remote_cmd* next;
    void (*fn)();
    const char* name;
    int id;

    // Constant-initialised, so registering from any static initialiser is safe.
    static UTL_remote_cmd* cmd_list;
    static int free_id;
};
