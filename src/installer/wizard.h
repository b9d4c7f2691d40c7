// wizard: the steps and wizards every installer screen is built from, the page
// a step fills each frame, and the rules that move from one step to the next
// (the open rule, the Back and Next targets, one frame's transition).
#pragma once
#include "FILE_errors.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class wizard_func;
class wizard_collection;

// Which control asks a step to close.
enum ins_btn_type : int {
    ins_btn_quit = 0,       // the QUIT button at the bottom left
    ins_btn_back = 1,       // GO BACK
    ins_btn_continue = 2,   // CONTINUE, Return, a choice button, any other change
};

// Where a page's button or a step's go() leads: a step, nothing, quitting the
// installer, or starting the simulator and quitting. A step converts to it,
// so a step returns `this` to stay; a null step is no target.
class wizard_target {
public:
    enum class kind : uint8_t { none, quit, launch, step };

    constexpr wizard_target() = default;
    constexpr wizard_target(wizard_func* s) : m_kind(s ? kind::step : kind::none), m_step(s) {}
    static constexpr wizard_target quit() { return wizard_target(kind::quit); }
    static constexpr wizard_target launch() { return wizard_target(kind::launch); }

    constexpr kind what() const { return m_kind; }
    constexpr bool is_none() const { return m_kind == kind::none; }
    constexpr bool is_quit() const { return m_kind == kind::quit; }
    constexpr bool is_launch() const { return m_kind == kind::launch; }
    constexpr bool is_step() const { return m_kind == kind::step; }
    constexpr wizard_func* step() const { return m_step; }   // null unless is_step()
    constexpr bool operator==(const wizard_target&) const = default;

private:
    constexpr explicit wizard_target(kind k) : m_kind(k) {}
    kind m_kind = kind::none;
    wizard_func* m_step = nullptr;
};

// The page the current step fills each frame; made afresh every frame.
struct wizard_screen {
    std::string title;
    std::string text;
    wizard_func* back = nullptr;        // GO BACK; null greys it
    wizard_target next;                 // CONTINUE and Return; none greys it, quit shows QUIT instead
    float progress = -1.0f;             // 0 to 1; below 0 no bar
    std::string progress_text;
    int show_prefs = 0;                 // OPTIONS is live
    std::vector<std::string> buttons;   // choice buttons, top to bottom
    std::vector<wizard_target> button_targets;
};

// One step of a wizard.
class wizard_func {
public:
    // name: the step's name in English; the step list translates it as it
    // draws it, so that it follows a change of language like every page.
    wizard_func(wizard_collection* owner, std::string_view name);
    virtual ~wizard_func() = default;
    wizard_func(const wizard_func&) = delete;
    wizard_func& operator=(const wizard_func&) = delete;

    // Once per frame while current: fills the page and answers where to be:
    // itself to stay, another step to jump there at once, quit or launch.
    virtual wizard_target go(wizard_screen& screen) = 0;
    // On becoming current: itself to accept, or the step to go to instead.
    virtual wizard_func* open() { return this; }
    virtual void close() {}
    // Asked before the user leaves the step; 0 keeps it current.
    virtual int check_can_close(ins_btn_type) { return 1; }
    // 1: Back passes over this step.
    virtual int skip_back() { return 0; }

    wizard_collection* owner;
    std::string name;   // English, as the log and the harnesses name the step
};

// A wizard: its steps in order, owned, and the step Back leads to from the first.
class wizard_collection {
public:
    explicit wizard_collection(wizard_func* parent) : parent(parent) {}
    virtual ~wizard_collection() = default;
    wizard_collection(const wizard_collection&) = delete;
    wizard_collection& operator=(const wizard_collection&) = delete;

    // Appends the step and answers it, for the wizard's own fields and targets.
    template <typename Step>
    Step* add_step(std::unique_ptr<Step> step)
    {
        Step* raw = step.get();
        steps.push_back(std::move(step));
        return raw;
    }

    // GO BACK of the step: the nearest earlier step that does not skip back,
    // else the parent; null for a step that is not in the list.
    wizard_func* prev_for_step(const wizard_func* step) const;
    // CONTINUE of the step: the next one, quit after the last, none for a
    // step that is not in the list.
    wizard_target next_for_step(const wizard_func* step) const;

    wizard_func* parent;
    std::vector<std::unique_ptr<wizard_func>> steps;
    err_code_t error_code = err_ok;  // what a step of this wizard met; its last step reports it
    std::string error_text;
};

extern wizard_func* g_wizard;   // the current step; null before main sets it

// The open rule: makes the step current (g_wizard) and opens it, following
// each redirect until a step accepts; answers the step that accepted.
wizard_func* wizard_open(wizard_func* step);

// The controls of one frame that named a target, each holding it when it acted.
struct wizard_acted {
    std::optional<wizard_target> choice;   // the choice button clicked
    std::optional<wizard_target> next;     // CONTINUE, Return, or QUIT in its place
    wizard_func* back = nullptr;           // GO BACK clicked while it had a target
};

enum class wizard_outcome {
    stayed,    // no change was asked for
    refused,   // the step declined to close (check_can_close answered 0)
    opened,    // the old step closed and another was opened
    quit,      // the old step closed; the installer ends
    launch,    // the old step closed; the simulator starts and the installer ends
};

struct wizard_transition_result {
    wizard_outcome outcome;
    // Current afterwards: the step opened, else the old step (already
    // closed for quit and launch; the caller decides what follows a launch
    // that failed).
    wizard_func* current;
};

// One frame's step transition. The proposal is what the old step's go()
// answered; the controls that acted override it, the last to act winning in
// the order choice, next, back. A change the user asked for (the proposal was
// the old step itself) must pass the old step's check_can_close. A target of
// none never leaves the step. Sets g_wizard to the result's current step.
wizard_transition_result wizard_transition(wizard_func* old_step, wizard_target proposal,
                                           const wizard_acted& acted = {});

// The QUIT button at the bottom left: true when the step agreed and was
// closed, and the installer is to end.
bool wizard_quit_asked(wizard_func* step);
