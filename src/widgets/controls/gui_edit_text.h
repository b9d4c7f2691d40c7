// gui_edit_text: the toolkit's editable text field. It edits a copy of a
// provider's text (asked by the widget's id) with the text-editing engine,
// whose sixteen callbacks it supplies, and takes its keys from the focus
// ring through gui_keyboard, registering at every draw. Without the focus
// the copy follows the provider at every draw; with it the copy is the
// field's own and goes back to the provider when the focus ends (Return or
// Enter in a single-line field, Escape after dropping the edits, or the
// ring moving on), or after every change in live mode. Main thread only.
// [SECTION] scroll modes
// [SECTION] the field
#pragma once

#include "OGLE.h"
#include "UTL_broadcaster.h"
#include "gui_keyboard.h"
#include "gui_providers.h"
#include "gui_widget.h"

#include <memory>
#include <string>

class OGL_font;

// ---------------------------------------------------------------------------
// [SECTION] scroll modes
// Any other value behaves as a single line.
enum gui_edit_scroll_mode : int {
    gui_edit_single_line = 0,   // one line that scrolls sideways
    gui_edit_growing = 1,       // wraps and grows taller with its text
    gui_edit_in_scroller = 2,   // wraps inside a gui_scroller, which it scrolls
};

// ---------------------------------------------------------------------------
// [SECTION] the field
class gui_edit_text : public gui_widget, public gui_keyboard, public OGLE, public UTL_listener {
public:
    // Subscribes to the provider's changes for the id. Without a provider
    // the typed text stays the field's own and goes nowhere.
    gui_edit_text(int id, gui_text_provider* provider, OGL_font* font, gui_widget* parent, int live_update,
                  gui_edit_scroll_mode scroll_mode, int box_width, bool owns_provider);
    ~gui_edit_text() override;   // an owned provider goes first

    std::string debug_name() override;   // the provider's text
    void draw(OGL_draw_context* ctx, const int* bounds, const int* visible) override;
    // Places the caret (Shift extends the selection) and asks for the focus,
    // granted at the next draw.
    gui_event_result click_down(float x, float y, int button, int clicks) override;
    gui_event_result click_drag(float x, float y, int button) override;
    void click_up(float, float, int) override {}
    void click_cancel(int) override {}
    gui_event_result cursor_adjust(float x, float y, mouse_cursor_type* cursor) override;
    void minimum_width(int& out) override;   // box_width + 6
    void minimum_height(int width, int& out) override;

    void focus_start() override;
    void focus_end() override;   // writes the text back unless live
    // Ctrl+X, C, V through the clipboard; Escape drops the edits and the
    // focus; Return and Enter end a single line; Delete, Backspace, Home and
    // End by key code; any other key its character, in UTF-8.
    void handle_key(int code_point, int vkey, int flags) override;

    void GetVisibleBounds(float* r) override;
    void GetLogicalBounds(float* r) override;
    void SetLogicalHeight(float h) override;
    void ScrollTo(float* p) override;
    void GetText(const char** begin, const char** end) override;
    // Offsets outside the text are held to it.
    void ReplaceText(int start, int end, const char* b, const char* e) override;
    float GetLineHeight() override;
    float MeasureString(const char* b, const char* e) override;
    int FitStringFwd(const char* b, const char* e, float width) override;
    int FitStringRev(const char* b, const char* e, float width) override;
    void DrawString(const char* b, const char* e, float x, float y) override;
    void DrawSelection(float* r) override;
    const char* WordBreak(const char* b, const char* e) override;
    const char* MBCS_Next(const char* p) override;
    int MBCS_NextPos(int pos) override;   // past the end: pos + 1
    int MBCS_PrevPos(int pos) override;   // -1 from 0

    void ReceiveMessage(long, long) override { Repaginate(); }

    // The box art's edit cell, stretched; subclasses may draw another.
    virtual void draw_box_background(OGL_draw_context* ctx, const int* bounds, bool focused);
    virtual void draw_decorators(OGL_draw_context*, const int*, bool) {}

    void set_cursor_color(int c) { cursor_color = c; }
    void set_active_text_color(int c) { active_text_color = c; }
    void set_inactive_text_color(int c) { inactive_text_color = c; }
    void set_text_highlight_foreground_color(int c) { highlight_text_color = c; }
    void set_text_highlight_background_color(int c) { highlight_background_color = c; }
    int get_scroll_x() const { return scroll_x; }
    OGL_font* get_font() const { return font; }
    bool edit_text_is_empty() const { return edit_buffer.empty(); }

    gui_text_provider* provider;
    std::string edit_buffer;   // UTF-8
    gui_edit_scroll_mode scroll_mode;
    OGL_font* font;   // not owned
    bool owns_provider;
    int box_width;
    int logical_height = 18;   // of the laid-out text, as the engine last said
    int scroll_x = 0;          // single line: how far the text is moved left
    int live_update;
    int last_width = 0;        // growing: the width last laid out for
    int cursor_color = 54;
    int active_text_color = 93;
    int inactive_text_color = 93;
    int highlight_text_color = 93;   // the field's own drawing does not read it
    int highlight_background_color = 8;

private:
    // Takes the provider's text; a change is laid out again and the
    // selection held to it, so no stale line outlives the text it was cut from.
    void load_from_provider();

    std::unique_ptr<gui_text_provider> m_owned;   // the provider, when owned
    bool m_focused = false;   // between focus_start and focus_end
};
