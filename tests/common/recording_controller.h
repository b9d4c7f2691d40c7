// A widget controller that answers every provider interface of the toolkit
// from values the test sets, per id, and writes each call to its log as one
// line ("get_control_value 3", "set_text 2 hello"). Subscribers are kept per
// id; announce(id) tells the ones of that id, as a provider does when its
// data changes.
#pragma once

#include "UTL_broadcaster.h"
#include "gui_providers.h"
#include "gui_widget_controller.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace halden_test {

// The controller brings the other provider interfaces itself.
class recording_controller : public gui_widget_controller, public gui_image_provider {
public:
    explicit recording_controller(std::string name = "recording") : gui_widget_controller(std::move(name)) {}

    // text
    void get_text(int id, std::string& out) override
    {
        note("get_text", id);
        // Indexing makes an empty entry for an id the test never set, so such an id answers an
        // empty string.
        out = texts[id];
    }
    bool set_text(int id, std::string const& text) override
    {
        // Logged before the check below, so a refused text still leaves its line while texts keeps
        // the old value.
        note("set_text", id, text);
        if (!accept_text) return false;
        texts[id] = text;
        return true;
    }
    bool can_edit(int id) override
    {
        note("can_edit", id);
        return editable;
    }
    void text_subscribe(int id, UTL_listener* l, long msg, long param) override
    {
        subscribe("text_subscribe", id, l, msg, param);
    }

    // image
    void get_image(int id, std::string& out) override
    {
        note("get_image", id);
        out = images[id];
    }

    // controls
    void get_control_limits(int id, float& mn, float& mx) override
    {
        note("get_control_limits", id);
        // Looked up with find, because indexing would insert a 0 to 0 pair and hide the 0 to 1
        // default from this and later calls.
        auto it = limits.find(id);
        mn = it == limits.end() ? 0.0f : it->second.first;
        mx = it == limits.end() ? 1.0f : it->second.second;
    }
    float get_control_value(int id) override
    {
        note("get_control_value", id);
        return values[id];
    }
    void set_control_value(int id, float v) override
    {
        // std::to_string prints six decimals, so setting 0.5 on id 3 logs "set_control_value 3
        // 0.500000". The value is stored as given, neither held to limits nor announced.
        note("set_control_value", id, std::to_string(v));
        values[id] = v;
    }
    bool is_control_enabled(int id) override
    {
        note("is_control_enabled", id);
        return enabled;
    }
    void begin_control_edit(int id) override { note("begin_control_edit", id); }
    void end_control_edit(int id) override { note("end_control_edit", id); }
    float get_control_detent_spacing(int id) override
    {
        note("get_control_detent_spacing", id);
        return detents[id];
    }
    void control_subscribe(int id, UTL_listener* l, long msg, long param) override
    {
        subscribe("control_subscribe", id, l, msg, param);
    }

    // radio buttons, by group
    bool is_rad_btn_enabled(int group, int id) override
    {
        // The group comes first in the line: id 7 of group 4 logs "is_rad_btn_enabled 4 7".
        note("is_rad_btn_enabled", group, std::to_string(id));
        return enabled;
    }
    void set_selected_rad_btn(int group, int id) override
    {
        note("set_selected_rad_btn", group, std::to_string(id));
        // Groups and drop-downs are keys of the same map, so a group 5 and a drop-down 5 would
        // overwrite each other's selection; a test that uses both needs distinct numbers.
        selected[group] = id;
    }
    int get_selected_rad_btn(int group) override
    {
        note("get_selected_rad_btn", group);
        return selected[group];
    }

    // drop-downs: items[dd] lists (id, label) in order
    int dd_get_num_items(int dd) override
    {
        note("dd_get_num_items", dd);
        return int(items[dd].size());
    }
    std::string dd_get_label_for_id(int dd, int item_id) override
    {
        note("dd_get_label_for_id", dd, std::to_string(item_id));
        // Searched in order, so the first of two equal ids gives the label; an unknown id falls
        // through to an empty string.
        for (auto& [id, label] : items[dd])
            if (id == item_id) return label;
        return {};
    }
    int dd_get_nth_id(int dd, int n) override
    {
        note("dd_get_nth_id", dd, std::to_string(n));
        const auto& list = items[dd];
        // A negative n is ruled out before the cast, which would turn it into a huge index. With
        // two items, 0 and 1 give their ids and 2 gives -1.
        return n >= 0 && std::size_t(n) < list.size() ? list[std::size_t(n)].first : -1;
    }
    void dd_set_id_selected(int dd, int item_id) override
    {
        note("dd_set_id_selected", dd, std::to_string(item_id));
        selected[dd] = item_id;
    }
    int dd_get_id_selected(int dd) override
    {
        note("dd_get_id_selected", dd);
        return selected[dd];
    }

    // commands
    void btn_command_received(int id) override { note("btn_command_received", id); }
    bool is_cmnd_btn_enabled(int id) override
    {
        note("is_cmnd_btn_enabled", id);
        return enabled;
    }

    // Tells the subscribers of id, each with its own message and parameter.
    void announce(int id)
    {
        // This walks the live vector, so no subscription for the same id may be added before the
        // loop ends: growth could move the elements under it. Text and control subscribers are
        // both told, and the call itself is not logged.
        for (auto& s : subscribers[id]) s->BroadcastMessage(s->msg, s->param);
    }

    std::vector<std::string> log;
    std::map<int, std::string> texts, images;
    std::map<int, float> values, detents;
    std::map<int, std::pair<float, float>> limits;   // absent: 0 to 1
    std::map<int, int> selected;                     // radio groups and drop-downs
    std::map<int, std::vector<std::pair<int, std::string>>> items;
    // enabled answers for controls, radio buttons and command buttons alike, whatever the id.
    bool enabled = true, editable = true, accept_text = true;

private:
    // A broadcaster per subscription, with one listener each, lets two subscribers of one id
    // receive different messages and parameters.
    struct subscription : UTL_broadcaster {
        long msg = 0, param = 0;
    };
    void note(const char* what, int id, const std::string& more = {})
    {
        // An empty extra adds no trailing blank: set_text with an empty string on id 2 logs just
        // "set_text 2".
        log.push_back(std::string(what) + " " + std::to_string(id) + (more.empty() ? "" : " " + more));
    }
    void subscribe(const char* what, int id, UTL_listener* l, long msg, long param)
    {
        note(what, id);
        auto s = std::make_unique<subscription>();
        s->msg = msg;
        s->param = param;
        s->AddListener(l);
        // A listener that subscribes twice gets two entries and is told twice.
        subscribers[id].push_back(std::move(s));
    }
    std::map<int, std::vector<std::unique_ptr<subscription>>> subscribers;
};

} // namespace halden_test
