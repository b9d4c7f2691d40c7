// The preferences files: the reader on the format's cases, the installer
// file through IO_set in a private home folder with command-line overrides,
// and the screen-resolution file's round trip.
#include "UTL_app_info.h"
#include "UTL_cmdline.h"
#include "UTL_http.h"
#include "ZAZOVO_screen_res.h"
#include "ins_globals.h"
#include "mnw.h"
#include "pref.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace halden_test;

namespace {

using entries_t = std::map<std::string, std::string>;

// Puts a program name in front, since init_unix takes a list in the form of argv, and starts from
// a fresh UTL_cmdline so that no option of an earlier call lingers. An empty list therefore leaves
// a command line without options, which is how the tests drop their overrides again.
void set_options(std::vector<const char*> args)
{
    args.insert(args.begin(), "halden-installer");
    cmdline = UTL_cmdline();
    cmdline.init_unix(int(args.size()), args.data());
}

// HOME points at a fresh folder; the settings the installer file holds, the
// command line and HOME come back afterwards.
class InstallerPrefs : public testing::Test {
protected:
    void SetUp() override
    {
        // The value is copied into home_ before setenv runs, because changing the variable may
        // invalidate the pointer getenv returned.
        const char* home = std::getenv("HOME");
        // Kept apart from home_, since an unset HOME and an empty one both leave that string empty
        // but have to be restored differently.
        had_home_ = home != nullptr;
        if (home) home_ = home;
        setenv("HOME", home_dir().c_str(), 1);
        ins_set_beta(0);
        UTL_set_proxy_host("");
    }
    void TearDown() override
    {
        if (had_home_)
            setenv("HOME", home_.c_str(), 1);
        else
            unsetenv("HOME");
        ins_set_beta(0);
        UTL_set_proxy_host("");
        // Drops any "--pref:" overrides, which would otherwise win over the files that later tests
        // read.
        set_options({});
    }
    // temp_dir's path ends in '/', so exactly one character is cut off; file() joins onto dir_
    // itself and so names the same folder.
    std::string home_dir() const { return dir_.path().substr(0, dir_.path().size() - 1); }   // no final '/'
    std::string file() const { return dir_ / ".halden/Halden Installer.prf"; }
    std::string proxy() const
    {
        std::string host;
        UTL_get_proxy_host(host);
        return host;
    }

    temp_dir dir_;
    bool had_home_ = false;
    std::string home_;
};

} // namespace

// Feeds whole files as byte strings to pref_parse, so neither a home folder nor the settings are
// involved. The result is a map: the order of the lines is not compared, and a repeated key shows
// up once.
TEST(PrefReader, TheFormatsCases)
{
    struct row {
        const char* name;
        std::string bytes;
        entries_t want;
    };
    // The header the reader insists on: a first line with I (or A), then version 10. Rows that
    // test the header itself spell it out instead.
    const std::string head = "I\n10 version\n";
    // Blanks between key and value are all dropped, so two blanks before h:1 give "h:1 \t" with
    // only its tail kept. The NUL row passes its length, 39 bytes (13 of header, 11 of the first
    // entry, the NUL, 14 of the second), because a plain literal would stop at the NUL. In the
    // byte-order mark row the literal is split before the A, which would otherwise be read as one
    // more hex digit.
    const row rows[] = {
        {"plain lines", head + "_get_beta 1\n_proxy_host h:8080\n", {{"_get_beta", "1"}, {"_proxy_host", "h:8080"}}},
        {"a key alone has the empty value", head + "_get_beta\n", {{"_get_beta", ""}}},
        {"inner and trailing blanks stay", head + "_get_beta 12 apples\n_proxy_host  h:1 \t\n",
         {{"_get_beta", "12 apples"}, {"_proxy_host", "h:1 \t"}}},
        {"the later line wins", head + "_get_beta 1\n_get_beta 0\n", {{"_get_beta", "0"}}},
        {"UNSAFE and AUTO_UPDATE lines are dropped", head + "UNSAFE\nAUTO_UPDATE 1 2 3\n_get_beta 1\n",
         {{"_get_beta", "1"}}},
        {"CRLF, blank lines, leading blanks", "I\r\n10 version\r\n\r\n  _get_beta 1\r\n\r\n\t_proxy_host h\r\n",
         {{"_get_beta", "1"}, {"_proxy_host", "h"}}},
        {"byte-order mark and A", "\xEF\xBB\xBF" "A\n10 version\n_get_beta 1\n", {{"_get_beta", "1"}}},
        {"NUL ends a value", std::string("I\n10 version\n_get_beta 1\0_proxy_host h\n", 39),
         {{"_get_beta", "1"}, {"_proxy_host", "h"}}},
        {"another version has no entries", "I\n11 version\n_get_beta 1\n", {}},
        {"another first character has no entries", "X\n10 version\n_get_beta 1\n", {}},
        {"no header at all", "_get_beta 1\n", {}},
        {"empty", "", {}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.want, pref_parse(r.bytes));
    }
}

TEST_F(InstallerPrefs, WrittenExactlyAndReadBack)
{
    // The home folder is still empty here, so this first write also has to create .halden.
    pref.IO_set(pref_installer, scan_write, false, false);
    EXPECT_EQ("I\n10 version\n_get_beta 0\n", read_file(file()));   // no proxy, no proxy line

    ins_set_beta(1);
    // The blank at the end is deliberate: it must survive both the write and the read.
    UTL_set_proxy_host("proxy.example:3128 ");
    pref.IO_set(pref_installer, scan_write, false, false);
    EXPECT_EQ("I\n10 version\n_get_beta 1\n_proxy_host proxy.example:3128 \n", read_file(file()));

    // Clears the values in memory, so that what is checked below can only have come from the file.
    ins_set_beta(0);
    UTL_set_proxy_host("");
    pref.IO_set(pref_installer, scan_read, false, false);
    EXPECT_EQ(1, stg.beta);
    EXPECT_EQ("proxy.example:3128 ", proxy());
}

// A value holding a line end stays one line of the file: it never turns
// into a key of its own.
TEST_F(InstallerPrefs, ALineEndInAValueNeverStartsALine)
{
    struct row {
        const char* name;
        std::string proxy;
        std::string line;
    };
    // In the file a line end becomes a backslash and a letter: "h:1\r\n" is stored as h:1\r\n in
    // visible characters, followed by the one real line end that closes the entry.
    const row rows[] = {
        {"line feed", "evil\n_get_beta 5", "_proxy_host evil\\n_get_beta 5\n"},
        {"carriage return", "evil\r_get_beta 5", "_proxy_host evil\\r_get_beta 5\n"},
        {"CRLF at the end", "h:1\r\n", "_proxy_host h:1\\r\\n\n"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        ins_set_beta(0);
        UTL_set_proxy_host(r.proxy);
        pref.IO_set(pref_installer, scan_write, false, false);
        EXPECT_EQ("I\n10 version\n_get_beta 0\n" + r.line, read_file(file()));
        pref.IO_set(pref_installer, scan_read, false, false);
        // Had the text after the line end become a line of its own, the later _get_beta would win
        // and this would read 5. The count of entries below could not show that, because a map
        // holds a repeated key once.
        EXPECT_EQ(0, stg.beta);
        const entries_t read = pref_parse(read_file(file()));
        EXPECT_EQ(2u, read.size());
    }
}

TEST_F(InstallerPrefs, OverridesWinAtReadTimeAndAreStoredAfter)
{
    struct row {
        const char* name;
        const char* file;   // null: none
        std::vector<const char*> options;
        int beta;
        std::string proxy;
        std::string written;
    };
    // Each row reads once with its options and then writes once without them. The number is taken
    // from the front of the value, so "12 apples" gives 12 and "yes" gives 0, and the written file
    // shows just that number.
    const row rows[] = {
        {"no file leaves the values", nullptr, {}, 0, "kept:1", "_get_beta 0\n_proxy_host kept:1\n"},
        {"beta override without a file", nullptr, {"--pref:_get_beta=1"}, 1, "kept:1",
         "_get_beta 1\n_proxy_host kept:1\n"},
        {"override beats the file", "I\n10 version\n_get_beta 0\n_proxy_host file:2\n",
         {"--pref:_get_beta=1", "--pref:_proxy_host=proxy.example:3128"}, 1, "proxy.example:3128",
         "_get_beta 1\n_proxy_host proxy.example:3128\n"},
        {"a proxy override without = empties it", "I\n10 version\n_proxy_host file:2\n", {"--pref:_proxy_host"}, 0,
         "", "_get_beta 0\n"},
        {"a number with text after it", "I\n10 version\n_get_beta 12 apples\n", {}, 12, "kept:1",
         "_get_beta 12\n_proxy_host kept:1\n"},
        {"no number reads 0", "I\n10 version\n_get_beta yes\n", {}, 0, "kept:1", "_get_beta 0\n_proxy_host kept:1\n"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // The row before wrote this file; without the removal the rows that want no file would
        // read its values.
        std::filesystem::remove(file());
        if (r.file) {
            std::filesystem::create_directories(dir_ / ".halden");
            write_file(file(), r.file);
        }
        ins_set_beta(0);
        // A recognisable value in place of an empty one tells a proxy left alone ("kept:1") from
        // one that was emptied by "--pref:_proxy_host".
        UTL_set_proxy_host("kept:1");
        set_options(r.options);
        pref.IO_set(pref_installer, scan_read, false, false);
        EXPECT_EQ(r.beta, stg.beta);
        EXPECT_EQ(r.proxy, proxy());
        // The options go before the write, so the file can only show values that the read stored
        // in the settings, not ones taken from the command line again.
        set_options({});
        pref.IO_set(pref_installer, scan_write, false, false);
        EXPECT_EQ("I\n10 version\n" + r.written, read_file(file()));
    }
}

TEST_F(InstallerPrefs, WithoutHomeTheFileIsInThePreferencesFolder)
{
    unsetenv("HOME");
    EXPECT_EQ(app_info::instance()->preferences_folder + "Halden Installer.prf",
              pref_class::path_for(pref_installer));
    // With HOME back, asking for the path also creates the .halden folder, which nothing in this
    // test has made before.
    setenv("HOME", home_dir().c_str(), 1);
    std::string path;
    EXPECT_EQ(file(), pref.get_path_for_main_settings(path));
    EXPECT_TRUE(std::filesystem::is_directory(dir_ / ".halden"));
}

// The screen-resolution file lives in the application's preferences folder:
// the tests point the application folder at a temporary one.
TEST(ScreenResPrefs, UnsafeWriteAndRoundTrip)
{
    temp_dir dir;
    // A copy, because the folder it is taken from is overwritten on the next line.
    const std::string saved_folder = app_info::instance()->app_folder;
    app_info::writable()->app_folder = dir.path();
    const int saved_vsync = reno_use_vsync, saved_alias = reno_alias_req;
    const int saved_found = system_info->prefs_found, saved_lang = system_info->language;
    const std::string path = dir.path() + "Output/preferences/Halden Screen Res.prf";
    std::filesystem::create_directories(dir / "Output/preferences");

    reno_use_vsync = 1;
    reno_alias_req = 2;
    // The third argument is what adds the UNSAFE line; the write further down passes false and
    // gets a file without it.
    pref.IO_set(pref_screen_res, scan_write, true, false);
    std::istringstream written(read_file(path));
    std::vector<std::string> lines;
    for (std::string l; std::getline(written, l);) lines.push_back(l);
    ASSERT_EQ(28u, lines.size());   // two header lines, UNSAFE, 25 keys
    EXPECT_EQ("UNSAFE", lines[2]);
    // The keys start at index 3, after the two header lines and UNSAFE, so the 19th key,
    // _sec_mon_inuse, is found at 3 + 18 = 21.
    EXPECT_EQ("_x_res_wind_PLN 0", lines[3]);
    EXPECT_EQ("_sec_mon_inuse 0", lines[21]);
    EXPECT_EQ("_use_vsync1 1", lines[22]);
    EXPECT_EQ("_alias_req 2", lines[23]);
    EXPECT_EQ("_prefs_found 1", lines[26]);

    // values of another run come in and go out unchanged, but for the live window settings
    std::string other = "I\n10 version\n";
    // Counts from 100 to 118 over the 19 keys, so each has its own value and two settings swapped
    // by the reader or the writer would show.
    int v = 100;
    for (const char* key : {"_x_res_wind_PLN", "_y_res_wind_PLN", "_x_res_full_PLN", "_y_res_full_PLN",
                            "_x_res_wind_WRL", "_y_res_wind_WRL", "_x_res_full_WRL", "_y_res_full_WRL",
                            "_x_res_wind_ALL", "_y_res_wind_ALL", "_x_res_full_ALL", "_y_res_full_ALL",
                            "_is_full_PLN", "_hz_full_PLN", "_is_full_WRL", "_hz_full_WRL", "_is_full_ALL",
                            "_hz_full_ALL", "_sec_mon_inuse"})
        other += std::string(key) + " " + std::to_string(v++) + "\n";
    // The 7s differ from the live values 1 and 2 set above, which makes it visible which of the
    // two the next write uses.
    other += "_use_vsync1 7\n_alias_req 7\n_lang 2\n_keylist_up 0\n_prefs_found 0\n_dump_untran_strings 0\n";
    write_file(path, other);
    pref.IO_set(pref_screen_res, scan_read, false, false);
    EXPECT_EQ(2, system_info->language);
    pref.IO_set(pref_screen_res, scan_write, false, false);
    std::string want = other;
    // The live settings are written, not the 7s from the file. The 26 is the length of the two
    // lines searched for, with the line end between them.
    want.replace(want.find("_use_vsync1 7\n_alias_req 7"), 26, "_use_vsync1 1\n_alias_req 2");
    // The file said 0, yet a written file says 1; 14 is the length of the text replaced.
    want.replace(want.find("_prefs_found 0"), 14, "_prefs_found 1");
    EXPECT_EQ(want, read_file(path));

    app_info::writable()->app_folder = saved_folder;
    reno_use_vsync = saved_vsync;
    reno_alias_req = saved_alias;
    system_info_writable.prefs_found = saved_found;
    system_info_writable.language = saved_lang;
    // The file read above carried _keylist_up 0, so the flag is set to 1 again by hand.
    mnw.keylist_up = 1;
}
