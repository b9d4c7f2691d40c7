// Interface pictures for widget drawing tests: a private installation folder
// whose "Resources/bitmaps/interface/" holds pictures the tests paint with
// ImageMagick (knob.png, 30 x 30; palette.png, 16 x 16 in eight bands of two
// rows, entry 0 at the bottom), a texture table of its own, and a draw
// context in a batch. Teardown lets the resource cache and the framebuffer
// library go while GL is current, then the table and the folder.
// The GL side is the subclass's: the recording table (theme_test) or the
// window under Xvfb (theme_window_test).
#pragma once

#include <gtest/gtest.h>

#include "gl_recorder.h"
#include "pixel_window.h"
#include "test_support.h"
#include "texture_table_guard.h"

#include "OGL_draw_context.h"
#include "OGL_framebuffer.h"
#include "OGL_legacy.h"
#include "OGL_shader.h"
#include "OGL_sub_vbo.h"
#include "UTL_app_info.h"
#include "colr.h"
#include "gui_fbo_cache.h"
#include "gui_theme.h"
#include "gui_widget_controller.h"
#include "mnw.h"
#include "tman.h"
#include "wins.h"
#include "xtim.h"

#include <memory>
#include <optional>
#include <string>

namespace widgets_test {

// The palette's bands from the bottom: entry k is k_palette[k].
inline constexpr int k_palette[8][3] = {
    {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {0, 255, 255}, {255, 0, 255}, {255, 255, 255}, {0, 0, 0},
};

class theme_base : public testing::Test {
protected:
    // Call with GL current (recorded or real).
    void open_theme()
    {
        gui_toolkit_init();
        saved_folder_ = app_info::instance()->app_folder;
        app_info::writable()->app_folder = dir.path();
        halden_test::run_command("mkdir -p '" + interface_dir() + "'");
        picture("knob.png", 30, 30, "#808080");
        std::string bands;
        for (int k = 7; k >= 0; --k) {   // -append stacks downwards: the last band is the bottom one
            char c[32];
            std::snprintf(c, sizeof c, "#%02x%02x%02x", k_palette[k][0], k_palette[k][1], k_palette[k][2]);
            bands += std::string(" -size 16x2 xc:'") + c + "'";
        }
        halden_test::run_command("convert" + bands + " -append PNG24:'" + interface_dir() + "palette.png'");
        table.emplace();
        // the white texture that flat fills draw with
        auto* px = static_cast<unsigned char*>(std::malloc(16));
        std::fill(px, px + 16, 255);
        tman.load_texture_mem_idx(tman_ref_white, 0x2, px, 2, 2, 1, "white");
        saved_time_ = xtim.real_time;
        std::copy(colr.rgb[gui_palette_slot], colr.rgb[gui_palette_slot] + 3, saved_slot_);
        saved_mnw_x_ = mnw.mouse_x;
        saved_mnw_y_ = mnw.mouse_y;
        ctx.init(OGL_draw_context_vertex_bytes, OGL_draw_context_index_bytes);
        ctx.start_using_ctx();
    }
    void close_theme()
    {
        ctx.layers.clear();
        ctx.kill();
        gui_theme_reset();
        gui_fbo_cache_reset();
        table.reset();
        xtim.real_time = saved_time_;
        std::copy(saved_slot_, saved_slot_ + 3, colr.rgb[gui_palette_slot]);
        mnw.mouse_x = saved_mnw_x_;
        mnw.mouse_y = saved_mnw_y_;
        app_info::writable()->app_folder = saved_folder_;
    }

    std::string interface_dir() const { return dir / "Resources/bitmaps/interface/"; }
    // A flat w x h picture in the interface folder.
    void picture(const std::string& name, int w, int h, const char* colour, const char* kind = "PNG32:")
    {
        halden_test::run_command("convert -size " + std::to_string(w) + "x" + std::to_string(h) + " xc:'" + colour +
                                 "' " + kind + "'" + interface_dir() + name + "'");
    }

    halden_test::temp_dir dir;
    std::optional<halden_test::texture_table_guard> table;
    OGL_draw_context ctx;

private:
    std::string saved_folder_;
    float saved_time_ = 0, saved_mnw_x_ = 0, saved_mnw_y_ = 0;
    float saved_slot_[3] = {};   // the palette's colour slot
};

// On the recording GL table at a 640 x 480 window.
class theme_test : public theme_base {
protected:
    void SetUp() override
    {
        g_vbo.init(OGL_vbo_vertex_bytes, OGL_vbo_index_bytes);
        saved_w_ = wins.window_w;
        saved_h_ = wins.window_h;
        saved_scale_ = wins.interface_scale;
        wins.window_w = 640;
        wins.window_h = 480;
        wins.interface_scale = 1;
        open_theme();
        rc.gl.clear();
    }
    void TearDown() override
    {
        close_theme();
        wins.window_w = saved_w_;
        wins.window_h = saved_h_;
        wins.interface_scale = saved_scale_;
        g_vbo.kill();
        OGL_legacy_forget_programs();
        OGL_shader::unbind_shaders();
    }

    // Everything queued so far, drawn into the recorder.
    const std::vector<halden_test::gl_draw>& drawn()
    {
        ctx.stop_using_ctx();
        return rc.gl.draws();
    }

    halden_test::gl_recorded_context rc;

private:
    int saved_w_ = 0, saved_h_ = 0;
    float saved_scale_ = 0;
};

// On the real driver under Xvfb, GL in window pixels; read GL_BACK.
class theme_window_test : public theme_base {
protected:
    void SetUp() override
    {
        halden_test::pixel_window_open(w, h);
        if (HasFatalFailure()) return;
        open_theme();
    }
    void TearDown() override
    {
        close_theme();
        OGL_framebuffer::mObjNow = nullptr;
        OGL_framebuffer::mTypeNow = fbo_type_plain;
        halden_test::pixel_window_close();
    }

    int w = 0, h = 0;
};

} // namespace widgets_test
