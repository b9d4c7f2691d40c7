// wizard: Back and Next targets, the open rule and one frame's transition.
#include "wizard.h"

#include "ins_globals.h"

#include <algorithm>

// Works out where Back and Next lead within a wizard's ordered steps and carries out a frame's
// move between steps. wizard_transition settles the target, closes the old step and only then
// hands a new one to wizard_open. wizard_quit_asked closes the step but leaves g_wizard as it is.
wizard_func::wizard_func(wizard_collection* owner, std::string_view name)
    : owner(owner), name(name)
{
}

wizard_func* g_wizard = nullptr;

namespace {

// The index of the step's first occurrence, or -1.
long index_of(const std::vector<std::unique_ptr<wizard_func>>& steps, const wizard_func* step)
{
    const auto at = std::find_if(steps.begin(), steps.end(), [&](const auto& s) { return s.get() == step; });
    return at == steps.end() ? -1 : long(at - steps.begin());
}

} // namespace

wizard_func* wizard_collection::prev_for_step(const wizard_func* step) const
{
    if (steps.empty()) return nullptr;
    if (steps.front().get() == step) return parent;
    const long i = index_of(steps, step);
    // A null step can match a null entry in the list, so it is turned away here even when index_of
    // finds one.
    if (i < 0 || !step) return nullptr;
    for (long j = i - 1; j >= 0; --j)
        if (steps[size_t(j)] && !steps[size_t(j)]->skip_back()) return steps[size_t(j)].get();
    return parent;
}

wizard_target wizard_collection::next_for_step(const wizard_func* step) const
{
    const long i = step ? index_of(steps, step) : -1;
    if (i < 0) return {};
    // With three steps, index 2 gives 3 == 3 and so quit, while index 1 leads to the step at 2.
    if (size_t(i) + 1 == steps.size()) return wizard_target::quit();
    return steps[size_t(i) + 1].get();
}

wizard_func* wizard_open(wizard_func* step)
{
    for (;;) {
        // Set before open runs, so code called from open already sees this step as current.
        g_wizard = step;
        wizard_func* answer = step->open();
        if (answer == step) return step;
        step = answer;
    }
}

wizard_transition_result wizard_transition(wizard_func* old_step, wizard_target proposal,
                                           const wizard_acted& acted)
{
    wizard_target target = proposal;
    ins_btn_type control = ins_btn_continue;
    if (acted.choice) target = *acted.choice;
    if (acted.next) target = *acted.next;
    if (acted.back) {
        target = acted.back;
        control = ins_btn_back;
    }
    g_wizard = old_step;
    if (target == wizard_target(old_step) || target.is_none()) return {wizard_outcome::stayed, old_step};
    // When go() itself proposed another step, the old one is not asked, even if a button overrode
    // the target.
    if (proposal == wizard_target(old_step) && !old_step->check_can_close(control))
        return {wizard_outcome::refused, old_step};
    old_step->close();
    if (target.is_quit()) return {wizard_outcome::quit, old_step};
    if (target.is_launch()) return {wizard_outcome::launch, old_step};
    return {wizard_outcome::opened, wizard_open(target.step())};
}

bool wizard_quit_asked(wizard_func* step)
{
    if (!step->check_can_close(ins_btn_quit)) return false;
    step->close();
    return true;
}
