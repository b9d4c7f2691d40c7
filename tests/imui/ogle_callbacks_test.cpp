// The text field's callback table driving the real engine on the recording
// GL table: the field's band and scroll arithmetic, where the engine wraps,
// scrolling while typing, the caret and selection shapes, and the UTF-8
// steps. Widths come from the text calls' own measure, so the cases hold
// whatever the font.
#include "../draw/draw_fixture.h"

#include "drawn_text.h"
#include "toolkit_state.h"

#include "OGLE_callbacks.h"
#include "OGL_font_table.h"
#include "OGL_text.h"

#include <memory>
#include <string>
#include <vector>

using namespace halden_test;

namespace {

class OgleCallbacks : public DrawTest {
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        reset_toolkit();
        ogle_callbacks.OGLE_input = &text;
        ogle_callbacks.OGLE_x = 100;
        ogle_callbacks.OGLE_y = 50;
        ogle_callbacks.OGLE_entry_dx = 80;
        rec.reset(OGLE_Create(OGLE_cbs, nullptr));
    }
    void TearDown() override
    {
        rec.reset();
        reset_toolkit();
        DrawTest::TearDown();
    }
    void set_text(const std::string& t)
    {
        text = t;
        OGLE_Repaginate(rec.get());
    }
    static float width_of(const std::string& t) { return OGL_measure_string(t); }
    std::vector<drawn_line> drawn() const { return drawn_text(rc.gl, *font_from_enum(font_std), 0, 0); }
    const gl_draw* caret() const
    {
        for (const gl_draw& d : rc.gl.draws())
            if (d.mode == GL_LINES) return &d;
        return nullptr;
    }

    std::string text;
    OGLE_rec_ptr rec;
};

std::array<float, 4> bounds_of(void (*cb)(OGLE_Rec*, float*))
{
    float b[4] = {};
    cb(nullptr, b);
    return {b[0], b[1], b[2], b[3]};
}

} // namespace

TEST_F(OgleCallbacks, TheBandRunsFromTwoBelowTheTextLineElevenUpAndTheCaretSpansIt)
{
    EXPECT_EQ((std::array<float, 4>{100, 48, 180, 59}), bounds_of(OGLE_GetVisibleBounds));
    EXPECT_EQ((std::array<float, 4>{100, 48, 1204, 59}), bounds_of(OGLE_GetLogicalBounds));
    ogle_callbacks.OGLE_dx = 30;
    ogle_callbacks.OGLE_dy = 4;
    EXPECT_EQ((std::array<float, 4>{100, 48, 180, 59}), bounds_of(OGLE_GetVisibleBounds));
    EXPECT_EQ((std::array<float, 4>{70, 44, 1174, 55}), bounds_of(OGLE_GetLogicalBounds));
    EXPECT_EQ(11, OGLE_GetLineHeight(nullptr));

    // the caret of an empty field: one line of the band's height, pixel-centred
    ogle_callbacks.OGLE_dx = ogle_callbacks.OGLE_dy = 0;
    set_text("");
    colr.pulse = 0.75f;
    rc.gl.clear();
    OGLE_Draw(rec.get(), 1);
    ASSERT_EQ(1u, rc.gl.draws().size());
    const gl_draw& caret = rc.gl.draws()[0];
    EXPECT_EQ(GLenum(GL_LINES), caret.mode);
    EXPECT_EQ((std::vector<std::array<float, 2>>{{100.5f, 48.5f}, {100.5f, 59.5f}}), xy(caret));
    EXPECT_EQ(0.75f, caret.vertices[0].color[3]);
}

TEST_F(OgleCallbacks, TheEngineWrapsOnlyBeyondTheFieldPlus1024Units)
{
    // words that together are far wider than the field but fit in the band's room
    std::string words;
    while (width_of(words + "word ") < 80 + 1024 - 20) words += "word ";
    ASSERT_GT(width_of(words), 400);
    set_text(words);
    EXPECT_EQ(1u, rec->line_starts.size());

    set_text(words + "more words past the end of the room");
    ASSERT_EQ(2u, rec->line_starts.size());

    // whatever place the engine gives a line, it is drawn at the field's scrolled origin
    ogle_callbacks.OGLE_dx = 7;
    rc.gl.clear();
    const char* t = text.data();
    OGLE_DrawString(nullptr, t, t + 4, 93, 48);
    OGLE_DrawString(nullptr, t + 5, t + 9, 93, 37);
    EXPECT_EQ((std::vector<drawn_line>{{"word", 93, 50, {}}, {"word", 93, 50, {}}}), drawn());
}

TEST_F(OgleCallbacks, TypingPastTheRightEdgeScrollsAndDrawsTheTextShiftedLeft)
{
    set_text("");
    while (width_of(text) <= 80) {
        OGLE_Key(rec.get(), 'm', 0);
        EXPECT_EQ(1, ogle_callbacks.OGLE_edit);
    }
    const float over = width_of(text) - 80;
    EXPECT_GT(ogle_callbacks.OGLE_dx, 0);
    EXPECT_FLOAT_EQ(over, ogle_callbacks.OGLE_dx);
    EXPECT_EQ(0, ogle_callbacks.OGLE_dy);

    rc.gl.clear();
    OGLE_Draw(rec.get(), 1);
    const std::vector<drawn_line> lines = drawn();
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(text, lines[0].text);
    EXPECT_NEAR(100 - ogle_callbacks.OGLE_dx, lines[0].x, 1) << "shifted left by the scroll";
    EXPECT_EQ(50, lines[0].y);
    // the caret stays at the field's right edge
    ASSERT_TRUE(caret());
    EXPECT_FLOAT_EQ(180.5f, xy(*caret())[0][0]);
}

TEST_F(OgleCallbacks, ReplacementsMarkTheEditAndChangeOnlyTheirRange)
{
    text = "abcdef";
    const char ins[] = "XY";
    OGLE_ReplaceTextFunc(nullptr, 1, 3, ins, ins + 2);
    EXPECT_EQ("aXYdef", text);
    EXPECT_EQ(1, ogle_callbacks.OGLE_edit);
    OGLE_ReplaceTextFunc(nullptr, 4, 6, nullptr, nullptr);
    EXPECT_EQ("aXYd", text);
    // a stale range past the text's end does not reach beyond it
    OGLE_ReplaceTextFunc(nullptr, 3, 99, ins, ins + 1);
    EXPECT_EQ("aXYX", text);
}

TEST_F(OgleCallbacks, ASelectionIsAFilledRectangleAndTheCaretALine)
{
    float sel[4] = {10, 20, 40, 31};
    OGLE_DrawSelection(nullptr, sel);
    float caret[4] = {15, 20, 15, 31};
    colr.pulse = 0.5f;
    OGLE_DrawSelection(nullptr, caret);
    ASSERT_EQ(2u, rc.gl.draws().size());
    EXPECT_EQ(GLenum(GL_TRIANGLES), rc.gl.draws()[0].mode);
    EXPECT_EQ((std::vector<std::array<float, 2>>{{10, 20}, {10, 31}, {40, 31}, {40, 20}}), xy(rc.gl.draws()[0]));
    EXPECT_EQ(1.0f, rc.gl.draws()[0].vertices[0].color[3]);
    EXPECT_EQ(GLenum(GL_LINES), rc.gl.draws()[1].mode);
    EXPECT_EQ(0.5f, rc.gl.draws()[1].vertices[0].color[3]);
}

TEST_F(OgleCallbacks, WordBreakEndsAtTheFirstBlankAfterAWord)
{
    struct row {
        const char* name;
        const char* text;
        int want;   // offset of the answer
    };
    const row rows[] = {
        {"empty", "", 0},        {"blanks only", " \t\n", 3}, {"one word", "abc", 3},
        {"leading blanks", "  ab cd", 4}, {"single letter word", "a b", 1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string t = r.text;
        EXPECT_EQ(t.data() + r.want, OGLE_WordBreak(nullptr, t.data(), t.data() + t.size()));
    }
}

TEST_F(OgleCallbacks, CharacterStepsSkipUtf8ContinuationBytesAndOverrunTheEnds)
{
    text = "a\xc3\xa9" "b";   // a, e-acute (two bytes), b
    EXPECT_EQ(-1, OGLE_MBCS_PrevPos(nullptr, 0));
    EXPECT_EQ(5, OGLE_MBCS_NextPos(nullptr, 4));
    EXPECT_EQ(1, OGLE_MBCS_NextPos(nullptr, 0));
    EXPECT_EQ(3, OGLE_MBCS_NextPos(nullptr, 1));   // over the two bytes
    EXPECT_EQ(3, OGLE_MBCS_NextPos(nullptr, 2));   // from inside it
    EXPECT_EQ(1, OGLE_MBCS_PrevPos(nullptr, 3));
    EXPECT_EQ(0, OGLE_MBCS_PrevPos(nullptr, 2));   // the character before the one holding 2
    EXPECT_EQ(text.data() + 3, OGLE_MBCS_Next(nullptr, text.data() + 2));

    // the engine's arrows and deletion step the whole character
    OGLE_Repaginate(rec.get());
    OGLE_SetSelection(rec.get(), 3, 3);
    OGLE_Key(rec.get(), 28, 0);
    int start = 0, end = 0;
    OGLE_GetSelection(rec.get(), &start, &end);
    EXPECT_EQ(1, start);
    OGLE_Key(rec.get(), 29, 0);
    OGLE_GetSelection(rec.get(), &start, &end);
    EXPECT_EQ(3, start);
    OGLE_Key(rec.get(), 8, 0);
    EXPECT_EQ("ab", text);
}
