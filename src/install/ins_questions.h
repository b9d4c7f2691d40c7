// ins_questions: the install engine's modal questions. Each is a loop on the
// main thread that switches the screen to its own panel, draws the panel in
// every pass, runs one pass of the main loop and ends when a button is clicked
// or the panel is closed from elsewhere.
// The engine itself has no window: the drawing and input calls go through
// ins_modal_ui, which the platform installs once the window and the toolkit
// stand. Without one the questions do not wait: they take the cautious answer
// (go on with the installation, keep the user's file) and log it.
// Main thread only.
#pragma once
#include <string>

// Screen ids of the two panels (pseudo-windows of the switcher).
constexpr int ins_select_alert_win = 996;
constexpr int ins_abort_alert_win = 997;

// The toolkit calls of a modal panel, named after the calls they stand for.
class ins_modal_ui {
public:
    virtual ~ins_modal_ui() = default;
    // wins_class: the current pseudo-window, switching it, and the width of the
    // current panel in interface units.
    virtual void start_win(int id) = 0;
    virtual int current_win() = 0;
    virtual float panel_width() = 0;
    // OGL_plot_back_col and BTN_fillwin.
    virtual void plot_back_col() = 0;
    virtual void fillwin(int style, int what) = 0;
    // OGL_string: draws text at (x, y) wrapped to wrap_width; returns the y below it.
    virtual float string(int font, float x, float y, const std::string& text, float wrap_width,
                         int charset, int justification, float scale) = 0;
    // BTN_action: a push button centred at (x, y); non-zero in the pass it was clicked.
    virtual int action(float x, float y, float width, int kind, int state,
                       const std::string& label, const std::string& second) = 0;
    // ZAZOVO_event_proc_once: one pass of the main loop.
    virtual void event_proc_once() = 0;
    // What a text needs, in the units above, for a layout that fits any
    // language: the width BTN_action gives a label at width 0, and the
    // height of a text wrapped to wrap_width (its lines times the line height).
    virtual float button_width(const std::string& label) = 0;
    virtual float text_height(const std::string& text, float wrap_width) = 0;
};

// Installs the interface (null: none, the start-up state). Not owned.
void ins_set_modal_ui(ins_modal_ui* ui);
ins_modal_ui* ins_get_modal_ui();

// Two answers, each a button with its explanation beside it. Returns 1 for
// label1, 0 for label2, 3 when the panel was closed another way (the end of
// the program asked for included). Nothing is
// translated here. Without an interface: 0.
int abort_alert(std::string title, std::string label1, std::string text1, std::string label2,
                std::string text2);

// Answers of select_alert.
enum ins_select_answer {
    ins_answer_act = 1,         // overwrite (or delete) this file
    ins_answer_keep = 2,        // keep this file
    ins_answer_cancel = 3,      // cancel the whole installation; also a closed panel
    ins_answer_act_folder = 4,  // overwrite (or delete) every modified file of its folder
    ins_answer_keep_folder = 5, // keep every modified file of its folder
};

// The question about a file the user has modified (path is full), in the
// deletion wording when deleting is non-zero. Without an interface: keep.
int select_alert(std::string path, int deleting);
