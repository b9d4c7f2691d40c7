// The fixture of the movie recording tests without a display: a private
// installation folder, a pool without workers (threaded GL is off), the
// streaming buffer and the recording GL table at a 640 x 480 window; the
// window size, the clock, the pool, the recording's settings and the GL
// layer's programs put back, and a running recording finished.
#pragma once

#include "gl_recorder.h"
#include "test_support.h"

#include "OGL_legacy.h"
#include "OGL_shader.h"
#include "OGL_sub_vbo.h"
#include "THREAD_layer.h"
#include "UTL_app_info.h"
#include "UTL_log.h"
#include "async_avi_writer.h"
#include "qtim.h"
#include "wins.h"
#include "xtim.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace halden_test {

class movie_fixture : public testing::Test {
protected:
    void SetUp() override
    {
        halden_log_start();
        g_vbo.init(OGL_vbo_vertex_bytes, OGL_vbo_index_bytes);
        saved_pool = std::move(g_threadpool);
        g_threadpool = std::make_unique<UTL_threadpool>(0);
        saved_folder = app_info::instance()->app_folder;
        app_info::writable()->app_folder = dir.path();
        saved_w = wins.window_w;
        saved_h = wins.window_h;
        wins.window_w = 640;
        wins.window_h = 480;
        saved_dt = xtim.frame_dt;
        saved_step = xtim.step_per_frame;
        saved_qtim = qtim;
    }
    void TearDown() override
    {
        qtim_reset_module_state();
        qtim_set_alloc(nullptr);
        qtim = saved_qtim;
        xtim.frame_dt = saved_dt;
        xtim.step_per_frame = saved_step;
        wins.window_w = saved_w;
        wins.window_h = saved_h;
        app_info::writable()->app_folder = saved_folder;
        g_threadpool = std::move(saved_pool);
        g_vbo.kill();
        OGL_legacy_forget_programs();
        OGL_shader::unbind_shaders();
    }

    std::string output(const std::string& name) { return dir / ("Corvane/Output/" + name); }

    // Runs frames that are each a full period long until the writer has been
    // handed `frames` frames (the run's very first due capture is skipped; a
    // frame that finds no free buffer while the writer catches up is dropped).
    void capture_frames(int frames)
    {
        xtim.frame_dt = 1.0f / qtim.frame_rate;
        ASSERT_TRUE(eventually([&] {
            qtim.mov_per_frame();
            return qtim_avi_writer()->next_frame >= frames;
        }));
        ASSERT_EQ(frames, qtim_avi_writer()->next_frame);
    }

    temp_dir dir;
    gl_recorded_context rec;
    std::string saved_folder;
    int saved_w = 0, saved_h = 0;
    float saved_dt = 0, saved_step = 0;
    qtim_class saved_qtim;
    std::unique_ptr<UTL_threadpool> saved_pool;
};

} // namespace halden_test
