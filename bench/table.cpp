// A table of 500,000 rows of 4 columns, its cells made on demand, scrolled
// one page per frame for 300 frames in a window under llvmpipe: the table
// widget drawn through the batched draw context (each frame ends with
// glFinish) against GTK 3's tree view in fixed-height mode over a list store
// of the same rows, in a window of the same size on the same display,
// scrolled by the same steps (each frame drawn into the window and the
// display synced). Prints milliseconds per frame and the ratio (above 1:
// the table is faster). GTK is opened at run time as the choosers open it;
// without it only our side is printed. Needs an X display: scripts/run-bench
// runs it under scripts/with-display.
#include "lib/bench_time.h"

#include "pnl_table.h"
#include "pnl_table_content.h"

#include "LIN_dl.h"
#include "TEX_png.h"
#include "UTL_app_info.h"
#include "OGL_context.h"
#include "OGL_draw_context.h"
#include "OGL_extensions.h"
#include "OGL_font.h"
#include "OGL_legacy.h"
#include "OGL_shader.h"
#include "OGL_sub_vbo.h"
#include "OGL_transform.h"
#include "OGL_viewport.h"
#include "colr.h"
#include "window_mgr.h"
#include "wins.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Both sizes are fixed before main runs, and both sides read them, so the table and the tree view
// are measured over the same rows and frames. The larger numbers are the full run, the smaller
// ones a short run.
const int k_rows = bench_pick(500000, 500);
constexpr int k_columns = 4;
const int k_frames = bench_pick(300, 2);
// In pixels. 500,000 rows make the table 9,000,000 pixels tall, which a float still holds exactly,
// being below 2^24 (16,777,216). Beyond about 932,000 rows the height would pass that limit and
// could be rounded.
constexpr float k_row_height = 18;

// Both sides take their strings from here, so they lay out the same text. The longest text two
// ints can give is 34 characters, which fits the buffer with its terminator.
std::string row_text(int column, int row)
{
    char buf[48];
    std::snprintf(buf, sizeof buf, "Row %d column %d", row, column);
    return buf;
}

// Stores no cells: each request formats its text anew, so the cost of making a cell is part of our
// frame time. The tree view's strings are instead all stored before its clock starts.
class big_content : public pnl_table_content {
public:
    int get_num_columns() override { return k_columns; }
    int get_num_rows() override { return k_rows; }
    void get_nth_cell(int column, int row, pnl_cell_content& cell) override
    {
        cell.kind = cell_text;
        // Row numbers grow upwards in the table, so the index is turned round: with 500,000 rows,
        // row 499,999 at the top reads "Row 0" and row 0 at the bottom reads "Row 499999". The GTK
        // list, filled from 0 downwards, then reads the same.
        cell.text = row_text(column, k_rows - 1 - row);   // the first row at the top
    }
    // From here on the overrides only satisfy the interface: nothing is edited, selected or
    // dragged in this run.
    void set_nth_cell(int, int, const pnl_cell_content&) override {}
    void select_cell(int, int) override {}
    void disclose_cell(int, int) override {}
    std::string get_nth_header(int) override { return {}; }
    int can_drag_to(int) override { return 0; }
    void do_drag_to(int) override {}
    int external_drag(int, int, float, float, float*, int) override { return 0; }
};

// The interface palette the cells' colours come from, in a folder of its own
// made the application folder (a missing palette is looked for again at
// every colour change, which a user's installation never sees).
std::string make_palette_folder()
{
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal. The return at the end copies it into a string before the array goes
    // away.
    char dir[] = "/tmp/bench_table.XXXXXX";
    if (!mkdtemp(dir)) return {};
    const std::string folder = std::string(dir) + "/Resources/bitmaps/interface/";
    std::system(("mkdir -p '" + folder + "'").c_str());
    unsigned char px[16 * 16 * 3];
    for (int i = 0; i < 16 * 16; ++i) {
        // i / 16 is the pixel row, and the three bits of the band switch red, green and blue
        // between 40 and 255. Pixel row 10 is in band 5 (binary 101): red and blue 255, green 40.
        // The eight bands thus get eight different colours.
        const int band = (i / 16) / 2;   // eight bands of two rows
        px[i * 3] = (unsigned char)(band & 1 ? 255 : 40);
        px[i * 3 + 1] = (unsigned char)(band & 2 ? 255 : 40);
        px[i * 3 + 2] = (unsigned char)(band & 4 ? 255 : 40);
    }
    const TEX_image_desc d{GL_RGB, 16, 16, 0, 0};
    TEX_save_png(folder + "palette.png", d, px);
    return dir;
}

// Seconds per frame of ours: the table scrolled down one page per frame from the top.
double run_ours(int w, int h)
{
    // Needs a current GL context, which main checks for. The buffers come up before the draw
    // context and go down after it.
    g_vbo.init(OGL_vbo_vertex_bytes, OGL_vbo_index_bytes);
    OGL_draw_context ctx;
    ctx.init(OGL_draw_context_vertex_bytes, OGL_draw_context_index_bytes);
    glExt.glViewport(0, 0, w, h);
    OGL_Viewport(0, 0, w, h);
    // One unit is one pixel, with the origin at the bottom left and y upwards. With the identity
    // modelview set below, the table's bounds are window pixels directly.
    glProjOrthof(0, float(w), 0, float(h), -1, 1);
    OGL_MatrixMode(GL_MODELVIEW);
    OGL_LoadIdentity();
    glExt.glDisable(GL_CULL_FACE);

    // Declared before the table, which is given its address, so that it is destroyed after it.
    big_content content;
    pnl_table table(&content, 0, k_row_height);
    for (int i = 0; i < k_columns; ++i) table.set_column_width(i, float(w) / k_columns, 0);
    const int total = int(k_rows * k_row_height);
    const int visible[4] = {0, 0, w, h};
    auto frame = [&](int n) {
        // a scroller moves the table under a fixed visible rectangle
        const int top = h + n * h;
        // The top edge starts at the window's top and rises by h each frame, while the bottom edge
        // stays total below it. In a window 768 high, frame 0 has its top at 768 and shows the
        // first page; frame 1 has it at 1536, so the first 768 pixels lie above the window. 300
        // such frames pass 230,400 pixels, or 12,800 rows, far from the end of the full table.
        table.set_bounds(0, top - total, w, top);
        int b[4];
        table.get_bounds(b);
        glExt.glClearColor(0, 0, 0, 1);
        glExt.glClear(GL_COLOR_BUFFER_BIT);
        ctx.start_using_ctx();
        table.draw(&ctx, b, visible);
        ctx.stop_using_ctx();
        // Waits until the drawing is done. Without it the clock would see little more than the
        // handing over of commands, and work could spill into later frames.
        glExt.glFinish();
    };
    for (int i = 0, n = bench_pick(3, 1); i < n; ++i) frame(i);   // warm up: programs and glyphs
    // Each round starts again at frame 0, so all rounds scroll through the same pages and their
    // times can be compared.
    const double s = bench_best_of(3, [&] {
        for (int i = 0; i < k_frames; ++i) frame(i);
    });
    // Has to happen while the GL context still exists, so before main closes the window.
    ctx.kill();
    g_vbo.kill();
    return s / k_frames;
}

// ---------------------------------------------------------------------------
// GTK 3 by name, as the choosers reach it.
using gpointer = void*;
// Has the layout of GLib's GValue: a type id, then two 8-byte slots. GTK steps through an array of
// these by its own idea of their size, so the fields must not be changed or reordered.
struct gvalue {
    unsigned long type;
    union {
        long l;
        double d;
        void* p;
    } data[2];
};
// G_TYPE_STRING: GLib numbers its fundamental types in steps of four, and string is the sixteenth,
// giving 64.
constexpr unsigned long k_gtype_string = 16 << 2;

// These are null until LIN_dl_load has filled them through the list below, so nothing may be
// called before that succeeds. The compiler can't check the signatures against GTK's; GTK's enums
// and gbooleans are passed as int.
int (*p_gtk_init_check)(int*, char***);
gpointer (*p_gtk_window_new)(int);
void (*p_gtk_window_set_default_size)(gpointer, int, int);
gpointer (*p_gtk_scrolled_window_new)(gpointer, gpointer);
void (*p_gtk_container_add)(gpointer, gpointer);
// This and the insert below are the array forms of functions that otherwise take variable
// arguments, so an ordinary function pointer can call them.
gpointer (*p_gtk_list_store_newv)(int, unsigned long*);
void (*p_gtk_list_store_insert_with_valuesv)(gpointer, gpointer, int, int*, gvalue*, int);
gpointer (*p_gtk_tree_view_new_with_model)(gpointer);
void (*p_gtk_tree_view_set_fixed_height_mode)(gpointer, int);
gpointer (*p_gtk_cell_renderer_text_new)();
gpointer (*p_gtk_tree_view_column_new)();
void (*p_gtk_tree_view_column_pack_start)(gpointer, gpointer, int);
void (*p_gtk_tree_view_column_add_attribute)(gpointer, gpointer, const char*, int);
void (*p_gtk_tree_view_column_set_sizing)(gpointer, int);
void (*p_gtk_tree_view_column_set_fixed_width)(gpointer, int);
int (*p_gtk_tree_view_append_column)(gpointer, gpointer);
void (*p_gtk_tree_view_set_headers_visible)(gpointer, int);
void (*p_gtk_widget_show_all)(gpointer);
gpointer (*p_gtk_scrolled_window_get_vadjustment)(gpointer);
void (*p_gtk_adjustment_set_value)(gpointer, double);
double (*p_gtk_adjustment_get_page_size)(gpointer);
int (*p_gtk_events_pending)();
int (*p_gtk_main_iteration)();
int (*p_gtk_main_iteration_do)(int);
void (*p_gtk_container_check_resize)(gpointer);
int (*p_gtk_widget_get_allocated_height)(gpointer);
void (*p_gtk_widget_destroy)(gpointer);
gpointer (*p_gtk_widget_get_window)(gpointer);
void (*p_gtk_widget_draw)(gpointer, gpointer);
gpointer (*p_gdk_cairo_create)(gpointer);
void (*p_cairo_destroy)(gpointer);
gpointer (*p_gdk_display_get_default)();
void (*p_gdk_display_sync)(gpointer);
gvalue* (*p_g_value_init)(gvalue*, unsigned long);
void (*p_g_value_set_string)(gvalue*, const char*);
void (*p_g_value_unset)(gvalue*);
void (*p_g_object_unref)(gpointer);

// Ties each exported name to the pointer it fills; the null entry ends the list. A pointer added
// above needs an entry here too, or it stays null.
const LIN_dl_function k_gtk[] = {
    {"gtk_init_check", LIN_dl_slot(p_gtk_init_check), true},
    {"gtk_window_new", LIN_dl_slot(p_gtk_window_new), true},
    {"gtk_window_set_default_size", LIN_dl_slot(p_gtk_window_set_default_size), true},
    {"gtk_scrolled_window_new", LIN_dl_slot(p_gtk_scrolled_window_new), true},
    {"gtk_container_add", LIN_dl_slot(p_gtk_container_add), true},
    {"gtk_list_store_newv", LIN_dl_slot(p_gtk_list_store_newv), true},
    {"gtk_list_store_insert_with_valuesv", LIN_dl_slot(p_gtk_list_store_insert_with_valuesv), true},
    {"gtk_tree_view_new_with_model", LIN_dl_slot(p_gtk_tree_view_new_with_model), true},
    {"gtk_tree_view_set_fixed_height_mode", LIN_dl_slot(p_gtk_tree_view_set_fixed_height_mode), true},
    {"gtk_cell_renderer_text_new", LIN_dl_slot(p_gtk_cell_renderer_text_new), true},
    {"gtk_tree_view_column_new", LIN_dl_slot(p_gtk_tree_view_column_new), true},
    {"gtk_tree_view_column_pack_start", LIN_dl_slot(p_gtk_tree_view_column_pack_start), true},
    {"gtk_tree_view_column_add_attribute", LIN_dl_slot(p_gtk_tree_view_column_add_attribute), true},
    {"gtk_tree_view_column_set_sizing", LIN_dl_slot(p_gtk_tree_view_column_set_sizing), true},
    {"gtk_tree_view_column_set_fixed_width", LIN_dl_slot(p_gtk_tree_view_column_set_fixed_width), true},
    {"gtk_tree_view_append_column", LIN_dl_slot(p_gtk_tree_view_append_column), true},
    {"gtk_tree_view_set_headers_visible", LIN_dl_slot(p_gtk_tree_view_set_headers_visible), true},
    {"gtk_widget_show_all", LIN_dl_slot(p_gtk_widget_show_all), true},
    {"gtk_scrolled_window_get_vadjustment", LIN_dl_slot(p_gtk_scrolled_window_get_vadjustment), true},
    {"gtk_adjustment_set_value", LIN_dl_slot(p_gtk_adjustment_set_value), true},
    {"gtk_adjustment_get_page_size", LIN_dl_slot(p_gtk_adjustment_get_page_size), true},
    {"gtk_events_pending", LIN_dl_slot(p_gtk_events_pending), true},
    {"gtk_main_iteration", LIN_dl_slot(p_gtk_main_iteration), true},
    {"gtk_main_iteration_do", LIN_dl_slot(p_gtk_main_iteration_do), true},
    {"gtk_container_check_resize", LIN_dl_slot(p_gtk_container_check_resize), true},
    {"gtk_widget_get_allocated_height", LIN_dl_slot(p_gtk_widget_get_allocated_height), true},
    {"gtk_widget_destroy", LIN_dl_slot(p_gtk_widget_destroy), true},
    {"gtk_widget_get_window", LIN_dl_slot(p_gtk_widget_get_window), true},
    {"gtk_widget_draw", LIN_dl_slot(p_gtk_widget_draw), true},
    {"gdk_cairo_create", LIN_dl_slot(p_gdk_cairo_create), true},
    {"cairo_destroy", LIN_dl_slot(p_cairo_destroy), true},
    {"gdk_display_get_default", LIN_dl_slot(p_gdk_display_get_default), true},
    {"gdk_display_sync", LIN_dl_slot(p_gdk_display_sync), true},
    {"g_value_init", LIN_dl_slot(p_g_value_init), true},
    {"g_value_set_string", LIN_dl_slot(p_g_value_set_string), true},
    {"g_value_unset", LIN_dl_slot(p_g_value_unset), true},
    {"g_object_unref", LIN_dl_slot(p_g_object_unref), true},
    {nullptr, nullptr, false},
};

// Handles the events already waiting. gtk_main_iteration blocks when there are none, hence the
// test before each call.
void settle()
{
    while (p_gtk_events_pending()) p_gtk_main_iteration();
}

// Seconds per frame of the tree view, or a negative value without GTK 3.
double run_gtk(int w, int h)
{
    const char* const names[] = {"libgtk-3.so.0", nullptr};
    // The order matters: p_gtk_init_check is itself one of the loaded pointers. It returns 0 when
    // no display can be opened, where plain gtk_init would end the program.
    if (!LIN_dl_load(names, k_gtk) || !p_gtk_init_check(nullptr, nullptr)) return -1;
    unsigned long types[k_columns];
    for (unsigned long& t : types) t = k_gtype_string;
    gpointer store = p_gtk_list_store_newv(k_columns, types);
    // Says which store column each value goes to. It has to list as many columns as k_columns.
    int columns[k_columns] = {0, 1, 2, 3};
    // g_value_init demands zeroed memory. The braces give it for the first row, and g_value_unset
    // restores it for each later one.
    gvalue values[k_columns] = {};
    for (int r = 0; r < k_rows; ++r) {
        for (int c = 0; c < k_columns; ++c) {
            p_g_value_init(&values[c], k_gtype_string);
            // Copies the text, so the temporary string may die at the end of this line.
            p_g_value_set_string(&values[c], row_text(c, r).c_str());
        }
        // Position -1 appends, so row 0 ends up at the top. The store keeps its own copies, which
        // lets the values be unset straight after.
        p_gtk_list_store_insert_with_valuesv(store, nullptr, -1, columns, values, k_columns);
        for (gvalue& v : values) p_g_value_unset(&v);
    }
    gpointer window = p_gtk_window_new(0);
    p_gtk_window_set_default_size(window, w, h);
    gpointer scrolled = p_gtk_scrolled_window_new(nullptr, nullptr);
    p_gtk_container_add(window, scrolled);
    gpointer view = p_gtk_tree_view_new_with_model(store);
    p_g_object_unref(store);   // the view keeps it
    p_gtk_tree_view_set_headers_visible(view, 0);
    for (int c = 0; c < k_columns; ++c) {
        gpointer col = p_gtk_tree_view_column_new();
        gpointer text = p_gtk_cell_renderer_text_new();
        p_gtk_tree_view_column_pack_start(col, text, 1);
        p_gtk_tree_view_column_add_attribute(col, text, "text", c);
        p_gtk_tree_view_column_set_sizing(col, 2);   // fixed
        p_gtk_tree_view_column_set_fixed_width(col, w / k_columns);
        p_gtk_tree_view_append_column(view, col);
    }
    // Requires every column to have fixed sizing, which the loop above has set. The view then
    // takes one height for all rows and need not measure each of them.
    p_gtk_tree_view_set_fixed_height_mode(view, 1);
    p_gtk_container_add(scrolled, view);
    p_gtk_widget_show_all(window);
    // the first layout runs on the frame clock: wait for the view to get its size
    for (const double until = bench_now() + 10; p_gtk_widget_get_allocated_height(view) < h / 2 && bench_now() < until;)
        p_gtk_main_iteration_do(0);
    settle();
    gpointer adj = p_gtk_scrolled_window_get_vadjustment(scrolled);
    gpointer display = p_gdk_display_get_default();
    // The wait above gives up after ten seconds. A view still under half the window's height was
    // never laid out properly, so its times would mean nothing and no comparison is reported.
    if (p_gtk_widget_get_allocated_height(view) < h / 2) return -1;
    // The page is the height of the visible part, so page * n brings up the nth page, as the
    // rising top edge does for the table.
    const double page = p_gtk_adjustment_get_page_size(adj);
    auto frame = [&](int n) {
        p_gtk_adjustment_set_value(adj, page * n);
        settle();
        p_gtk_container_check_resize(window);   // what the frame clock's layout step would do
        gpointer cr = p_gdk_cairo_create(p_gtk_widget_get_window(window));
        p_gtk_widget_draw(window, cr);
        p_cairo_destroy(cr);
        // The counterpart of glFinish: it waits until the X server has handled the requests sent
        // so far, so their cost falls within this frame.
        p_gdk_display_sync(display);
    };
    for (int i = 0, n = bench_pick(3, 1); i < n; ++i) frame(i);
    const double s = bench_best_of(3, [&] {
        for (int i = 0; i < k_frames; ++i) frame(i);
    });
    p_gtk_widget_destroy(window);
    settle();
    return s / k_frames;
}

} // namespace

int main()
{
    ZAZOVO_setres(1);
    if (!OGL_current_ctx()) {
        std::printf("table: no GL window\n");
        return 1;
    }
    const std::string folder = make_palette_folder();
    if (folder.empty()) return 1;
    // Set before the first draw, as the cells' colours come from the palette in this folder. The
    // slash is added because the returned path has none.
    app_info::writable()->app_folder = folder + "/";
    // Copied now because the window is closed before the tree view is built to the same size.
    const int w = wins.window_w, h = wins.window_h;
    const double ours = run_ours(w, h);
    // The fonts' GL objects and the bound shader belong to the context, so they are let go before
    // the window closes.
    OGL_font::forget_gl_objects();
    OGL_shader::unbind_shaders();
    ZAZOVO_setres(0);
    std::system(("rm -rf '" + folder + "'").c_str());
    // Runs only after our window is closed, so the two never compete for the display.
    const double theirs = run_gtk(w, h);
    if (theirs < 0) {
        std::printf("table of %d x %d cells scrolled a page a frame in %d x %d: %.2f ms a frame; no GTK 3 to "
                    "compare with\n",
                    k_rows, k_columns, w, h, ours * 1e3);
        return 0;
    }
    std::printf("table of %d x %d cells scrolled a page a frame in %d x %d: table %.2f ms a frame, GTK 3 tree view "
                "(fixed height) %.2f ms ratio %.3f\n",
                k_rows, k_columns, w, h, ours * 1e3, theirs * 1e3, theirs / ours);
    bench_result_row("table_scroll", ours, theirs);
    std::fflush(stdout);
    return 0;
}
