// qtim: the frame end, screenshots and the capture side of movie recording.
// [SECTION] module state
// [SECTION] the frame end
// [SECTION] screenshots
// [SECTION] recording
// [SECTION] capture
#include "qtim.h"

#include "FILE_paths.h"
#include "OGL_extensions.h"
#include "OGL_immediate.h"
#include "OGL_legacy.h"
#include "OGL_state.h"
#include "OGL_transform.h"
#include "OGL_viewport.h"
#include "TEX_png.h"
#include "UTL_log.h"
#include "UTL_translate.h"
#include "ZAZOVO_alert.h"
#include "async_avi_writer.h"
#include "tman.h"
#include "wins.h"
#include "xtim.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

qtim_class qtim;

// ---------------------------------------------------------------------------
// [SECTION] module state
namespace {

constexpr int k_buffer_count = 4;
constexpr int k_shot_bound = 4096;
constexpr int k_shot_fallback_bound = 2048;

// Everything the recorder keeps beside qtim, main thread only.
struct qtim_module_state {
    std::unique_ptr<async_avi_writer> avi_writer;
    GLuint pbo_id = 0;      // the pack buffer, made by the first background recording, kept for the run
    int pbo_has_data = 0;   // it holds a capture that has not been handed over
    // Seconds of frame time since the last capture; grows while nothing
    // records, so a recording's first capture falls due at once.
    float this_frame_duration = 0.0f;
    // Set when a recording's first capture fell due (and was skipped);
    // cleared when a recording starts.
    int running = 0;
};
qtim_module_state g_qtim;

// No fog, one texture unit, unlit, opaque, no depth test or writes, the
// capture texture on unit 0.
void capture_texture_state()
{
    OGL_setstate_HALDENBAD(ogl_fog_off, 1, ogl_lit_off, ogl_al_opaque, ogl_deR_off, ogl_deW_off);
    tman.bind_ref(qtim_capture_tex_ref, 0);
}

bool in_background()
{
    return glExt.pbo_avail && qtim.capture_in_background;
}

// Pixel units with the origin at the window's lower left corner, where
// glReadPixels starts, whatever projection, viewport and scissors the frame
// left; all of it is put back afterwards.
class window_pixel_space {
public:
    window_pixel_space(int w, int h) : ctx_(OGL_current_ctx())
    {
        was_modelview_ = ctx_->cur_matrix == ctx_->mv_matrix;
        std::copy(ctx_->cur_viewport, ctx_->cur_viewport + 4, viewport_);
        scissor_ = ctx_->scissor_enabled != 0;
        if (scissor_) OGL_scissors_end();
        glProjPushMatrix();
        glProjOrthof(0, float(w), 0, float(h), -1, 1);
        OGL_MatrixMode(GL_MODELVIEW);
        OGL_PushMatrix();
        OGL_LoadIdentity();
        OGL_Viewport(0, 0, w, h);
    }
    ~window_pixel_space()
    {
        OGL_MatrixMode(GL_MODELVIEW);
        OGL_PopMatrix();
        glProjPopMatrix();
        // a record that never saw a viewport has the window's, which is set already
        if (viewport_[2] > 0 && viewport_[3] > 0) OGL_Viewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
        if (scissor_) OGL_scissors_restart();
        if (!was_modelview_) OGL_MatrixMode(GL_PROJECTION);
    }
    window_pixel_space(const window_pixel_space&) = delete;
    window_pixel_space& operator=(const window_pixel_space&) = delete;

private:
    OGL_context* ctx_;
    bool was_modelview_ = true;
    bool scissor_ = false;
    int viewport_[4] = {};
};

} // namespace

void qtim_reset_module_state()
{
    qtim.mov_stop_thread();
    g_qtim = qtim_module_state{};   // the pack buffer's name went with its context
}

async_avi_writer* qtim_avi_writer()
{
    return g_qtim.avi_writer.get();
}

int qtim_jpeg_quality(int quality)
{
    return int(std::clamp(float(quality) * 45.0f + 10.0f, 10.0f, 100.0f));
}

// ---------------------------------------------------------------------------
// [SECTION] the frame end

void qtim_class::mov_per_frame()
{
    if (screenshot_requested) take_screenshot();

    g_qtim.this_frame_duration += xtim.frame_dt;
    const bool fixed_step = xtim.step_per_frame != 0.0f;
    if (fixed_step) g_qtim.this_frame_duration = xtim.step_per_frame;

    if (record_state == 2 && (!g_qtim.avi_writer || g_qtim.avi_writer->did_complete_shutdown())) {
        g_qtim.avi_writer.reset();
        record_state = 0;
    }

    if (record_state == 1 && g_qtim.avi_writer && g_qtim.avi_writer->first_error.load() != 0) {
        const err_code_t error = err_code_t(g_qtim.avi_writer->first_error.load());
        mov_stoprecord();
        halden_log_write(halden_log_error, "MOV", "Recording halted due to error: %d\n", int(error));
        // The alert may run frames of its own, which can finish the stop and
        // free the writer: nothing below touches it.
        ZAZOVO_ALERT(UTL_translate_string("Video recording has been halted due to an error:"), error_str(error),
                     UTL_translate_string("The video that was being recorded is damaged and cannot be used."), "",
                     ZAZOVO_alert_notice);
    }

    const float per_second = frame_rate / float(time_multiplier);
    const bool due = double(g_qtim.this_frame_duration) >= 1.0 / double(per_second) || fixed_step;
    if (due && record_state == 1) {
        if (!g_qtim.running) {
            g_qtim.running = 1;   // the very first due capture of a recording is skipped
        } else {
            mov_memorize_screen();
            OGL_sbuff();
            mov_compress_screen();
            g_qtim.this_frame_duration = 0.0f;
            return;
        }
    }
    OGL_sbuff();
}

void qtim_class::draw_stuff_after_qt_capture_and_sbuff()
{
    OGL_sbuff();
}

// ---------------------------------------------------------------------------
// [SECTION] screenshots

qtim_shot_region qtim_screenshot_region(int window_w, int window_h, int bound)
{
    qtim_shot_region r{};
    r.w = std::clamp(window_w, 0, bound);
    r.h = std::clamp(window_h, 0, bound);
    r.x = int(float(window_w - r.w) * 0.5f);
    r.y = int(float(window_h - r.h) * 0.5f);
    return r;
}

void qtim_class::take_screenshot()
{
    screenshot_requested = 0;
    qtim_shot_region r = qtim_screenshot_region(wins.window_w, wins.window_h, k_shot_bound);
    unsigned char* pixels = scratch_array ? scratch_array : TEX_scratch_storage();
    unsigned char* allocated = nullptr;
    if (r.bytes() > size_t(scratch_array_bytes)) {
        allocated = static_cast<unsigned char*>(qtim_alloc(static_cast<unsigned long>(r.bytes())));
        if (allocated)
            pixels = allocated;
        else
            r = qtim_screenshot_region(wins.window_w, wins.window_h, k_shot_fallback_bound);
    }
    std::unique_ptr<unsigned char, decltype(&std::free)> owned(allocated, &std::free);

    glExt.glReadPixels(r.x, r.y, r.w, r.h, GL_RGB, GL_UNSIGNED_BYTE, pixels);

    const err_code_t folder = qtim_make_output_folder();
    if (folder) {
        halden_log_write(halden_log_warn, "MOV", "Screenshot not written: no output folder (%s)",
                         error_str(folder).c_str());
        return;
    }
    // a name taken between the test and the creation moves on to the next
    FILE* file = nullptr;
    std::string path;
    for (int n = 1; !file;) {
        n = gimme_png_mov_paths_from(".png", n, path);
        set_path_to_full(path);
        file = std::fopen(path.c_str(), "wbxe");
        if (!file && errno != EEXIST) {
            halden_log_write(halden_log_warn, "MOV", "Screenshot %s not written: %s", path.c_str(),
                             std::strerror(errno));
            return;
        }
        ++n;
    }
    const TEX_image_desc desc{unsigned(GL_RGB), r.w, r.h, 0, 0};
    if (!TEX_write_png(file, path, desc, pixels))   // a failed file is removed
        halden_log_write(halden_log_warn, "MOV", "Screenshot %s could not be written", path.c_str());
}

// ---------------------------------------------------------------------------
// [SECTION] recording

void qtim_class::mov_startrecord()
{
    if (g_qtim.avi_writer) mov_stop_thread();   // never two writers: the old one would never be joined
    x_res = (x_res + 1) & ~1;
    const int w = wins.window_w, h = wins.window_h;
    y_res = w > 0 ? h * x_res / w : 0;
    y_res = (y_res + 1) & ~1;
    g_qtim.avi_writer = std::make_unique<async_avi_writer>("movie", x_res, y_res, double(frame_rate),
                                                      qtim_jpeg_quality(quality), k_buffer_count);
    record_state = 1;
    g_qtim.pbo_has_data = 0;
    g_qtim.running = 0;   // each recording skips its own first due capture
    if (in_background()) {
        if (!g_qtim.pbo_id) glExt.glGenBuffers(1, &g_qtim.pbo_id);
        glExt.glBindBuffer(GL_PIXEL_PACK_BUFFER, g_qtim.pbo_id);
        glExt.glBufferData(GL_PIXEL_PACK_BUFFER, GLsizeiptr(x_res) * y_res * 4, nullptr, GL_STREAM_READ);
        glExt.glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    }
}

void qtim_class::mov_stoprecord()
{
    record_state = 2;
    if (g_qtim.avi_writer) g_qtim.avi_writer->async_start_shutdown();
    tman.unload_texture(qtim_capture_tex_ref);
}

void qtim_class::mov_stop_thread()
{
    if (record_state == 1) mov_stoprecord();
    if (record_state == 1 || record_state == 2) {
        if (g_qtim.avi_writer) g_qtim.avi_writer->block_for_shutdown();
        g_qtim.avi_writer.reset();
        record_state = 0;
    }
}

// ---------------------------------------------------------------------------
// [SECTION] capture

void qtim_class::mov_memorize_screen()
{
    const int w = wins.window_w, h = wins.window_h;
    if (!tman.tex_loaded(qtim_capture_tex_ref) || tman.tex_dx_tot(qtim_capture_tex_ref) != float(w) ||
        tman.tex_dy_tot(qtim_capture_tex_ref) != float(h))
        tman.load_texture_mem_idx(qtim_capture_tex_ref, tex_no_pow2_warning_a | tex_prefer_png | tex_rgb, nullptr, w,
                                  h, 1, "QT movie capture tex");
    capture_texture_state();
    glExt.glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, w, h);
}

void qtim_class::mov_compress_screen()
{
    const int w = x_res, h = y_res;
    const bool background = in_background();
    // the first background capture only fills the pack buffer
    const bool priming = !g_qtim.pbo_has_data && background;
    video_compress_task* task = nullptr;
    if (!priming) {
        if (!g_qtim.avi_writer) return;
        task = g_qtim.avi_writer->get_next_empty_buffer(xtim.step_per_frame != 0.0f ? 200 : 0);
        if (!task) {   // compression or the disk is behind: drop this frame
            ++g_qtim.avi_writer->dropped_frames;
            return;
        }
        if (!task->get_input_memory()) {
            // its buffers could not be allocated: back in the queue, so stopping still counts it
            g_qtim.avi_writer->return_unused(task);
            return;
        }
        if (background && g_qtim.pbo_has_data) {
            glExt.glBindBuffer(GL_PIXEL_PACK_BUFFER, g_qtim.pbo_id);
            glExt.glGetBufferSubData(GL_PIXEL_PACK_BUFFER, 0, GLsizeiptr(w) * h * 4, task->get_input_memory());
            glExt.glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
        }
    }

    {
        window_pixel_space space(wins.window_w, wins.window_h);
        capture_texture_state();
        // drawn upside down, so the bottom-up read-back holds the top row first
        OGL_glBegin(GL_QUADS);
        OGL_TexCoord2f(0, 1);
        OGL_Vertex2f(0, 0);
        OGL_TexCoord2f(0, 0);
        OGL_Vertex2f(0, float(h));
        OGL_TexCoord2f(1, 0);
        OGL_Vertex2f(float(w), float(h));
        OGL_TexCoord2f(1, 1);
        OGL_Vertex2f(float(w), 0);
        OGL_glEnd();
    }

    if (background) {
        glExt.glBindBuffer(GL_PIXEL_PACK_BUFFER, g_qtim.pbo_id);
        glExt.glReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8, nullptr);
        glExt.glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    } else {
        glExt.glReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8, task->get_input_memory());
    }
    if (!priming) g_qtim.avi_writer->send_frame(task);
    g_qtim.pbo_has_data = 1;
}
