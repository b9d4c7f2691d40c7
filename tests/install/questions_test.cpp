// The engine's modal questions, driven through a scripted toolkit.
#include "ins_questions.h"
#include "modal_ui_fake.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

const fake_modal_ui::text_call* find_text(const fake_modal_ui& ui, const std::string& text)
{
    for (const auto& t : ui.texts)
        if (t.text == text) return &t;
    return nullptr;
}

TEST(Questions, WithoutAWindowTheCautiousAnswerIsTaken)
{
    ins_set_modal_ui(nullptr);
    EXPECT_EQ(0, abort_alert("Stop?", "STOP", "Stops it.", "GO ON", "Goes on."));
    EXPECT_EQ(ins_answer_keep, select_alert("/inst/a.txt", 0));
    EXPECT_EQ(ins_answer_keep, select_alert("/inst/a.txt", 1));
}

TEST(Questions, AbortAlertDrawsItsPanelAndAnswersByButton)
{
    struct row {
        const char* name;
        std::pair<float, float> click;
        int answer;
    };
    for (const row& r : {row{"upper button", {96, 56}, 1}, row{"lower button", {96, 31}, 0},
                         row{"closed from elsewhere", {-1, -1}, 3}}) {
        SCOPED_TRACE(r.name);
        fake_modal_ui ui;
        ui.pass_of_click = 2;
        ui.clicks.push_back(r.click);
        scoped_modal_ui installed(&ui);
        EXPECT_EQ(r.answer, abort_alert("Cancel the installation?", "CANCEL", "Stop now.",
                                        "CONTINUE", "Go on installing."));
        EXPECT_EQ(997, ui.wins_started.front());
        EXPECT_EQ(r.answer == 3 ? 1u : 2u, ui.wins_started.size()); // back to 0 after a click
        if (r.answer != 3) {
            EXPECT_EQ(0, ui.win);
        }
        EXPECT_GE(ui.passes, 3);
        EXPECT_EQ(ui.backs, ui.fills);

        ASSERT_EQ(3u, ui.texts.size());
        const auto* title = find_text(ui, "Cancel the installation?");
        ASSERT_TRUE(title);
        EXPECT_EQ(20, title->x);
        EXPECT_EQ(160, title->y);
        EXPECT_EQ(760, title->wrap);
        EXPECT_EQ(52, title->font);
        EXPECT_EQ(0, title->charset);
        EXPECT_EQ(0, title->justification);
        EXPECT_EQ(1.0f, title->scale);
        const auto* text1 = find_text(ui, "Stop now.");
        ASSERT_TRUE(text1);
        EXPECT_EQ(150, text1->x);
        EXPECT_EQ(53, text1->y);
        EXPECT_EQ(590, text1->wrap);
        const auto* text2 = find_text(ui, "Go on installing.");
        ASSERT_TRUE(text2);
        EXPECT_EQ(28, text2->y);

        ASSERT_GE(ui.buttons.size(), 1u);
        EXPECT_EQ("CANCEL", ui.buttons[0].label);
        EXPECT_EQ(96, ui.buttons[0].x);
        EXPECT_EQ(56, ui.buttons[0].y);
        EXPECT_EQ(100, ui.buttons[0].width);
        EXPECT_EQ(0, ui.buttons[0].kind);
        EXPECT_EQ(1, ui.buttons[0].state);
        EXPECT_EQ("-", ui.buttons[0].second);
        if (r.answer != 1) {
            ASSERT_EQ(2u, ui.buttons.size());
            EXPECT_EQ("CONTINUE", ui.buttons[1].label);
            EXPECT_EQ(31, ui.buttons[1].y);
        }
    }
}

// Where the button labelled label was drawn in the last pass, or (-2, -2).
std::pair<float, float> button_at(const fake_modal_ui& ui, const std::string& label)
{
    for (const auto& b : ui.buttons)
        if (b.label == label) return {b.x, b.y};
    return {-2, -2};
}

TEST(Questions, SelectAlertWordingAndButtons)
{
    struct row {
        const char* name;
        int deleting;
        int clicked;   // index into the labels; -1: closed from elsewhere
        int answer;
        const char* heading;
        const char* question;
        std::vector<std::string> labels; // in the order tested
    };
    const std::vector<std::string> delete_labels = {
        "DELETE THE OLD FILE", "KEEP THE OLD FILE", "DELETE EVERY OLD FILE IN THIS DIRECTORY",
        "KEEP EVERY OLD FILE IN THIS DIRECTORY", "CANCEL THE WHOLE INSTALLATION!"};
    const std::vector<std::string> install_labels = {
        "OVERWRITE THE OLD FILE", "KEEP THE OLD FILE",
        "OVERWRITE EVERY OLD FILE IN THIS DIRECTORY", "KEEP EVERY OLD FILE IN THIS DIRECTORY",
        "CANCEL THE WHOLE INSTALLATION!"};
    const char* del_heading = "I am about to DELETE:";
    const char* del_question =
        "because we no longer use this file, but it appears you have modified it. What to do?";
    const char* ins_heading = "I am about to install:";
    const char* ins_question = "but it appears you have modified this file. What to do?";
    const std::vector<row> rows = {
        {"delete, this folder", 1, 2, 4, del_heading, del_question, delete_labels},
        {"delete, keep folder", 1, 3, 5, del_heading, del_question, delete_labels},
        {"install, overwrite", 0, 0, 1, ins_heading, ins_question, install_labels},
        {"install, keep", 0, 1, 2, ins_heading, ins_question, install_labels},
        {"install, cancel", 0, 4, 3, ins_heading, ins_question, install_labels},
        {"closed from elsewhere", 0, -1, 3, ins_heading, ins_question, install_labels},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // a first look at the panel finds where the button to click lies
        std::pair<float, float> click{-1, -1};
        if (r.clicked >= 0) {
            fake_modal_ui look;
            look.pass_of_click = 1;
            look.clicks.push_back({-1, -1});
            scoped_modal_ui installed(&look);
            select_alert("/inst/Resources/a.txt", r.deleting);
            click = button_at(look, r.labels[size_t(r.clicked)]);
        }
        fake_modal_ui ui;
        ui.pass_of_click = 1;
        ui.clicks.push_back(click);
        scoped_modal_ui installed(&ui);
        EXPECT_EQ(r.answer, select_alert("/inst/Resources/a.txt", r.deleting));
        EXPECT_EQ(996, ui.wins_started.front());
        ASSERT_NE(nullptr, find_text(ui, r.heading));
        ASSERT_NE(nullptr, find_text(ui, r.question));
        ASSERT_NE(nullptr, find_text(ui, "/inst/Resources/a.txt"));
        // the pass before the click (or the last one) shows every button
        const size_t shown = ui.buttons.size();
        for (size_t i = 0; i < shown; ++i) {
            EXPECT_EQ(r.labels[i], ui.buttons[i].label);
            EXPECT_GE(ui.buttons[i].width, ui.button_width(r.labels[i]));
        }
    }
}

// Push buttons are drawn on a bar 26 high round their centre, its outer
// rows a soft edge: rows 25 apart just meet, as the menus' do; nearer ones
// cover each other. Whatever the labels' lengths (the languages differ), no
// button of either question covers another, each is as wide as its label
// needs, each lies inside the panel, and the texts end above the buttons
// (the file question's) or start beside them (the abort question's).
TEST(Questions, NoButtonCoversAnother)
{
    struct box {
        float left, bottom, right, top;
    };
    struct row {
        const char* name;
        float per_char;   // the labels' width a character
    };
    const row rows[] = {
        {"short words", 4},
        {"English", 6},
        {"longer words", 8},   // the columns no longer fit side by side
        {"much longer", 10},   // nor the cancel beside either row
    };
    for (const row& r : rows)
        for (int question = 0; question < 2; ++question) {
            SCOPED_TRACE(std::string(r.name) + (question == 0 ? ", file question" : ", abort question"));
            fake_modal_ui ui;
            ui.width = question == 0 ? 750 : 700;
            ui.measure = [&](const std::string& label) { return r.per_char * float(label.size()) + 21; };
            ui.pass_of_click = 1;
            ui.clicks.push_back({-1, -1});   // closed from elsewhere after a pass that drew every button
            scoped_modal_ui installed(&ui);
            if (question == 0) select_alert("/inst/a.txt", 0);
            else abort_alert("Stop?", "STOP THE INSTALLATION", "Stops it.", "GO ON", "Goes on.");
            std::vector<box> b;
            float top = 0;
            for (const auto& button : ui.buttons) {
                b.push_back({button.x - button.width / 2, button.y - 12.5f, button.x + button.width / 2,
                             button.y + 12.5f});
                top = std::max(top, button.y + 13);
                EXPECT_GE(button.width, ui.measure(button.label)) << button.label;
                EXPECT_GE(b.back().left, 0) << button.label;
                EXPECT_LE(b.back().right, ui.width) << button.label;
            }
            ASSERT_EQ(question == 0 ? 5u : 2u, b.size());
            for (size_t i = 0; i < b.size(); ++i)
                for (size_t j = i + 1; j < b.size(); ++j) {
                    const bool apart = b[i].right <= b[j].left || b[j].right <= b[i].left ||
                                       b[i].top <= b[j].bottom || b[j].top <= b[i].bottom;
                    EXPECT_TRUE(apart) << ui.buttons[i].label << " and " << ui.buttons[j].label;
                }
            if (question == 0) {
                // the last text's foot lies about 8 above where its drawing ends
                EXPECT_GE(ui.texts.back().returned + 8, top) << ui.texts.back().text;
            } else {
                for (const auto& t : ui.texts) {
                    if (t.y < 100) {
                        EXPECT_GE(t.x, b[0].right) << t.text;
                    }
                }
            }
        }
}

TEST(Questions, LongPathPushesTheQuestionDown)
{
    for (size_t path_length : {10u, 300u}) {
        SCOPED_TRACE(path_length);
        fake_modal_ui ui;
        ui.pass_of_click = 1;
        ui.clicks.push_back({-1, -1});
        scoped_modal_ui installed(&ui);
        const std::string path = "/" + std::string(path_length - 1, 'p');
        select_alert(path, 0);
        ASSERT_EQ(3u, ui.texts.size());
        const auto& heading = ui.texts[0];
        const auto& drawn_path = ui.texts[1];
        const auto& question = ui.texts[2];
        EXPECT_EQ(20, heading.x);
        // a path of many lines lifts the heading so the question stays above the buttons
        if (path_length == 10) {
            EXPECT_EQ(110, heading.y);
        } else {
            EXPECT_GT(heading.y, 110);
        }
        EXPECT_GE(question.returned + 8, 48 + 13);
        EXPECT_EQ(760, heading.wrap);
        EXPECT_EQ(path, drawn_path.text);
        EXPECT_EQ(heading.returned - 10, drawn_path.y);
        EXPECT_EQ(760, drawn_path.wrap);
        EXPECT_EQ(drawn_path.returned - 10, question.y);
        EXPECT_EQ(760, question.wrap);
    }
}

} // namespace
