// UTL_cmdline: option parsing, the immediate options and the process hooks.
// [SECTION] option table
// [SECTION] immediate options
// [SECTION] crash and profiler hooks
// [SECTION] numbered commands
#include "UTL_cmdline.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

UTL_cmdline cmdline;

namespace {
std::atomic<UTL_cmdline_cmnds_lister> g_cmnds_lister{nullptr};
}

// Install the lister before init_unix or init_win: those answer --cmnds themselves and end the
// process, so a later call comes too late.
void UTL_cmdline_set_cmnds_lister(UTL_cmdline_cmnds_lister lister)
{
    g_cmnds_lister = lister;
}

// ---------------------------------------------------------------------------
// [SECTION] option table

void UTL_cmdline::set(std::string name, std::string value)
{
    // An empty name comes from an empty argument or from one that starts with '=', such as "=5".
    // Such an argument is dropped with its value.
    if (name.empty()) return;
    // Nothing here locks options_, so parsing has to be finished before other threads query it.
    options_[std::move(name)] = std::move(value); // a repeated name keeps its last value
}

// Takes arguments already split by the system, skipping argv[0]. Only the first '=' divides name
// from value, so "--pref:a=b=c" is stored as "--pref:a" with the value "b=c". The call does not
// return when an immediate option is present.
void UTL_cmdline::init_unix(int argc, const char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (!argv[i]) continue;
        std::string arg = argv[i];
        size_t eq = arg.find('=');
        std::string name = arg.substr(0, eq);
        // The npos case needs its own branch: npos + 1 wraps to 0, and substr(0) would hand back
        // the whole argument as the value.
        std::string value = eq == std::string::npos ? std::string() : arg.substr(eq + 1);
        // Strips one pair of enclosing quotes. A value that is a lone quote passes this test too,
        // its front and back being the same character, and becomes empty; size() - 2 would wrap
        // around for it.
        if (!value.empty() && value.front() == '"' && value.back() == '"')
            value = value.size() == 1 ? std::string() : value.substr(1, value.size() - 2);
        set(std::move(name), std::move(value));
    }
    init_common();
}

// Splits one unbroken command line. Unlike init_unix it skips no program name: the first token is
// stored as an option like the others.
void UTL_cmdline::init_win(const char* line)
{
    // A null line is treated as an empty one, and init_common still runs.
    const char* p = line ? line : "";
    // isspace is undefined for negative values other than EOF, hence the cast for characters above
    // 127.
    auto is_space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    // Expects p just past an opening quote, returns the text up to the closing one and leaves p
    // behind it. With no closing quote it takes the rest of the line. There is no escape for a
    // quote inside the text.
    auto quoted_run = [&p]() {
        const char* start = p;
        while (*p && *p != '"') ++p;
        std::string run(start, p);
        if (*p == '"') ++p;
        return run;
    };
    while (*p) {
        while (*p && is_space(*p)) ++p;
        if (!*p) break;
        // A quote before the name encloses the whole token, name and value together. The name
        // still ends at a blank even then; only the value may contain blanks.
        bool quoted_token = *p == '"';
        if (quoted_token) ++p;
        const char* start = p;
        while (*p && *p != '=' && !is_space(*p) && !(quoted_token && *p == '"')) ++p;
        std::string name(start, p);
        std::string value;
        if (*p == '=') {
            ++p;
            // The value has three forms: "--a=b c" quoted as a whole and --a="b c" both give the
            // value b c, while a bare --a=b c gives b and leaves c to become the next option.
            if (quoted_token) {
                value = quoted_run();
            } else if (*p == '"') {
                ++p;
                value = quoted_run();
            } else {
                // A bare value runs to the next blank, and quotes further inside it are kept as
                // ordinary characters.
                start = p;
                while (*p && !is_space(*p)) ++p;
                value.assign(start, p);
            }
        } else if (quoted_token && *p == '"') {
            // Steps over the closing quote of a token without a value, such as "--help" in quotes.
            // Left in place, it would be taken as the opening quote of another token.
            ++p;
        }
        set(std::move(name), std::move(value));
    }
    // Runs only after the whole line is stored, since a reply can depend on two options:
    // --fps_test is answered differently when --load_smo follows it.
    init_common();
}

// True for an option given without a value as well. get_option returns an empty string both for
// that and for an absent option, so presence has to be tested here.
int UTL_cmdline::has_option(const char* name) const
{
    return options_.count(name) ? 1 : 0;
}

std::string UTL_cmdline::get_option(const char* name) const
{
    // Looks up with find because operator[] would add the missing name, and has_option would then
    // report it as given.
    auto it = options_.find(name);
    return it == options_.end() ? std::string() : it->second;
}

void UTL_cmdline::get_options(std::map<std::string, std::string>& out) const
{
    out = options_;
}

bool UTL_cmdline::no_alerts() const
{
    return has_option("--fps_test") || has_option("--qa_script") || has_option("--script");
}

// ---------------------------------------------------------------------------
// [SECTION] immediate options

const char* const UTL_cmdline_usage =
    "Usage: Halden [options...]\n"
    "\n"
    "Halden can take a number of command-line flags, in the form of --flag or\n"
    "--flag=value.  OpenGL options are available for all Halden-related\n"
    "applications; the frame-rate test is only for Halden itself.  Here is a listof current flags:\n"
    "\n"
    "--help\n"
    "    Prints this message listing all command-line options, then quits.\n"
    "\n"
    "-h\n"
    "    Prints this message listing all command-line options, then quits.\n"
    "\n"
    "--no_sound\n"
    "    Starts without initializing the sound hardware.  Use this when a broken\n"
    "    sound driver stops the program at start-up.\n"
    "\n"
    "--missing_strings\n"
    "    Writes every text that has no translation in the current language, once\n"
    "    each, to the file \"Untranslated Strings.txt\".\n"
    "\n"
    "--lang=<lang code>\n"
    "    Starts in the given language, whatever the preferences say.  The code is\n"
    "    a two-letter language code such as en, fr, de, it, es, ru, ja or pt.\n"
    "\n"
    "--allow_rosetta\n"
    "    Lets the program run under a processor translation layer instead of\n"
    "    refusing to start.  Expect it to be much slower.\n"
    "\n"
    "OPTIONS TO AUTO-CONFIGURE HALDEN\n"
    "\n"
    "--pref:<key>=<value>\n"
    "    Overrides the preference <key> with <value> for this run, as if it had\n"
    "    been read from the preferences file.  May be given more than once.\n"
    "\n"
    "--dref:<ref>=<value>\n"
    "    Sets the data reference <ref> to <value> once loading has finished.\n"
    "    May be given more than once.\n"
    "\n"
    "OPTIONS TO DISABLE HARDWARE ACCELERATION\n"
    "\n"
    "--no_vbos\n"
    "    Does not use vertex buffer objects; geometry is sent from system memory.\n"
    "\n"
    "--no_fbos\n"
    "    Does not use frame buffer objects; effects that need them are turned off.\n"
    "\n"
    "--no_pbos\n"
    "    Does not use pixel buffer objects for texture uploads and read-backs.\n"
    "\n"
    "--no_sprites\n"
    "    Does not use point sprites; lights are drawn as textured quads.\n"
    "\n"
    "--no_pixel_counters\n"
    "    Does not use occlusion queries to count drawn pixels.\n"
    "\n"
    "--no_aniso_filtering\n"
    "    Does not use anisotropic texture filtering.\n"
    "\n"
    "--no_hw_mipmap\n"
    "    Builds texture mipmaps on the processor instead of the graphics card.\n"
    "\n"
    "--no_fshaders\n"
    "    Does not use fragment shaders.\n"
    "\n"
    "--no_vshaders\n"
    "    Does not use vertex shaders.\n"
    "\n"
    "--no_glsl\n"
    "    Does not use the OpenGL shading language at all.  Implies --no_fshaders\n"
    "    and --no_vshaders.\n"
    "\n"
    "--limited_glsl\n"
    "    Uses only the simplest shaders, for drivers that fail to compile or run\n"
    "    the full set.\n"
    "\n"
    "--unlimited_glsl\n"
    "    Uses the full set of shaders even on drivers known to have trouble with\n"
    "    them.\n"
    "\n"
    "--no_threaded_ogl\n"
    "    Does not give worker threads OpenGL contexts of their own; textures are\n"
    "    then loaded on the main thread, which makes loading slower.\n"
    "\n"
    "OPTIONS TO ENABLE INCOMPATIBLE HARDWARE ACCELERATION\n"
    "\n"
    "--use_vbos\n"
    "    Uses vertex buffer objects even where the driver is known to mishandle\n"
    "    them.\n"
    "\n"
    "--use_sprites\n"
    "    Uses point sprites even where the driver is known to mishandle them.\n"
    "\n"
    "--use_fshaders\n"
    "    Uses fragment shaders even where the driver is known to mishandle them.\n"
    "\n"
    "--use_vshaders\n"
    "    Uses vertex shaders even where the driver is known to mishandle them.\n"
    "\n"
    "--use_glsl\n"
    "    Uses the OpenGL shading language even where the driver is known to\n"
    "    mishandle it.\n"
    "\n"
    "--use_fbos\n"
    "    Uses frame buffer objects even where the driver is known to mishandle\n"
    "    them.\n"
    "\n"
    "--force_run\n"
    "    Starts even when the graphics card or driver does not meet the minimum\n"
    "    requirements.  Expect drawing errors or a crash; this is for testing\n"
    "    only.\n"
    "\n"
    "FRAMERATE TEST\n"
    "\n"
    "--fps_test=n\n"
    "    Runs a frame-rate test at rendering settings level n and writes the\n"
    "    result to the log.  Needs a replay file given with --load_smo=<file>,\n"
    "    usually a file in Output/replays/ or Output/movies/.  The program quits\n"
    "    when the replay ends.  Preferences are not saved, and alerts go to the\n"
    "    log instead of the screen, so the test can run unattended.\n"
    "\n"
    "--require_fps=n\n"
    "    With --fps_test: reports the test as failed when the average frame rate\n"
    "    stays below n.\n"
    "\n"
    "--qa_script=<file>\n"
    "    Runs the test script in <file> and quits when it ends.  As with\n"
    "    --fps_test, preferences are not saved and alerts go to the log only.\n";

namespace {

const char* const k_fps_note =
    "FRAMERATE TEST\n"
    "A stationary framerate test is not meaningful. Therefore, an fps test must\n"
    "be done while using a replay file.\n"
    "Specify a replay the --load_smo=X option, where X is usually a file in\n"
    "Output/replays/ or Output/movies/\n";

} // namespace

// The order of the tests decides which reply wins when several options are given: "--fps_test=2
// --help" without --load_smo yields the frame-rate note, not the help. The result says whether the
// process should end, and it can be true with out left empty.
bool UTL_cmdline::immediate_reply(std::string& out) const
{
    out.clear();
    if (has_option("--cmnds")) {
        const UTL_cmdline_cmnds_lister lister = g_cmnds_lister.load();
        // With no lister installed the reply stays empty, yet the function still returns true, so
        // --cmnds ends the program in either case.
        if (lister) out = lister(get_option("--cmnds"));
        return true;
    }
    if (has_option("--version")) {
        out = "Halden Installer 3.40r3\n";
        return true;
    }
    if (has_option("--fps_test") && !has_option("--load_smo")) {
        out = k_fps_note;
        return true;
    }
    if (has_option("-h") || has_option("--help")) {
        out = UTL_cmdline_usage;
        // The usage text already ends in a line break, so the extra one leaves a blank line before
        // the program's own help.
        if (!program_help_.empty()) out += "\n" + program_help_;
        return true;
    }
    return false;
}

// Has to be called before init_unix or init_win, which print the help and exit from within the
// call.
void UTL_cmdline::set_program_help(std::string text)
{
    program_help_ = std::move(text);
}

void UTL_cmdline::init_common()
{
    std::string reply;
    if (!immediate_reply(reply)) return;
    // Writes by length and adds no line break, so each reply brings its own, and an empty reply
    // prints nothing.
    std::fwrite(reply.data(), 1, reply.size(), stdout);
    std::fflush(stdout);
    // Ends with status 0 for every reply, the frame-rate note included. std::exit runs static
    // destructors and atexit handlers, but the locals of the callers are not destroyed.
    std::exit(0);
}

// ---------------------------------------------------------------------------
// [SECTION] crash and profiler hooks

bool IsBreakpadDisabled()
{
    // Reads the global cmdline, so the answer is false until the options have been parsed.
    return cmdline.has_option("--no_crash_reporter");
}

bool IsSimACrashReporter()
{
    return cmdline.has_option("--report_crash") || cmdline.has_option("--send_report");
}

void UTL_crash_report_init() {}
void UTL_crash_report_minidump() {}
void UTL_crash_report_show_modal_crash_win(const std::string&, const std::string&) {}
void finish_report(const std::string&, const std::string&, std::string&) {}

void UTL_profiler_init() {}
void UTL_profiler_start(const char*) {}
void UTL_profiler_stop() {}

// ---------------------------------------------------------------------------
// [SECTION] numbered commands

UTL_remote_cmd* UTL_remote_cmd::cmd_list = nullptr;
// Starts from a constant, so it is ready before the constructors of commands defined as globals in
// other files run. Numbering from 1 means that id 0 matches no command.
int UTL_remote_cmd::free_id = 1;

namespace {
bool remote_cmds_inited = false; // set at start-up; commands may register before it
}

// Puts the new command at the head of the list and gives it the next id: three commands made in
// turn get 1, 2 and 3 and are walked as 3, 2, 1. For globals in different files the order of
// construction is not fixed by the language, so do not rely on a particular id. The list holds the
// object's own address, so it must outlive any later walk.
UTL_remote_cmd::UTL_remote_cmd(const char* name_, void (*fn_)())
    : next(cmd_list), fn(fn_), name(name_), id(free_id++)
{
    cmd_list = this;
}

void UTL_remote_cmd::init_remote_cmds()
{
    remote_cmds_inited = true;
}

void UTL_remote_cmd::publish() {}

void UTL_remote_cmd::invoke(void*, int id)
{
    // Ids come from a counter, so the first match is the one wanted. An id that nobody holds, or a
    // command with a null function, does nothing.
    for (UTL_remote_cmd* c = cmd_list; c; c = c->next) {
        if (c->id == id) {
            if (c->fn) c->fn();
            // Returns straight after the call, so the walk never reads the command again once its
            // function has run.
            return;
        }
    }
}
