// WIN_choosers: GTK's entry points by name, its folder and file dialogs, and
// the fall-back to the in-window chooser.
// [SECTION] GTK by name
// [SECTION] folder dialogs
// [SECTION] file dialogs
#include "WIN_choosers.h"
#include "WIN_say.h"

#include "WIN_app_hooks.h"
#include "LIN_dl.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// ---------------------------------------------------------------------------
// [SECTION] GTK by name

namespace {

typedef int gboolean;
// Laid out as GLib's own node, data before next, because GSList_to_vector walks the list directly
// instead of calling into GLib.
struct GSList {
    void* data;
    GSList* next;
};
typedef void GtkWidget;   // every widget, dialog and chooser is only passed along

// Each button is created with one of these ids and gtk_dialog_run returns the id pressed. Closing
// the dialog window gives another negative value, so callers test for ACCEPT alone and treat
// everything else as a cancel.
constexpr int GTK_RESPONSE_ACCEPT = -3;
constexpr int GTK_RESPONSE_CANCEL = -6;

// These pointers are null until load_gtk succeeds, so a call through any of them must come after a
// check of gtk_initialized.
gboolean (*p_gtk_init_check)(int* argc, char*** argv);
GtkWidget* (*p_gtk_file_chooser_dialog_new)(const char* title, GtkWidget* parent, int action,
                                            const char* first_button_text, ...);
int (*p_gtk_dialog_run)(GtkWidget* dialog);
char* (*p_gtk_file_chooser_get_filename)(GtkWidget* chooser);
GSList* (*p_gtk_file_chooser_get_filenames)(GtkWidget* chooser);
void (*p_g_free)(void* mem);
void (*p_g_slist_free)(GSList* list);
gboolean (*p_gtk_events_pending)();
gboolean (*p_gtk_main_iteration)();
void (*p_gtk_widget_destroy)(GtkWidget* widget);
char* (*p_g_filename_to_utf8)(const char* text, long len, unsigned long* bytes_read, unsigned long* bytes_written,
                              void** error);
gboolean (*p_gtk_file_chooser_set_filename)(GtkWidget* chooser, const char* name);
void (*p_gtk_file_chooser_set_create_folders)(GtkWidget* chooser, gboolean on);
void (*p_gtk_file_chooser_set_do_overwrite_confirmation)(GtkWidget* chooser, gboolean on);
void (*p_gtk_file_chooser_set_select_multiple)(GtkWidget* chooser, gboolean on);
void (*p_gtk_file_chooser_set_extra_widget)(GtkWidget* chooser, GtkWidget* extra);
GtkWidget* (*p_gtk_label_new)(const char* text);

// Pairs each symbol name with the pointer that LIN_dl_load fills; the null row ends the table. A
// pointer added above needs a row here, or it stays null and the first call through it crashes.
const LIN_dl_function gtk_functions[] = {
    {"gtk_init_check", LIN_dl_slot(p_gtk_init_check), true},
    {"gtk_file_chooser_dialog_new", LIN_dl_slot(p_gtk_file_chooser_dialog_new), true},
    {"gtk_dialog_run", LIN_dl_slot(p_gtk_dialog_run), true},
    {"gtk_file_chooser_get_filename", LIN_dl_slot(p_gtk_file_chooser_get_filename), true},
    {"gtk_file_chooser_get_filenames", LIN_dl_slot(p_gtk_file_chooser_get_filenames), true},
    {"g_free", LIN_dl_slot(p_g_free), true},
    {"g_slist_free", LIN_dl_slot(p_g_slist_free), true},
    {"gtk_events_pending", LIN_dl_slot(p_gtk_events_pending), true},
    {"gtk_main_iteration", LIN_dl_slot(p_gtk_main_iteration), true},
    {"gtk_widget_destroy", LIN_dl_slot(p_gtk_widget_destroy), true},
    {"g_filename_to_utf8", LIN_dl_slot(p_g_filename_to_utf8), true},
    {"gtk_file_chooser_set_filename", LIN_dl_slot(p_gtk_file_chooser_set_filename), true},
    {"gtk_file_chooser_set_create_folders", LIN_dl_slot(p_gtk_file_chooser_set_create_folders), true},
    {"gtk_file_chooser_set_do_overwrite_confirmation",
     LIN_dl_slot(p_gtk_file_chooser_set_do_overwrite_confirmation), true},
    {"gtk_file_chooser_set_select_multiple", LIN_dl_slot(p_gtk_file_chooser_set_select_multiple), true},
    {"gtk_file_chooser_set_extra_widget", LIN_dl_slot(p_gtk_file_chooser_set_extra_widget), true},
    {"gtk_label_new", LIN_dl_slot(p_gtk_label_new), true},
    {nullptr, nullptr, false},
};

const char* const k_gtk_locations[] = {"libgtk-3.so.0", "libgtk-x11-2.0.so.0", nullptr};
std::vector<std::string> g_test_names;          // GTK_set_library_names
// Points into the strings of g_test_names, so the two must change together.
std::vector<const char*> g_test_locations;      // their texts, null-ended

void* gtk_lib = nullptr;   // stays open once loaded
bool gtk_initialized = false;

const char* const* gtk_locations()
{
    return g_test_locations.empty() ? k_gtk_locations : g_test_locations.data();
}

bool load_gtk()
{
    // A failed load leaves gtk_lib null, so the next request tries again; after a success the
    // table is not loaded a second time.
    if (!gtk_lib) gtk_lib = LIN_dl_load(gtk_locations(), gtk_functions);
    return gtk_lib != nullptr;
}

// gtk_init_check with the program's name as its one argument
bool init_with_program_name()
{
    static char name[] = "installer";
    static char* args[] = {name, nullptr};
    // GTK may rewrite the count and the pointer it is given, so it gets these locals, fresh on
    // each call.
    int argc = 1;
    char** argv = args;
    return GTK_init(&argc, &argv);
}

// gtk_main_iteration blocks when nothing is pending, so each step is guarded by
// gtk_events_pending.
void drain_events()
{
    while (p_gtk_events_pending()) p_gtk_main_iteration();
}

// No GTK main loop runs between dialogs. The second drain lets GTK process the destruction;
// without it the closed dialog could stay on screen.
void finish_dialog(GtkWidget* dialog)
{
    drain_events();
    p_gtk_widget_destroy(dialog);
    drain_events();
}

GtkWidget* new_dialog(const char* title, int action, const char* accept_text)
{
    // The buttons are text and response id pairs ended by the null. The action is a
    // WIN_get_file_path_t passed as a plain int: its values 0, 1 and 2 equal GTK's open, save and
    // select-folder actions, so that enum must not be renumbered.
    GtkWidget* dialog = p_gtk_file_chooser_dialog_new(title, nullptr, action, "gtk-cancel", GTK_RESPONSE_CANCEL,
                                                      accept_text, GTK_RESPONSE_ACCEPT, nullptr);
    if (!dialog) WIN_say("File chooser dialog creation unsuccessfull.\n");
    return dialog;
}

// The folder dialog; label and default_path may be null (none).
char* folder_dialog(const char* title, const char* label, const char* accept_text, const char* default_path)
{
    if (!gtk_initialized) {
        WIN_say("init_gtk must be called prior call to GTK_pick_folder.\n");
        return nullptr;
    }
    GtkWidget* dialog = new_dialog(title, WIN_file_folder, accept_text);
    if (!dialog) return nullptr;
    // A refused starting folder is only reported; the dialog still opens.
    if (default_path && !p_gtk_file_chooser_set_filename(dialog, default_path))
        WIN_say("Problem setting default path.\n");
    if (label) {
        if (GtkWidget* extra = p_gtk_label_new(label))
            p_gtk_file_chooser_set_extra_widget(dialog, extra);
        else
            WIN_say("Problem creating new label.");
    }
    char* result = nullptr;
    if (p_gtk_dialog_run(dialog) == GTK_RESPONSE_ACCEPT) {
        if (char* name = p_gtk_file_chooser_get_filename(dialog)) {
            // The length -1 means the name is null-terminated. A name that cannot be converted
            // leaves result null, which the caller sees as a cancel.
            if (char* utf8 = p_g_filename_to_utf8(name, -1, nullptr, nullptr, nullptr)) {
                // Copied with strdup because callers release the result with free, while GLib's
                // own strings must go back through g_free.
                result = strdup(utf8);
                p_g_free(utf8);
            }
            p_g_free(name);
        }
    }
    finish_dialog(dialog);
    return result;
}

// Takes over the list: each name is copied and then freed, and the nodes go last because the loop
// still reads their next pointers. A null list adds nothing.
void GSList_to_vector(GSList* list, std::vector<std::string>& out)
{
    for (GSList* item = list; item; item = item->next) {
        out.emplace_back(static_cast<const char*>(item->data));
        p_g_free(item->data);
    }
    p_g_slist_free(list);
}

} // namespace

void GTK_set_library_names(const std::vector<std::string>& names)
{
    g_test_names = names;
    // The old pointers refer to strings just replaced, so the list is rebuilt from nothing. Two
    // names give three entries, the last one null; no names give an empty list, which makes
    // gtk_locations return the built-in names. Once gtk_lib is set, new names have no effect.
    g_test_locations.clear();
    for (const std::string& n : g_test_names) g_test_locations.push_back(n.c_str());
    if (!g_test_locations.empty()) g_test_locations.push_back(nullptr);
}

bool GTK_init(int* argc, char*** argv)
{
    if (gtk_initialized) return true;
    if (!load_gtk()) return false;
    // When this fails, for instance without a display, the library stays loaded and the next call
    // repeats only this step.
    if (p_gtk_init_check(argc, argv)) gtk_initialized = true;
    return gtk_initialized;
}

// ---------------------------------------------------------------------------
// [SECTION] folder dialogs

char* GTK_pick_folder(const char* title, const char* label, const char* accept_text, const char* default_path)
{
    // Both texts reach folder_dialog non-null, so its label and starting-folder steps are always
    // attempted here.
    return folder_dialog(title, label ? label : "", accept_text, default_path ? default_path : "");
}

char* WIN_pick_folder(const char* title, const char* label, const char* accept_text, const char* default_path)
{
    // Once GTK is up its answer is final: a cancel returns null and does not open the in-window
    // chooser as a second dialog.
    if (init_with_program_name()) return GTK_pick_folder(title, label, accept_text, default_path);
    std::string path = default_path ? default_path : "";
    auto chooser = WIN_get_app_hooks().folder_chooser;
    // path carries the starting folder in and the choice out. strdup keeps the ownership the same
    // as on the GTK route, so the caller frees either result alike.
    if (chooser && chooser(999, file_type_folder, &path)) return strdup(path.c_str());
    return nullptr;
}

void WIN_get_folder_path_to_open_or_save_to(const std::string& title, const std::string& accept_text, int,
                                            std::string& path)
{
    if (init_with_program_name()) {
        // no label and no starting folder: nothing for GTK to refuse
        if (char* chosen = folder_dialog(title.c_str(), nullptr, accept_text.c_str(), nullptr)) {
            path = chosen;
            std::free(chosen);
        }
        // Returns after a cancel as well, with path untouched, so the user is not asked twice.
        return;
    }
    // The hook writes to a separate string, so path keeps its value if the hook changes its
    // argument and then reports no choice.
    std::string start;
    auto chooser = WIN_get_app_hooks().folder_chooser;
    if (chooser && chooser(999, file_type_folder, &start)) path = start;
}

// ---------------------------------------------------------------------------
// [SECTION] file dialogs

bool WIN_get_file_path_internal(WIN_get_file_path_t kind, const std::string& title, const std::string& accept_text,
                                int, bool multiple, std::vector<std::string>& paths)
{
    init_with_program_name();
    // The flag is tested first because p_gtk_init_check is still null when the library did not
    // load. There is no in-window fall-back for files, so the request ends here.
    if (!gtk_initialized || !p_gtk_init_check(nullptr, nullptr)) {
        WIN_say("gtk_init_check failed to initilaize GTK+\n");
        return false;
    }
    GtkWidget* dialog = new_dialog(title.c_str(), kind, accept_text.c_str());
    if (!dialog) return false;
    if (kind == WIN_file_save) {
        p_gtk_file_chooser_set_create_folders(dialog, 1);
        p_gtk_file_chooser_set_do_overwrite_confirmation(dialog, 1);
    }
    if (multiple) p_gtk_file_chooser_set_select_multiple(dialog, 1);

    bool result = false;
    if (p_gtk_dialog_run(dialog) == GTK_RESPONSE_ACCEPT) {
        if (multiple) {
            // The names are added after whatever paths already holds, and accepting counts as
            // success even if the list came back empty.
            GSList_to_vector(p_gtk_file_chooser_get_filenames(dialog), paths);
            result = true;
        } else {
            if (char* name = p_gtk_file_chooser_get_filename(dialog)) {
                paths.emplace_back(name);
                p_g_free(name);
                // back() is the name just added, so earlier entries do not affect the result. An
                // empty name stays in paths although the call returns false.
                result = !paths.back().empty();
            }
        }
    }
    finish_dialog(dialog);
    return result;
}

void WIN_get_file_path_internal_single(WIN_get_file_path_t kind, const std::string& title,
                                       const std::string& accept_text, int, bool, std::string& path)
{
    // Starts empty, so the size test below counts only this dialog's answer. A cancel or missing
    // GTK leaves it empty and path unchanged, which is the only sign the caller gets.
    std::vector<std::string> paths;
    WIN_get_file_path_internal(kind, title, accept_text, 0, false, paths);
    if (paths.size() == 1) path = paths[0];
}

void WIN_get_file_path_to_open(const std::string& title, const std::string& accept_text, int, std::string& path)
{
    WIN_get_file_path_internal_single(WIN_file_open, title, accept_text, 0, false, path);
}

void WIN_get_file_path_to_save_to(const std::string& title, const std::string& accept_text, int, std::string& path)
{
    WIN_get_file_path_internal_single(WIN_file_save, title, accept_text, 0, false, path);
}

bool WIN_get_multi_file_path_from_user(const std::string& title, const std::string& accept_text, int,
                                       std::vector<std::string>& paths)
{
    // Unlike the single-file calls, this one passes the result on, so a caller can tell a cancel
    // from an accepted dialog.
    return WIN_get_file_path_internal(WIN_file_open, title, accept_text, 0, true, paths);
}
