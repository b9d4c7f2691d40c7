// The wizard steps' common ground: the drawing fixture of the button toolkit
// with its scripted mouse (each frame() sets the pointer and button 0 before
// the step draws), a small wizard around the step under test, and one page
// per frame as the frame driver hands it out.
#pragma once
#include "../imui/imui_fixture.h"

#include "engine_globals_guard.h"
#include "test_support.h"
#include "ins_globals.h"
#include "wizard.h"

#include <memory>
#include <string>

namespace halden_test {

// A step that only stays: what comes before and after the step under test.
class still_step : public wizard_func {
public:
    using wizard_func::wizard_func;
    wizard_target go(wizard_screen&) override { return this; }
};

// before, the step, after: Back and Next of the step are real steps.
template <typename Step>
class one_step_wizard : public wizard_collection {
public:
    template <typename... Args>
    explicit one_step_wizard(Args&&... args) : wizard_collection(nullptr)
    {
        before = add_step(std::make_unique<still_step>(this, "before"));
        step = add_step(std::make_unique<Step>(this, std::forward<Args>(args)...));
        after = add_step(std::make_unique<still_step>(this, "after"));
    }
    still_step* before;
    Step* step;
    still_step* after;
};

class StepTest : public ControlTest {
protected:
    void TearDown() override
    {
        g_wizard = nullptr;
        ControlTest::TearDown();
    }
    // One frame of the step: a fresh page, go(), the answer kept in `went`.
    wizard_screen page(wizard_func* step)
    {
        wizard_screen s;
        went = step->go(s);
        return s;
    }
    wizard_target went;
    engine_globals_guard globals_;
    restore_on_exit<stg_class> stg_saved_{stg};
};

} // namespace halden_test
