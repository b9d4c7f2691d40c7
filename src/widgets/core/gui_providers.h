// gui_providers: where controls get their data. A control holds an integer id
// and borrows a provider; it asks the provider for the text, image, number or
// selection of that id and hands edits back to it, so one object can serve
// many controls. A subscriber is a listener with its own (message, parameter)
// pair, sent when the data of the provider changes. The two simple providers
// serve the fixed texts and images of built screens.
// Main thread only. A control must not outlive its provider.
// [SECTION] the interfaces
// [SECTION] simple providers
#pragma once

#include "UTL_whole_int.h"   // a control value used as a whole number goes through it

#include <string>
#include <utility>

class UTL_listener;

// ---------------------------------------------------------------------------
// [SECTION] the interfaces

class gui_text_provider {
public:
    virtual ~gui_text_provider() = default;
    virtual void get_text(int id, std::string& out) = 0;
    virtual bool set_text(int id, std::string const& text) = 0;   // true: accepted
    virtual bool can_edit(int id) = 0;
    virtual void text_subscribe(int id, UTL_listener* l, long msg, long param) = 0;
};

class gui_image_provider {
public:
    virtual ~gui_image_provider() = default;
    virtual void get_image(int id, std::string& out) = 0;   // a resource name the theme draws
};

class gui_controls_provider {
public:
    virtual ~gui_controls_provider() = default;
    virtual void get_control_limits(int id, float& min, float& max) = 0;
    virtual float get_control_value(int id) = 0;
    virtual void set_control_value(int id, float v) = 0;
    virtual bool is_control_enabled(int id) = 0;
    // A continuous edit: a slider pressed, a button held.
    virtual void begin_control_edit(int id) = 0;
    virtual void end_control_edit(int id) = 0;
    virtual float get_control_detent_spacing(int id) = 0;   // 0: no detents
    virtual void control_subscribe(int id, UTL_listener* l, long msg, long param) = 0;
};

class gui_radio_button_provider {
public:
    virtual ~gui_radio_button_provider() = default;
    virtual bool is_rad_btn_enabled(int group, int id) = 0;
    virtual void set_selected_rad_btn(int group, int id) = 0;
    virtual int get_selected_rad_btn(int group) = 0;
};

class gui_dropdown_provider {
public:
    virtual ~gui_dropdown_provider() = default;
    virtual int dd_get_num_items(int dd) = 0;
    virtual std::string dd_get_label_for_id(int dd, int item_id) = 0;
    virtual int dd_get_nth_id(int dd, int n) = 0;
    virtual void dd_set_id_selected(int dd, int item_id) = 0;
    virtual int dd_get_id_selected(int dd) = 0;
    // True when the items must be read again; a fixed list never changes.
    virtual bool dd_contents_changed(int /*dd*/) { return false; }
};

class gui_command_provider {
public:
    virtual ~gui_command_provider() = default;
    virtual void btn_command_received(int id) = 0;
    virtual bool is_cmnd_btn_enabled(int id) = 0;
};

// ---------------------------------------------------------------------------
// [SECTION] simple providers

// One text for every id; read-only, and never announces a change because
// the text never changes once the screen is built.
class gui_simple_text_provider : public gui_text_provider {
public:
    gui_simple_text_provider() = default;
    explicit gui_simple_text_provider(std::string text) : text(std::move(text)) {}

    void get_text(int, std::string& out) override { out = text; }
    bool set_text(int, std::string const&) override { return true; }   // taken and dropped
    bool can_edit(int) override { return false; }
    void text_subscribe(int, UTL_listener*, long, long) override {}

    std::string text;   // assigned by the screen builder
};

// One image name for every id.
class gui_simple_image_provider : public gui_image_provider {
public:
    explicit gui_simple_image_provider(std::string image) : image(std::move(image)) {}

    void get_image(int, std::string& out) override { out = image; }

    std::string image;
};
