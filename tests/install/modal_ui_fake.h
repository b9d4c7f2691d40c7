// A scripted stand-in for the toolkit behind the engine's modal questions: it
// records what each pass draws and clicks the button centred at a chosen point
// once the panel has been shown (clicks arrive through a main-loop pass).
#pragma once
#include "ins_questions.h"

#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

struct fake_modal_ui : ins_modal_ui {
    struct text_call {
        float x, y, wrap;
        std::string text;
        int font, charset, justification;
        float scale;
        float returned;
    };
    struct button_call {
        float x, y, width;
        int kind, state;
        std::string label, second;
    };

    int win = 0;
    std::vector<int> wins_started;
    float width = 800;
    int passes = 0;
    std::vector<text_call> texts;     // of the last pass
    std::vector<button_call> buttons; // of the last pass
    int fills = 0, backs = 0;
    // each question clicks the next point, or the panel is closed from
    // elsewhere when the point is (-1, -1)
    std::deque<std::pair<float, float>> clicks;
    // or clicks the button with the next label, or the next one by the
    // order the question draws its buttons in, wherever its words put it
    std::deque<std::string> label_clicks;
    std::deque<int> order_clicks;
    int pass_of_click = 0; // passes before the click arrives
    float line_height = 12;
    float chars_per_unit = 0.1f; // a line holds wrap * this characters

    void start_win(int id) override
    {
        win = id;
        wins_started.push_back(id);
    }
    int current_win() override { return win; }
    float panel_width() override { return width; }
    void plot_back_col() override
    {
        ++backs;
        texts.clear();
        buttons.clear();
    }
    void fillwin(int style, int what) override
    {
        if (style == 1 && what == 24) ++fills;
    }
    float string(int font, float x, float y, const std::string& text, float wrap, int charset,
                 int justification, float scale) override
    {
        const float below = y - text_height(text, wrap);
        texts.push_back({x, y, wrap, text, font, charset, justification, scale, below});
        return below;
    }
    int action(float x, float y, float w, int kind, int state, const std::string& label,
               const std::string& second) override
    {
        buttons.push_back({x, y, w, kind, state, label, second});
        if (passes > pass_of_click && !label_clicks.empty() && label_clicks.front() == label) {
            label_clicks.pop_front();
            return 1;
        }
        if (passes > pass_of_click && !order_clicks.empty() && size_t(order_clicks.front()) + 1 == buttons.size()) {
            order_clicks.pop_front();
            return 1;
        }
        if (passes > pass_of_click && !clicks.empty() && clicks.front().first == x &&
            clicks.front().second == y) {
            clicks.pop_front();
            return 1;
        }
        return 0;
    }
    // a label's width: the toolkit's, or 6 a character and the margins
    std::function<float(const std::string&)> measure;
    float button_width(const std::string& label) override
    {
        return measure ? measure(label) : 6 * float(label.size()) + 21;
    }
    // a text's height: the toolkit's, or its characters spread over lines
    std::function<float(const std::string&, float)> height;
    float text_height(const std::string& text, float wrap) override
    {
        if (height) return height(text, wrap);
        const size_t per_line = size_t(wrap * chars_per_unit);
        return line_height * float(text.empty() ? 0 : (text.size() + per_line - 1) / per_line);
    }
    void event_proc_once() override
    {
        ++passes;
        if (passes > pass_of_click && !clicks.empty() && clicks.front().first == -1) {
            clicks.pop_front();
            win = 0; // closed from elsewhere
        }
        if (passes > 1000) win = -1; // a click that never matches: end the loop
    }
};

// Installs the fake for one scope.
struct scoped_modal_ui {
    explicit scoped_modal_ui(ins_modal_ui* ui) { ins_set_modal_ui(ui); }
    ~scoped_modal_ui() { ins_set_modal_ui(nullptr); }
};
