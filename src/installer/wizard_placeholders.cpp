// wizard_placeholders: each stand-in is one step that shows its wizard's name.
#include "wizard_placeholders.h"

namespace placeholder {

namespace {

// Builds a wizard around a single step, so prev_for_step leads straight to the parent and
// next_for_step gives quit.
class stand_in_step : public wizard_func {
public:
    stand_in_step(wizard_collection* owner, const char* wizard_name) : wizard_func(owner, wizard_name) {}
    wizard_target go(wizard_screen& screen) override
    {
        screen.title = name;
        screen.back = owner->prev_for_step(this);
        screen.next = owner->next_for_step(this);
        screen.show_prefs = 1;
        // Answering itself keeps the step current until a control acts.
        return this;
    }
};

} // namespace

stand_in_wizard::stand_in_wizard(wizard_func* parent, const char* wizard_name) : wizard_collection(parent)
{
    // The base, with its parent, is already built here, so the step can take this as owner.
    add_step(std::make_unique<stand_in_step>(this, wizard_name));
}

full_install_wizard::full_install_wizard(wizard_func* parent, int skip_welcome)
    : stand_in_wizard(parent, "full_install_wizard"), skip_welcome(skip_welcome)
{
}

} // namespace placeholder
