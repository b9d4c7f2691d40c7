// gui_popup: the one popup focus of the program and the base of widgets that
// open a popup. The holder of the popup focus is drawn last (draw_popup) and
// is asked first for presses, hover and the cursor. gui_popup_host owns a
// popup's widget tree (not one of its children), opens and closes it, places
// it beside the host inside the screen, and routes the clicks of a press to
// the popup's widgets; a press that none of them takes cancels the popup and
// is swallowed up to its release.
// Main thread only.
// [SECTION] the popup focus
// [SECTION] the popup host
#pragma once

#include "gui_widget.h"

#include <memory>
#include <vector>

// ---------------------------------------------------------------------------
// [SECTION] the popup focus

// Another holder hears lose_popup_focus first; the holder itself does not.
void gui_take_popup_focus(gui_widget* w);
// The holder, whoever it is, hears lose_popup_focus; then nobody holds it.
void gui_lose_popup_focus(gui_widget* w);
gui_widget* gui_get_popup_focus();
// A dying widget that holds the focus lets it go without being called.
void gui_popup_focus_is_dying(gui_widget* w);
void gui_popup_focus_reset();   // nobody holds it (test fixtures)

// ---------------------------------------------------------------------------
// [SECTION] the popup host
class gui_popup_host : public gui_widget {
public:
    gui_popup_host(int id, gui_widget* parent, gui_widget_flags flags);
    ~gui_popup_host() override;   // deletes the popup's tree

    // Takes ownership; a previous tree is deleted.
    void set_popup_widget(gui_widget* w);
    gui_widget* get_popup_widget() const { return m_popup.get(); }
    bool is_popup_open() const { return m_open; }

    void begin_popup();          // opens and takes the popup focus
    void end_popup();            // closes, forgets the press, gives the popup focus up
    void end_popup_internal();   // closes and gives the popup focus up

    // Called from the derived widget's click_down, click_drag and click_up;
    // true: taken.
    bool handle_click_down(float x, float y, int button, int clicks);
    bool handle_click_drag(float x, float y, int button);
    bool handle_click_up(float x, float y, int button);

    // Lays the popup out beside the host, inside the screen, and draws it.
    void draw_popup(OGL_draw_context* ctx) override;
    // The press's popup widgets decide; else the default shape. Always taken.
    gui_event_result cursor_adjust(float x, float y, mouse_cursor_type* cursor) override;
    virtual void popup_was_cancelled() = 0;
    // Where the popup's top-left corner wants to be (screen, y up) and its least width.
    virtual void get_preferred_popup_coords(int& left, int& top, int& min_width) = 0;

private:
    std::unique_ptr<gui_widget> m_popup;
    gui_watched<gui_widget> m_click_target;   // the popup widget that took the press
    bool m_open = false;
    bool m_cancelled = false;               // this press cancelled the popup; cleared at its release
    std::vector<gui_watched<gui_widget>> m_candidates;  // popup widgets under the press
};
