// The fixture of texture tests on the real driver: the pixel window open, the
// thread layer started and the texture table guarded while a test runs.
// The manager's start-up (tman.TEX_init) is the test's to call.
#pragma once
#include "pixel_window.h"
#include "texture_table_guard.h"

#include "THREAD_layer.h"

#include <memory>

namespace halden_test {

class texture_window_test : public testing::Test {
protected:
    void SetUp() override
    {
        pixel_window_open(w, h);
        if (HasFatalFailure()) return;
        if (!THREAD_is_inited()) THREAD_init();
        table = std::make_unique<texture_table_guard>();
    }
    void TearDown() override
    {
        table.reset();
        pixel_window_close();
    }

    int w = 0, h = 0;
    std::unique_ptr<texture_table_guard> table;
};

} // namespace halden_test
