// The folder and file choosers: GTK 3 and GTK 2 as this machine has them,
// driven by xdotool once their dialog is on a screen of the test's own (so
// no other test's keys reach it); a library list
// without GTK, or whose library lacks an entry point, for the fall-back to
// the in-window chooser. Each case runs in a child process: GTK, once
// loaded and initialised, stays so for the process, and GTK 2 and GTK 3
// cannot share one.
#include "display_fixture.h"
#include "gtk_dialog_script.h"
#include "private_xvfb.h"
#include "test_support.h"

#include "BTN_chooser.h"
#include "WIN_app.h"
#include "WIN_choosers.h"
#include "gl_recorder.h"
#include "texture_table_guard.h"
#include "tman.h"
#include "keys.h"
#include "wins.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <thread>

using namespace halden_test;

namespace {

// Answers the dialog titled `title` with `path` typed into its location
// entry, or cancels it when `path` is empty. On its own thread, as the
// dialog runs modally on the calling one.
class dialog_driver {
public:
    dialog_driver(const std::string& title, const std::string& path = "")
    {
        const std::string run = path.empty() ? "cancel_dialog '" + title + "'" : "answer_dialog '" + title + "' '" + path + "'";
        const std::string script = k_gtk_dialog_script + run + "\n";
        thread_ = std::thread([script] {
            std::string command = "sh -c '" + quote(script) + "' >&2";
            if (std::system(command.c_str()) != 0) std::fprintf(stderr, "dialog driver failed\n");
        });
    }
    ~dialog_driver() { thread_.join(); }

private:
    static std::string quote(const std::string& s)
    {
        std::string out;
        for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return out;
    }
    std::thread thread_;
};

// A case whose typed keys went astray on a loaded machine is run again, up
// to three times, each in a fresh child on a fresh screen.
template <class Body>
child_result run_dialog_case(Body body, const std::vector<std::string>& wanted)
{
    child_result c;
    for (int attempt = 0; attempt < 3; ++attempt) {
        private_xvfb screen;
        if (screen.name().empty()) continue;
        c = run_in_child([&] {
            setenv("DISPLAY", screen.name().c_str(), 1);
            body();
        });
        bool all = c.status == 0 && count_of(c.out, "dialog driver failed") == 0;
        for (const std::string& w : wanted) all = all && count_of(c.out, w) == 1;
        if (all) break;
    }
    return c;
}

// Paths are typed from "~", the test's own folder: the dialog's completion
// then lists a folder of one entry instead of a busy /tmp, whose late
// listing could complete over keys already typed.
void typed_from_home(const temp_dir& dir) { setenv("HOME", dir.path().c_str(), 1); }

void print_result(const char* what, char* chosen)
{
    std::printf("%s: %s\n", what, chosen ? chosen : "(null)");
    std::free(chosen);
}

// In a child without a display: the in-window chooser, where a request
// falls back to it, draws on the recording GL table and is cancelled with
// Escape at its first round, printing "in-window chooser on <screen> at
// level <its ancestors' drop-down selection>".
class in_window_choosers_cancel {
public:
    in_window_choosers_cancel()
    {
        auto* px = static_cast<unsigned char*>(std::malloc(16));   // the list's folder icons
        tman.load_texture_mem_idx(451, 0x2, px, 2, 2, 1, "sheet");
        // the round's events: Escape, where the X connection's would come
        WIN_set_x_pump(WIN_x_pump{[] { return -1; }, [] {
                                      std::printf("in-window chooser on %d at level %d\n", wins.cur_id,
                                                  btn_chooser.BTN_chooser_level);
                                      keys.handle_key(27, 27, tolk_DownFlag);
                                  }});
    }
    ~in_window_choosers_cancel() { WIN_set_x_pump(WIN_x_pump{}); }

private:
    gl_recorded_context gl;
    texture_table_guard table;
};

} // namespace

TEST(X11Chooser, Gtk3FolderDialogReturnsTheTypedFolderOrNothing)
{
    temp_dir dir;
    const std::string folder = dir / "picked folder";
    ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
    child_result c = run_dialog_case([&] {
        typed_from_home(dir);
        {
            dialog_driver drive("Pick one", "~/picked folder/");
            print_result("first", WIN_pick_folder("Pick one", "A label", "Choose", dir.path().c_str()));
        }
        {
            dialog_driver drive("Pick again");
            print_result("second", WIN_pick_folder("Pick again", "A label", "Choose", dir.path().c_str()));
        }
    }, {"first: " + folder + "\n", "second: (null)\n"});
    ASSERT_EQ(0, c.status) << c.out;
    EXPECT_EQ(1, count_of(c.out, "Trying 'libgtk-3.so.0'\n")) << "loaded once for both requests:\n" << c.out;
    EXPECT_EQ(0, count_of(c.out, "Trying 'libgtk-x11-2.0.so.0'")) << c.out;
    EXPECT_EQ(1, count_of(c.out, "first: " + folder + "\n")) << c.out;
    EXPECT_EQ(1, count_of(c.out, "second: (null)\n")) << c.out;
}

TEST(X11Chooser, Gtk3OpenDialogFillsThePathOnlyWhenChosen)
{
    temp_dir dir;
    const std::string file = dir / "a file.txt";
    write_file(file, "x");
    child_result c = run_dialog_case([&] {
        typed_from_home(dir);
        std::string path = "unchanged";
        {
            dialog_driver drive("Open it");
            WIN_get_file_path_to_open("Open it", "Open", 0, path);
        }
        std::printf("cancelled: %s\n", path.c_str());
        {
            dialog_driver drive("Open it", "~/a file.txt");
            WIN_get_file_path_to_open("Open it", "Open", 0, path);
        }
        std::printf("chosen: %s\n", path.c_str());
    }, {"cancelled: unchanged\n", "chosen: " + file + "\n"});
    ASSERT_EQ(0, c.status) << c.out;
    EXPECT_EQ(1, count_of(c.out, "cancelled: unchanged\n")) << c.out;
    EXPECT_EQ(1, count_of(c.out, "chosen: " + file + "\n")) << c.out;
}

TEST(X11Chooser, OnlyGtk2ShowsTheGtk2Dialog)
{
    temp_dir dir;
    child_result c = run_dialog_case([&] {
        GTK_set_library_names({"libgtk-halden-absent.so.0", "libgtk-x11-2.0.so.0"});
        dialog_driver drive("Pick with two");
        print_result("picked", WIN_pick_folder("Pick with two", "", "Choose", dir.path().c_str()));
    }, {"picked: (null)\n"});
    ASSERT_EQ(0, c.status) << c.out;
    const size_t first = c.out.find("Trying 'libgtk-halden-absent.so.0'\n");
    const size_t second = c.out.find("Trying 'libgtk-x11-2.0.so.0'\n");
    ASSERT_NE(std::string::npos, first) << c.out;
    EXPECT_LT(first, second) << c.out;
    EXPECT_EQ(1, count_of(c.out, "picked: (null)\n")) << c.out;
    EXPECT_EQ(0, count_of(c.out, "dialog driver failed")) << "the GTK 2 dialog was found:\n" << c.out;
}

TEST(Chooser, WithoutGtkFoldersGoToTheInWindowChooserAndFilesFail)
{
    child_result c = run_in_child([] {
        GTK_set_library_names({"libgtk-halden-absent.so.0", "libgtk-halden-absent-2.so.0"});
        in_window_choosers_cancel cancel;
        btn_chooser.BTN_chooser_level = 7;
        print_result("first", WIN_pick_folder("Pick", "", "Choose", "/tmp/start here/"));
        print_result("second", WIN_pick_folder("Pick", "", "Choose", "/tmp/start here/"));
        std::string folder = "unchanged";
        WIN_get_folder_path_to_open_or_save_to("Pick", "Choose", 0, folder);
        std::string file = "unchanged";
        WIN_get_file_path_to_open("Open", "Open", 0, file);
        std::vector<std::string> files;
        std::printf("multi %d %zu\n", int(WIN_get_multi_file_path_from_user("Open", "Open", 0, files)), files.size());
        std::printf("folder %s file %s\n", folder.c_str(), file.c_str());
    });
    ASSERT_EQ(0, c.status) << c.out;
    // every request tries both libraries again
    EXPECT_EQ(5, count_of(c.out, "Trying 'libgtk-halden-absent.so.0'\nTrying 'libgtk-halden-absent-2.so.0'\n"))
        << c.out;
    // "/tmp/start here/" starts in its parent, "/tmp/" (level 1 of "/", "/tmp/");
    // the installation folder, which no level names, has only "/" to offer
    EXPECT_EQ(2, count_of(c.out, "in-window chooser on 999 at level 1\n")) << c.out;
    EXPECT_EQ(1, count_of(c.out, "in-window chooser on 999 at level 0\n")) << c.out;
    EXPECT_EQ(1, count_of(c.out, "first: (null)\n")) << c.out;
    EXPECT_EQ(1, count_of(c.out, "second: (null)\n")) << c.out;
    EXPECT_EQ(2, count_of(c.out, "gtk_init_check failed to initilaize GTK+\n")) << c.out;
    EXPECT_EQ(1, count_of(c.out, "multi 0 0\n")) << c.out;
    EXPECT_EQ(1, count_of(c.out, "folder unchanged file unchanged\n")) << c.out;
}

TEST(Chooser, ALibraryWithoutAnEntryPointIsRefused)
{
    child_result c = run_in_child([] {
        GTK_set_library_names({"libdbus-1.so.3"});
        in_window_choosers_cancel cancel;
        print_result("picked", WIN_pick_folder("Pick", "", "Choose", "/tmp/"));
    });
    ASSERT_EQ(0, c.status) << c.out;
    EXPECT_EQ(1, count_of(c.out, "Trying 'libdbus-1.so.3'\nCouldn't load symbol 'gtk_init_check': ")) << c.out;
    EXPECT_EQ(1, count_of(c.out, "picked: (null)\n")) << c.out;
}
