// Start-up and shut-down. The machine facts and the interface colours on
// their own, from injected files and pixels; then the whole start-up on the
// X display, each run in a child process of its own (the command line, the
// log and the window are the process's), reporting what it found on its
// standard output.
#include "display_fixture.h"
#include "test_support.h"
#include "texture_table_guard.h"

#include "OGL_font.h"
#include "OGL_font_table.h"
#include "THREAD_layer.h"
#include "UTL_app_info.h"
#include "UTL_cmdline.h"
#include "UTL_http.h"
#include "UTL_log.h"
#include "UTL_resource.h"
#include "UTL_translate.h"
#include "ZAZOVO_alert.h"
#include "ZAZOVO_startup.h"
#include "colr.h"
#include "ins_globals.h"
#include "pref.h"
#include "reno.h"
#include "tman.h"
#include "wins.h"

#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

using namespace halden_test;

namespace {

// Splits at line feeds and drops them. A line feed at the very end adds no empty line, blank lines
// inside stay, and empty text gives no lines.
std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// Keeps the lines that begin with one of the prefixes, in the order of the text. The result can be
// compared directly with the same selection from another text, as the start-up test does with
// /proc/cpuinfo and the log.
std::vector<std::string> lines_starting(const std::string& text, const std::vector<std::string>& prefixes)
{
    std::vector<std::string> out;
    // rfind from position 0 can only match at the start of the line, so a prefix found further in
    // does not count. The break keeps a line that fits two prefixes from being listed twice.
    for (const std::string& l : lines_of(text))
        for (const std::string& p : prefixes)
            if (l.rfind(p, 0) == 0) {
                out.push_back(l);
                break;
            }
    return out;
}

// One processor's block as the kernel prints it, with the blank line that ends it. The vendor and
// cache lines are there to show that they stay out of the log.
const char k_i7[] = "processor\t: 0\n"
                    "vendor_id\t: GenuineIntel\n"
                    "model name\t: Intel(R) Core(TM) i7-4770 CPU @ 3.40GHz\n"
                    "cpu MHz\t\t: 3401.000\n"
                    "cache size\t: 8192 KB\n\n";

} // namespace

TEST(MachineFacts, ProcessorTextAndLogLines)
{
    struct row {
        const char* name;
        std::string cpuinfo;   // empty: no file
        std::string meminfo;   // empty: no file
        const char* cpu_text;  // null: left as it was
        std::vector<std::string> log;
    };
    std::string eight;
    for (int i = 0; i < 8; ++i) {
        std::string p = k_i7;
        // The first ": 0" is the processor number's, so only that changes; the loop builds eight
        // blocks numbered 0 to 7.
        p.replace(p.find(": 0"), 3, ": " + std::to_string(i));
        eight += p;
    }
    // The speed is a band 0.4 GHz wide that holds the clock: 3401 MHz lies in the ninth band, 3.2
    // to 3.6, and 1999.9 MHz still in 1.6 to 2.0. Without a clock line it is the first band. The
    // cores are the number of processor lines, and the model loses its (R), its (TM) and
    // everything from the @ on.
    const row rows[] = {
        {"the i7-4770 example", eight, "MemTotal:       16318412 kB\nMemFree:  1 kB\n",
         "Intel Core i7-4770 CPU - Speed: 3.2-3.6 GHz - Cores: 8",
         {"processor\t: 7", "model name\t: Intel(R) Core(TM) i7-4770 CPU @ 3.40GHz", "cpu MHz\t\t: 3401.000",
          "MemTotal:       16318412 kB"}},
        {"an unknown clock", "processor\t: 0\nmodel name\t: Plain CPU\n", "MemTotal: 1 kB\n",
         "Plain CPU - Speed: 0.0-0.4 GHz - Cores: 1", {"model name\t: Plain CPU", "MemTotal: 1 kB"}},
        {"no model", "processor\t: 0\ncpu MHz\t: 1999.9\n", "", "Unknown - Speed: 1.6-2.0 GHz - Cores: 1",
         {"cpu MHz\t: 1999.9", "Unable to read mem information."}},
        {"no files", "", "", nullptr, {"Unable to read CPU information.", "Unable to read mem information."}},
    };
    const std::string saved = system_info->cpu_text;
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        temp_dir dir;
        // An empty text writes no file at all, so these rows test a file that cannot be opened,
        // not one without content.
        if (!r.cpuinfo.empty()) write_file(dir / "cpuinfo", r.cpuinfo);
        if (!r.meminfo.empty()) write_file(dir / "meminfo", r.meminfo);
        // A marker the function must overwrite or leave: with no cpuinfo file it has to be still
        // there.
        std::snprintf(system_info_writable.cpu_text, 256, "before");
        // Has to be in place before the call, since it collects the lines the call logs.
        log_file log;
        ZAZOVO_log_machine_facts((dir / "cpuinfo").c_str(), (dir / "meminfo").c_str());
        EXPECT_STREQ(r.cpu_text ? r.cpu_text : "before", system_info->cpu_text);
        const std::vector<std::string> logged = lines_of(log.text());
        for (const std::string& want : r.log) EXPECT_NE(logged.end(), std::find(logged.begin(), logged.end(), want)) << want;
        // Nothing but the chosen lines may reach the log; these three stand in the input files and
        // would show up if they were copied whole.
        EXPECT_EQ(0u, lines_starting(log.text(), {"vendor_id", "cache size", "MemFree"}).size());
    }
    std::snprintf(system_info_writable.cpu_text, 256, "%s", saved.c_str());
}

// The value is what follows the first colon, with blanks and line ends trimmed at both sides. A
// later colon belongs to the value ("a: b"), and a line without a colon gives an empty one.
TEST(MachineFacts, ValueOfACpuinfoLine)
{
    EXPECT_EQ("Intel(R) Core(TM) i7-4770 CPU @ 3.40GHz",
              get_value_from_linux_cpuinfo("model name\t: Intel(R) Core(TM) i7-4770 CPU @ 3.40GHz \r\n"));
    EXPECT_EQ("a: b", get_value_from_linux_cpuinfo("flags : a: b"));
    EXPECT_EQ("", get_value_from_linux_cpuinfo("no colon"));
    EXPECT_EQ("", get_value_from_linux_cpuinfo("empty :   \n"));
}

TEST(InterfaceColours, TakenFromTheThemeTexels)
{
    const int w = 512, h = 512;
    std::vector<unsigned char> sheet(size_t(w) * h * 4, 0);
    // Writes the colour of one texel at four bytes a texel, row after row; the fourth byte stays
    // 0.
    auto put = [&](int col, int row, int r, int g, int b) {
        unsigned char* p = &sheet[(size_t(row) * w + col) * 4];
        p[0] = (unsigned char)r;
        p[1] = (unsigned char)g;
        p[2] = (unsigned char)b;
    };
    put(319, 155, 255, 0, 0);     // 43
    put(319, 147, 10, 20, 30);    // 44
    put(319, 123, 30, 40, 50);    // 47
    put(319, 91, 51, 102, 153);   // 52
    put(395, 115, 0, 0, 255);     // 53
    // The colour table is shared by the whole program, so all of it is saved and put back at the
    // end, not just the slots checked here.
    float saved[colr_class::slot_count][3];
    std::copy(&colr.rgb[0][0], &colr.rgb[0][0] + sizeof saved / sizeof(float), &saved[0][0]);

    ZAZOVO_colours_from_sheet(sheet.data(), w, h);
    EXPECT_EQ(1.0f, colr.rgb[43][0]);
    // Bytes become fractions of 255: 51 gives 0.2 and 153 gives 0.6.
    EXPECT_FLOAT_EQ(0.2f, colr.rgb[52][0]);
    EXPECT_FLOAT_EQ(0.6f, colr.rgb[52][2]);
    EXPECT_EQ(1.0f, colr.rgb[53][2]);
    // Slot 48 has no texel of its own: red is (10 + 30) / 2 = 20 and blue (30 + 50) / 2 = 40.
    EXPECT_FLOAT_EQ(20 / 255.0f, colr.rgb[48][0]);   // the mean of 44 and 47
    EXPECT_FLOAT_EQ(40 / 255.0f, colr.rgb[48][2]);

    // a smaller picture: what lies outside it is left alone
    colr.col_assign(53, 0.5f, 0.5f, 0.5f);
    // At 320 by 160 column 319 is still inside but column 395 is not, so slot 53 must keep the
    // grey just assigned. The buffer is larger than the size given, so the reads stay within it.
    ZAZOVO_colours_from_sheet(sheet.data(), 320, 160);
    EXPECT_EQ(0.5f, colr.rgb[53][0]);
    std::copy(&saved[0][0], &saved[0][0] + sizeof saved / sizeof(float), &colr.rgb[0][0]);
}

namespace {

// The embedded sheet decoded by libpng alone, rows from the bottom.
std::vector<unsigned char> reference_sheet(int& w, int& h)
{
    int size = 0;
    const void* bytes = UTL_resource_get_memory("interface.png", size);
    // libpng's simplified reader wants the structure zeroed and its version set before the first
    // call.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!bytes || !png_image_begin_read_from_memory(&image, bytes, size_t(size))) return {};
    // Must come before the buffer is sized, because PNG_IMAGE_SIZE and the row stride are both
    // computed from the format.
    image.format = PNG_FORMAT_RGBA;
    std::vector<unsigned char> rows(PNG_IMAGE_SIZE(image));
    const int stride = -int(PNG_IMAGE_ROW_STRIDE(image));   // negative: bottom row first
    // On failure the result is empty and w and h keep the caller's values; callers have to test
    // for an empty sheet before they index into it.
    if (!png_image_finish_read(&image, nullptr, rows.data(), stride, nullptr)) return {};
    w = int(image.width);
    h = int(image.height);
    return rows;
}

// In the child: start up, report, shut down.
void start_and_report(const temp_dir& dir, bool with_home, std::vector<const char*> args)
{
    if (with_home)
        setenv("HOME", dir.path().substr(0, dir.path().size() - 1).c_str(), 1);
    else
        unsetenv("HOME");
    // Fixes the language whatever the machine uses. LC_ALL and LC_MESSAGES take precedence over
    // LANG, so they have to go as well.
    setenv("LANG", "en_US.UTF-8", 1);
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    // Without HOME the log goes to the working folder, so the child has to stand in the test's
    // folder before start-up runs.
    if (chdir(dir.path().c_str()) != 0) return;
    halden_log_stop();
    args.insert(args.begin(), "halden-installer");
    // The child begins with the options the tests before it left in the parent; a fresh object
    // drops them before ZAZOVO_init reads its own.
    cmdline = UTL_cmdline();
    // a font that an earlier test drew with keeps its atlas as uploaded to a
    // context this child does not have: the new window must get it again
    font_from_enum(font_std)->tex_dirty = 1;
    ZAZOVO_init(int(args.size()), args.data());

    std::printf("window_ready %d language %d tex_res %d platform %s\n", int(system_info->window_ready),
                system_info->language, reno.tex_res_level, system_info->platform_text);
    std::printf("cpu %s\n", system_info->cpu_text);
    std::printf("randrat %.7f %.7f\n", double(randrat[0]), double(randrat[randrat_count - 1]));
    // the loading screen's text uploads the font's atlas last, through the scratch image
    const OGL_font* font = font_from_enum(font_std);
    std::printf("screen %d scratch %s\n", wins.cur_id,
                scratch_dx == font->tex_width && scratch_dy == font->texture_rows() ? "font atlas" : "other");
    int w = 0, h = 0;
    const std::vector<unsigned char> sheet = reference_sheet(w, h);
    int wrong = 0;
    // Each entry is a colour slot, then the column and the row of its texel, counted from the
    // bottom as reference_sheet returns them. Slot 48 is missing because it is a mean and is
    // checked separately below.
    const int theme[][3] = {{43, 319, 155}, {44, 319, 147}, {45, 319, 139}, {46, 319, 131}, {47, 319, 123},
                            {49, 319, 115}, {50, 319, 107}, {51, 319, 99},  {52, 319, 91},  {54, 319, 83},
                            {55, 319, 75},  {56, 319, 67},  {53, 395, 115}};
    // Rounding value times 255 recovers the byte the colour came from, so the comparison is exact.
    // An empty sheet skips the loop; the size printed below is then 0x0 and fails the parent's
    // check.
    for (const auto& t : theme)
        for (int c = 0; c < 3 && !sheet.empty(); ++c)
            if (std::lround(colr.rgb[t[0]][c] * 255) != sheet[(size_t(t[2]) * w + t[1]) * 4 + c]) ++wrong;
    // Compared without a tolerance, so start-up has to arrive at exactly this float.
    for (int c = 0; c < 3; ++c)
        if (colr.rgb[48][c] != (colr.rgb[44][c] + colr.rgb[47][c]) * 0.5f) ++wrong;
    std::printf("sheet %dx%d colours wrong %d\n", w, h, wrong);
    // the textures start-up leaves: loaded, and with an image unless its
    // file is missing (black and white are not shipped)
    for (int ref : {1, 2, 3, 5, 451, 470, 471})
        std::printf("texture %d loaded %d image %d\n", ref, int(tman.tex_loaded(ref)), int(tman.tex_vram(ref) > 0));
    // Without the texture no line is printed, and the parent, which looks for "sheet texture
    // same", fails.
    if (const TEX_obj* t = tman.fetch_ref(451)) {
        // Reads the texels back from GL and compares them with libpng's own decoding, so a flipped
        // or altered upload shows as "differs".
        const std::vector<unsigned char> texels = tex_read_level(t->gl_name, 0, GL_RGBA, 4);
        std::printf("sheet texture %s\n", texels == sheet ? "same" : "differs");
    }
    // Sends the report out before the shut-down, so that it is not lost with the buffer should the
    // child die there.
    std::fflush(stdout);
    ZAZOVO_finishup(1);
    // the orderly stop leaves no texture for the process exit
    std::printf("textures left %d\n", TEX_obj::total_texes());
}

} // namespace

TEST(X11Startup, LogHeaderFactsAndTheOptionEcho)
{
    temp_dir dir;
    // "--qa_script" makes the run unattended, which is why no preferences file may exist at the
    // end; the override is there to be echoed in the log.
    const child_result r =
        run_in_child([&] { start_and_report(dir, true, {"--qa_script", "--pref:_get_beta=1"}); });
    // Stops here when the child failed, since everything below reads its report or its log; the
    // output is shown as the reason.
    ASSERT_EQ(0, r.status) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("window_ready 1 language 0 tex_res 5 platform LIN_64bit\n")) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("randrat 0.8401037 ")) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("screen -1 scratch font atlas\n")) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("sheet 512x512 colours wrong 0\n")) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("texture 1 loaded 1 image 0\ntexture 2 loaded 1 image 0\n"
                                            "texture 3 loaded 1 image 1\ntexture 5 loaded 1 image 1\n"
                                            "texture 451 loaded 1 image 1\ntexture 470 loaded 1 image 1\n"
                                            "texture 471 loaded 1 image 1\n"))
        << r.out;
    EXPECT_NE(std::string::npos, r.out.find("sheet texture same\n")) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("textures left 0\n")) << r.out;

    const std::string log = read_file(dir / "Halden Installer Log.txt");
    const std::vector<std::string> lines = lines_of(log);
    ASSERT_FALSE(lines.empty());
    // Must match the whole line. The day may begin with a blank, because the compiler's date pads
    // days below 10 that way.
    EXPECT_TRUE(std::regex_match(lines[0], std::regex("Installer log\\.txt for Halden Installer 3\\.40r3 compiled on "
                                                      "[A-Z][a-z]{2} [ 0-9][0-9] [0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}")))
        << lines[0];
    EXPECT_EQ(lines_starting(read_file("/proc/cpuinfo"), {"processor", "model name", "cpu MHz"}),
              lines_starting(log, {"processor", "model name", "cpu MHz"}));
    // MemTotal stays the same between the child's reading and this one, unlike the free memory.
    EXPECT_EQ(lines_starting(read_file("/proc/meminfo"), {"MemTotal"}), lines_starting(log, {"MemTotal"}));
    const std::string dashes(67, '-');
    EXPECT_NE(std::string::npos, log.find("\nCorvane folder:'', case sensitive=1\n\n")) << log;
    // The echo is in the order of the names, not of the command line, where "--qa_script" came
    // first. An option without a value is printed without an equals sign.
    EXPECT_NE(std::string::npos, log.find(dashes + "\nApplication was launched with the following command line "
                                                   "options...\n\t'--pref:_get_beta'='1'\n\t'--qa_script'\n" +
                                          dashes + "\n\n"))
        << log;
    // the processor text is the model without its line end
    EXPECT_EQ(std::string::npos, r.out.find("cpu \n")) << r.out;
    EXPECT_NE(std::string::npos, r.out.find(" GHz - Cores: ")) << r.out;
    // unattended runs store no preferences
    EXPECT_FALSE(std::filesystem::exists(dir / ".halden/Halden Installer.prf"));
    // Written by the shut-down, so finding it shows that the log was still open while the threads
    // were being stopped.
    EXPECT_NE(std::string::npos, log.find("Clean exit from threads.\n"));
}

TEST(X11Startup, WhereTheLogGoes)
{
    struct row {
        const char* name;
        bool home;
        std::vector<const char*> args;
        const char* log;          // in the folder; null: none
        const char* printed;      // on standard output
    };
    // LOGPATH stands for a path inside the temporary folder, which exists only once the loop runs;
    // it is filled in both in the options and in the expected output.
    const row rows[] = {
        {"the home folder", true, {}, "Halden Installer Log.txt", ""},
        {"--log_path", true, {"--log_path=LOGPATH"}, "x.txt", "Log path changed to: LOGPATH\n"},
        {"no HOME: the working folder", false, {}, "Log.txtHalden Installer Log.txt", ""},
        {"a crash reporter writes none", true, {"--report_crash=1"}, nullptr, ""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        temp_dir dir;
        // without HOME the preferences go to the application's own folder
        std::filesystem::create_directories(dir / "Output/preferences");
        const std::string log_path = dir / "x.txt";
        // A variable of its own, because args only holds pointers and the text has to last until
        // the child has run.
        const std::string option = "--log_path=" + log_path;
        std::vector<const char*> args = r.args;
        for (const char*& a : args)
            if (std::string(a) == "--log_path=LOGPATH") a = option.c_str();
        const child_result c = run_in_child([&] { start_and_report(dir, r.home, args); });
        EXPECT_EQ(0, c.status) << c.out;
        std::string printed = r.printed;
        // The 7 is the length of LOGPATH. Rows that expect no output leave the text empty, and the
        // search below then succeeds on anything.
        if (size_t at = printed.find("LOGPATH"); at != std::string::npos) printed.replace(at, 7, log_path);
        EXPECT_NE(std::string::npos, c.out.find(printed)) << c.out;
        // Looks only at the top level, so preferences in subfolders do not count. Comparing the
        // whole list shows that the log is where it should be and also that no second one was
        // written.
        std::vector<std::string> files;
        for (const auto& e : std::filesystem::directory_iterator(dir.path()))
            if (e.is_regular_file()) files.push_back(e.path().filename());
        EXPECT_EQ(r.log ? std::vector<std::string>{r.log} : std::vector<std::string>{}, files);
        if (r.log) {
            // Position 0 means that the file begins with the header line and nothing was logged
            // ahead of it.
            EXPECT_EQ(0u, read_file(dir / r.log).find("Installer log.txt for "));
        }
    }
}

// Translators find the texts a table lacks where the log goes (the home
// folder, or --log_path's folder), not in the working folder.
TEST(X11Startup, UntranslatedStringsGoWhereTheLogGoes)
{
    struct row {
        const char* name;
        const char* log_option;   // under the test's folder; null: none
        const char* folder;       // where the log and the file go
    };
    const row rows[] = {
        {"the home folder", nullptr, "home/"},
        {"--log_path", "logs/x.txt", "logs/"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        temp_dir dir;
        std::filesystem::create_directories(dir / "home");
        std::filesystem::create_directories(dir / "logs");
        // The slash binds tighter than the plus, so the path is joined first and the option's name
        // put in front. Without a log path the language option is simply given twice, which keeps
        // the argument list the same length.
        const std::string option = r.log_option ? "--log_path=" + dir / r.log_option : "--lang=de";
        const child_result c = run_in_child([&] {
            // Home, log folder and working folder are three different places here, so a file in
            // the wrong one cannot pass for the right one.
            setenv("HOME", (dir / "home").c_str(), 1);
            if (chdir(dir.path().c_str()) != 0) return;
            halden_log_stop();
            cmdline = UTL_cmdline();
            font_from_enum(font_std)->tex_dirty = 1;   // as start_and_report: the atlas again
            std::vector<const char*> args = {"halden-installer", "--lang=de", "--missing_strings", option.c_str()};
            ZAZOVO_init(int(args.size()), args.data());
            // A text without a translation, looked up while the program runs; the shut-down
            // follows before the parent reads the file.
            UTL_translate_string("A text no table holds");
            ZAZOVO_finishup(1);
        });
        EXPECT_EQ(0, c.status) << c.out;
        // The text stands on both sides of the ==== signs, the right one being the place for the
        // translation.
        EXPECT_NE(std::string::npos, read_file(dir / r.folder + UTL_untranslated_file_name)
                                         .find("STRING A text no table holds====A text no table holds\n"));
        EXPECT_FALSE(std::filesystem::exists(dir / UTL_untranslated_file_name));
    }
}

namespace {
// Installed as the alert's stop in the child. It prints first and then runs the real stop, so the
// line in the output proves that the alert came through here; the unattended row expects no such
// line.
void stop_and_say_so()
{
    std::printf("stopped in order\n");
    ZAZOVO_stop_in_order();
}
} // namespace

// Fatal alerts before the window stands, each in a child: the text form, the
// framed box in the log, the orderly stop of start-up and status 1; under
// "--qa_script" only the box and status 1 at once.
TEST(FatalAlerts, StopInOrderAndExitWithOne)
{
    struct row {
        const char* name;
        std::vector<const char*> args;
        ZAZOVO_alert_mode_t mode;
        std::string printed;
    };
    // The alert's third and fourth lines are passed empty and still take a line each, hence the
    // two blank lines before "Sorry.".
    const std::string text_form = "Corvane Error:\nOut of disk\nNo room left.\n\n\nSorry.\n";
    const row rows[] = {
        {"mode 2", {}, ZAZOVO_alert_stop, text_form + "stopped in order\n"},
        {"mode 3", {}, ZAZOVO_alert_assert, text_form + "stopped in order\n"},
        {"mode 3 unattended", {"--qa_script"}, ZAZOVO_alert_assert, ""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        temp_dir dir;
        const child_result c = run_in_child_with_log(dir / "log.txt", [&] {
            std::vector<const char*> args = r.args;
            args.insert(args.begin(), "halden-installer");
            cmdline = UTL_cmdline();
            // Has to happen before the alert, which behaves differently under "--qa_script".
            cmdline.init_unix(int(args.size()), args.data());
            ZAZOVO_set_alert_stop(stop_and_say_so);
            // Selects the text form: with no window standing, the alert prints to standard output.
            system_info_writable.window_ready = false;
            ZAZOVO_alert("Out of disk", "No room left.", "", "", r.mode, "src/install/w.cpp", 7);
            // Must never be reached. The output is compared as a whole, so an alert that returned
            // would fail the test through this line.
            std::printf("went on\n");
        });
        EXPECT_EQ(1, c.status);
        EXPECT_EQ(r.printed, c.out);
        const std::string log = read_file(dir / "log.txt");
        // The box has to be in the log for all three rows, the unattended one included, although
        // that one prints nothing.
        const std::string rule = "E/SYS: +" + std::string(79, '-') + "\n";
        EXPECT_NE(std::string::npos, log.find(rule)) << log;
        EXPECT_NE(std::string::npos, log.find("E/SYS: | Out of disk\n")) << log;
        // Only the file's name is shown: "src/install/w.cpp" and 7 become (w.cpp:7).
        EXPECT_NE(std::string::npos, log.find("E/SYS: | (w.cpp:7)\n")) << log;
    }
}
