// The input harness's --transition: two controllers filling the window, red
// under and blue pushed over it with a slide or a flip, run by the toolkit's
// per-frame driver and, when asked, held at one point of the transition.
#include "transition.h"

#include "OGL_draw_context.h"
#include "colr.h"
#include "gui_controller_transition.h"
#include "gui_widget.h"
#include "gui_widget_controller.h"
#include "gui_widget_tree.h"
#include "wins.h"
#include "xtim.h"

#include <cstdio>
#include <memory>
#include <string>

namespace {

class fill_widget : public gui_widget {
public:
    fill_widget(const char* name, int slot) : gui_widget(nullptr, 0), m_name(name), m_slot(slot) {}
    void draw(OGL_draw_context* ctx, int const* bounds, int const*) override
    {
        OGL_draw_rounded_box(ctx, bounds, 0, m_slot, 1.0f);
    }
    gui_event_result click_down(float x, float y, int, int) override
    {
        std::printf("transition down %s %d %d\n", m_name, int(x), int(y));
        std::fflush(stdout);
        return gui_ate_it;
    }

private:
    const char* m_name;
    int m_slot;
};

struct transition_run {
    std::unique_ptr<gui_widget_controller> red, blue;
    float hold = -1;   // the fraction of the run shown, or -1 to let it play
    float duration = 2;
    int frames = 0;
};
std::unique_ptr<transition_run> g_transition;

} // namespace

void start_transition_run(const std::string& option)
{
    auto run = std::make_unique<transition_run>();
    const std::size_t colon = option.find(':');
    if (colon != std::string::npos) run->hold = std::stof(option.substr(colon + 1));
    colr.col_assign(126, 1, 0, 0);   // slots no part of the program uses
    colr.col_assign(127, 0, 0, 1);
    int screen[4];
    gui_get_screen_bounds(screen);
    run->red = std::make_unique<gui_widget_controller>("red");
    run->blue = std::make_unique<gui_widget_controller>("blue");
    run->red->set_this_as_my_root_widget(new fill_widget("red", 126));
    run->blue->set_this_as_my_root_widget(new fill_widget("blue", 127));
    run->red->get_root_widget()->set_bounds(screen);   // laid out as if it had been on screen
    gui_widget_controller_transition* in = nullptr;
    if (option.rfind("flip", 0) == 0) in = new gui_flip_transition(run->duration, true);
    else in = new gui_slide_transition(run->duration, gui_slide_transition::mode_push, gui_slide_transition::dir_left);
    gui_widget_controller::set_root_controller(run->red.get());
    gui_widget_controller::push_widget_controller_OBSOLETE(run->blue.get(), in, nullptr);
    g_transition = std::move(run);
}

void transition_frame()
{
    if (!g_transition) return;
    if (g_transition->hold >= 0 && gui_widget_controller::current_transition)
        gui_widget_controller::current_transition_start_time = xtim.real_time - g_transition->hold * g_transition->duration;
    gui_widget_controller::LEGACY_do_widgets_per_frame();
    if (++g_transition->frames == 3) {
        std::printf("transition ready %d\n", wins.window_h);
        std::fflush(stdout);
    }
}

void end_transition_run()
{
    if (!g_transition) return;
    while (!gui_widget_controller::controller_stack.empty())
        gui_widget_controller::pop_widget_controller_OBSOLETE(nullptr, gui_no_transition);
    g_transition.reset();
}

