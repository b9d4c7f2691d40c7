/*
 * Runs a recogniser's state machine and settles the order in which dependent recognisers report or
 * give way. The gesture calls pass through set_state, which asks the veto hooks and then consults
 * a transition table; send delivers a heard change to the widget, or queues it while a dependency
 * has yet to fail. A failure first releases such queues, then resets finished recognisers. The
 * helper passes walk a copy of the shared active set, since callbacks can change it.
 */
#include "gui_gesture_recognizer.h"

#include "gui_widget.h"

#include <algorithm>

std::set<gui_gesture_recognizer*> gui_gesture_recognizer::s_active_gestures;

namespace {

// heard becomes set_state's answer for an accepted change, so false does not always mean refusal:
// possible to failed is applied and still answers false.
struct transition {
    gesture_state_t from, to;
    bool heard;
};

// Tried in order; any change not listed is refused.
constexpr transition s_allowed_transitions[] = {
    {gs_ready, gs_possible, false},    {gs_possible, gs_ended, true},     {gs_possible, gs_failed, false},
    {gs_ready, gs_possible, false},    {gs_possible, gs_began, true},     {gs_began, gs_changed, true},
    {gs_began, gs_cancelled, true},    {gs_began, gs_ended, true},        {gs_changed, gs_changed, true},
    {gs_changed, gs_cancelled, true},  {gs_changed, gs_ended, true},
};

bool is_running_state(gesture_state_t s)
{
    return s == gs_began || s == gs_changed || s == gs_ended || s == gs_cancelled;
}

gui_gesture_arbiter s_arbiter;

} // namespace

void gui_set_gesture_arbiter(gui_gesture_arbiter const& arbiter)
{
    s_arbiter = arbiter;
}

gui_gesture_recognizer::gui_gesture_recognizer(int id, gesture_type_t type, bool discrete, gui_widget* widget,
                                               std::string const& name)
    : id(id), widget(widget), type(type), discrete(discrete), name(name)
{
    if (widget) widget->add_gesture_recognizer(this);
}

gui_gesture_recognizer::~gui_gesture_recognizer()
{
    end_lifetime();
    // A member recogniser goes before its widget's base: it leaves while both can still be read.
    if (widget) widget->remove_gesture_recognizer(this);
    if (s_arbiter.recognizer_is_dying) s_arbiter.recognizer_is_dying(this);
    // Leaving the set lets a for_each_still_active walk already under way skip this pointer in its
    // copy instead of using freed memory.
    s_active_gestures.erase(this);
}

void gui_gesture_recognizer::require_recognizer_to_fail(gui_gesture_recognizer const* other)
{
    failure_dependencies.insert(other);
}

bool gui_gesture_recognizer::is_active() const
{
    return state == gs_began || state == gs_changed || state == gs_ended;
}

bool gui_gesture_recognizer::is_resettable() const
{
    // Held events keep a finished recogniser from being reset, because reset_internal would
    // discard them before the widget heard them.
    return queued_events.empty() && (state == gs_ended || state == gs_cancelled || state == gs_failed);
}

bool gui_gesture_recognizer::wants_finger_event(bool down, click_event_info_t const& e) const
{
    if (down) {
        if (state == gs_ended || state == gs_cancelled || state == gs_failed) return false;
        return derived_wants_finger_event(true, e);
    }
    if (state != gs_possible && state != gs_began && state != gs_changed) return false;
    return derived_wants_finger_event(false, e);
}

bool gui_gesture_recognizer::set_state(gesture_state_t to)
{
    // Hooks are asked only on leaving gs_possible for began or ended, and the first refusal stops
    // the asking. A refusal becomes a failure, so dependents are released as after any other.
    if (state == gs_possible && (to == gs_began || to == gs_ended)) {
        if ((s_arbiter.can_begin_in_hierarchy && !s_arbiter.can_begin_in_hierarchy(this)) ||
            (delegate && !delegate->delegate_says_gesture_can_begin(this)) ||
            (s_arbiter.is_first_or_can_run_simultaneously && !s_arbiter.is_first_or_can_run_simultaneously(this)))
            to = gs_failed;
    }
    const transition* row = nullptr;
    for (const transition& t : s_allowed_transitions)
        if (t.from == state && t.to == to) {
            row = &t;
            break;
        }
    if (!row) return false;
    state = to;
    if (to == gs_failed) {
        // Dependents must be served while this state still reads gs_failed, since the reset pass
        // returns it to gs_ready. Example: B requires only A to fail and is recognised while A is
        // possible, so B waits in gs_ended with one queued event; when A fails, B delivers it, and
        // the reset pass then readies both.
        gui_gesture_utils::handle_failure(this);
        gui_gesture_utils::reset_resettable_gestures();
    }
    return row->heard;
}

void gui_gesture_recognizer::gesture_becoming_possible()
{
    set_state(gs_possible);
    s_active_gestures.insert(this);
}

void gui_gesture_recognizer::send(gesture_state_t to, gesture_event_t ev, gesture_internal_metadata_t const& m)
{
    if (!set_state(to)) return;
    if (failure_dependencies_are_met()) {
        last_metadata = m;
        if (widget) widget->on_gesture_event(id, ev, m);   // may delete this: nothing follows
    } else {
        // The cast drops the time stamp, and last_metadata keeps its old value: it records only
        // events delivered at once.
        queued_events.emplace_back(ev, static_cast<gesture_metadata_t const&>(m));
    }
}

void gui_gesture_recognizer::gesture_beginning(gesture_internal_metadata_t const& m) { send(gs_began, ge_began, m); }
void gui_gesture_recognizer::gesture_changing(gesture_internal_metadata_t const& m) { send(gs_changed, ge_changed, m); }
void gui_gesture_recognizer::gesture_ending(gesture_internal_metadata_t const& m) { send(gs_ended, ge_ended, m); }
void gui_gesture_recognizer::gesture_recognized(gesture_internal_metadata_t const& m) { send(gs_ended, ge_recognized, m); }

void gui_gesture_recognizer::gesture_failing()
{
    // From gs_ready the table has neither change, so nothing happens. A continuous recogniser that
    // already began is cancelled and its widget told.
    if (discrete || state == gs_possible) {
        set_state(gs_failed);
    } else if (set_state(gs_cancelled)) {
        if (widget) widget->on_gesture_cancelled(id);
    }
}

void gui_gesture_recognizer::die_because_of_dependency()
{
    gesture_failing();
}

bool gui_gesture_recognizer::failure_dependencies_are_running() const
{
    return std::any_of(failure_dependencies.begin(), failure_dependencies.end(),
                       [](gui_gesture_recognizer const* d) { return is_running_state(d->state); });
}

bool gui_gesture_recognizer::failure_dependencies_are_met() const
{
    return std::all_of(failure_dependencies.begin(), failure_dependencies.end(),
                       [](gui_gesture_recognizer const* d) { return d->state == gs_failed; });
}

bool gui_gesture_recognizer::is_finally_free_of_dependencies() const
{
    return !queued_events.empty() && failure_dependencies_are_met();
}

bool gui_gesture_recognizer::is_dead_because_of_dependencies() const
{
    // One that already holds queued events is not counted as dead, even while a dependency runs.
    return queued_events.empty() && failure_dependencies_are_running();
}

void gui_gesture_recognizer::fire_queued_events()
{
    // by index: a delivery may queue more, or delete the widget and this recogniser with it
    gui_watched<gui_gesture_recognizer> self(this);
    for (size_t i = 0; i < queued_events.size(); ++i) {
        // Copied out, since a delivery that queues more can reallocate the vector, and one that
        // deletes this recogniser frees it.
        const auto [ev, m] = queued_events[i];
        if (widget) widget->on_gesture_event(id, ev, m);
        if (!self) return;
    }
    // Cleared only after the last delivery, so is_resettable stays false meanwhile and a reset
    // pass started from a callback leaves this recogniser alone.
    queued_events.clear();
}

void gui_gesture_recognizer::reset_internal()
{
    state = gs_ready;
    queued_events.clear();
    s_active_gestures.erase(this);
    reset();
}

// ---------------------------------------------------------------------------
// helpers

void gui_gesture_utils::compute_centroid(float const* points, int count, float* out)
{
    float x = 0, y = 0;
    for (int i = 0; i < count; ++i) {
        x += points[2 * i];
        y += points[2 * i + 1];
    }
    out[0] = x / float(count);
    out[1] = y / float(count);
}

bool gui_gesture_utils::is_gesture_safe_for_linear_widget(gui_widget const* w, bool vertical, gui_gesture_recognizer const* r)
{
    return r->widget == w || r->may_begin_over_linear_widget(vertical);
}

bool gui_gesture_utils::is_gesture_safe_for_clickable_widget(gui_widget const* w, gui_gesture_recognizer const* r)
{
    return r->widget == w || r->type != gt_tap;
}

namespace {

// Each member of a copy of the active set still in the live set.
template <class F>
void for_each_still_active(gui_gesture_recognizer* except, F f)
{
    const std::set<gui_gesture_recognizer*> snapshot = gui_gesture_recognizer::s_active_gestures;
    for (gui_gesture_recognizer* r : snapshot) {
        // f can reset or destroy other members, so each pointer is looked up in the live set
        // before it is dereferenced. Members added during the walk are not visited.
        if (r == except || !gui_gesture_recognizer::s_active_gestures.contains(r)) continue;
        f(r);
    }
}

} // namespace

void gui_gesture_utils::handle_failure(gui_gesture_recognizer* failed)
{
    for_each_still_active(failed, [](gui_gesture_recognizer* r) {
        if (r->is_finally_free_of_dependencies()) r->fire_queued_events();
    });
}

// The recognisers waiting on one that now runs can never deliver: they end.
void gui_gesture_utils::handle_running(gui_gesture_recognizer* running)
{
    for_each_still_active(running, [](gui_gesture_recognizer* r) {
        // Ending one that is still possible is itself a failure, so a further release and reset
        // pass can run inside this walk.
        if (r->is_dead_because_of_dependencies()) r->die_because_of_dependency();
    });
}

void gui_gesture_utils::reset_resettable_gestures()
{
    for_each_still_active(nullptr, [](gui_gesture_recognizer* r) {
        if (r->is_resettable()) r->reset_internal();
    });
}
