// OGLE: a small plain-text editing engine. It keeps the selection, the
// caret's remembered column and the line starts of the word-wrapped text, and
// does caret movement, key editing, clicks and drags, scrolling to the caret
// and drawing. It knows nothing of fonts, windows or storage: everything that
// touches the host's text, measuring, drawing or scrolling goes through the
// sixteen callbacks the host supplies.
//
// Text is a byte string (UTF-8 in practice); positions are byte offsets. The
// engine steps over characters only through MBCS_Next, MBCS_NextPos and
// MBCS_PrevPos, so the host decides what a character is. Rectangles are
// float[4] {left, bottom, right, top}, y upward; line i of the text is the
// band from top - (i + 1) * line height to top - i * line height of the
// logical rectangle.
//
// Two faces over one implementation: the record OGLE_Rec with OGLE_* free
// functions (the immediate-mode text entry), and the abstract class OGLE whose
// pure virtual operations are the callbacks (the widget toolkit's editable
// text derives from it).
//
// A host must supply all sixteen callbacks, repaginate once after creating the
// engine and whenever it changes the text behind the engine's back (the
// engine repaginates after its own edits), clamp or set the selection after
// such a change, and give clicks, drags and keys in the coordinates of its
// bounds. Main thread only; the engine keeps no pointer into the text between
// calls.
// [SECTION] callbacks and record
// [SECTION] the plain face
// [SECTION] the class face
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// ---------------------------------------------------------------------------
// [SECTION] callbacks and record
struct OGLE_Rec;

// Slot order is fixed: hosts fill tables of these in this order.
struct OGLE_Callbacks {
    void (*GetVisibleBounds)(OGLE_Rec* rec, float* bounds);      // out: the shown rectangle
    // out: the rectangle of the whole laid-out text; its width is the wrap width
    void (*GetLogicalBounds)(OGLE_Rec* rec, float* bounds);
    void (*SetLogicalHeight)(OGLE_Rec* rec, float height);       // after every repagination
    // move the visible rectangle so that (visible left - logical left,
    // visible bottom - logical bottom) becomes offset[0], offset[1]
    void (*ScrollTo)(OGLE_Rec* rec, float* offset);
    void (*GetText)(OGLE_Rec* rec, const char** begin, const char** end);
    // replace bytes [start, end) by [begin, end_bytes); both null deletes
    void (*ReplaceText)(OGLE_Rec* rec, int start, int end, const char* begin, const char* end_bytes);
    float (*GetLineHeight)(OGLE_Rec* rec);
    float (*MeasureString)(OGLE_Rec* rec, const char* begin, const char* end);
    // how many bytes from begin fit within width
    int (*FitStringFwd)(OGLE_Rec* rec, const char* begin, const char* end, float width);
    // how many bytes ending at end fit within width (for hosts; the engine never asks)
    int (*FitStringRev)(OGLE_Rec* rec, const char* begin, const char* end, float width);
    // one line's bytes, left edge at x, line bottom at y
    void (*DrawString)(OGLE_Rec* rec, const char* begin, const char* end, float x, float y);
    void (*DrawSelection)(OGLE_Rec* rec, float* bounds);  // left == right: the caret
    // end of the word that starts at begin: its first white-space byte, or end
    const char* (*WordBreak)(OGLE_Rec* rec, const char* begin, const char* end);
    const char* (*MBCS_Next)(OGLE_Rec* rec, const char* p);  // start of the next character
    int (*MBCS_NextPos)(OGLE_Rec* rec, int pos);   // may pass the length; the engine clamps
    int (*MBCS_PrevPos)(OGLE_Rec* rec, int pos);   // may be -1 at 0; the engine clamps
};

struct OGLE_Rec : OGLE_Callbacks {
    void* ref = nullptr;                // the host's; the class face keeps its object here
    std::vector<int32_t> line_starts;   // first byte of every line, ascending; [0] is 0
    // after every normalising operation 0 <= sel_start <= sel_end <= length
    int32_t sel_start = 0;
    int32_t sel_end = 0;
    int32_t caret_at_end = 1;           // 1: sel_end carries the caret, 0: sel_start
    // caret x from its line's start, kept across up and down keys; -1 none
    float column_x = -1.0f;
};

// ---------------------------------------------------------------------------
// [SECTION] the plain face
// Every function takes the record first.

// Copies the table; empty selection at 0, no line starts until repaginated.
OGLE_Rec* OGLE_Create(const OGLE_Callbacks& callbacks, void* ref);
void OGLE_Destroy(OGLE_Rec* rec);   // null is ignored
struct OGLE_rec_deleter {
    void operator()(OGLE_Rec* rec) const { OGLE_Destroy(rec); }
};
using OGLE_rec_ptr = std::unique_ptr<OGLE_Rec, OGLE_rec_deleter>;   // the owner of a made record
void* OGLE_GetRef(OGLE_Rec* rec);

void OGLE_GetSelection(OGLE_Rec* rec, int* start, int* end);   // either may be null
// Swaps crossed ends (flipping the active end) and clamps to the text; keeps
// the remembered column and does not scroll.
void OGLE_SetSelection(OGLE_Rec* rec, int start, int end);

// A press: the caret goes to the point, or with extend the selection grows
// to it. Both reveal the caret.
void OGLE_Click(OGLE_Rec* rec, float x, float y, int extend);
void OGLE_Drag(OGLE_Rec* rec, float x, float y);   // the active end follows the point

// 28 to 31 left, right, up, down; 1 home; 4 end (of the whole text);
// 8 backspace; 127 delete; any other byte replaces the selection. extend
// makes the movement keys move only the active end.
void OGLE_Key(OGLE_Rec* rec, char key, int extend);
// One typed character of length bytes (not checked); a one-byte character
// goes to OGLE_Key.
void OGLE_Key_MBCS(OGLE_Rec* rec, int length, const char* bytes, int extend);

// Replaces [start, end) on the host's behalf (a paste) and moves the
// selection with the text around it; no scrolling.
void OGLE_ReplaceText(OGLE_Rec* rec, int start, int end, const char* begin, const char* end_bytes);

void OGLE_RevealSelection(OGLE_Rec* rec);   // scrolls only when the caret is out of view
void OGLE_Repaginate(OGLE_Rec* rec);        // lays out the whole text again
void OGLE_Draw(OGLE_Rec* rec, int draw_caret);   // selection, visible lines, caret

// ---------------------------------------------------------------------------
// [SECTION] the class face
// The same engine as a base class: the callbacks are its pure virtual
// operations. Not copyable: the record points back at the object.
class OGLE {
public:
    OGLE();
    virtual ~OGLE();
    OGLE(const OGLE&) = delete;
    OGLE& operator=(const OGLE&) = delete;

    void Draw(int draw_caret);
    void Click(float x, float y, int extend);
    void Drag(float x, float y);
    void Key(char key, int extend);
    void Key_MBCS(int length, const char* bytes, int extend);
    void DoReplaceText(int start, int end, const char* begin, const char* end_bytes);
    void SetSelection(int start, int end);
    void GetSelection(int* start, int* end);
    void RevealSelection();
    void Repaginate();

    // the callbacks, in slot order; see OGLE_Callbacks
    virtual void GetVisibleBounds(float* bounds) = 0;
    virtual void GetLogicalBounds(float* bounds) = 0;
    virtual void SetLogicalHeight(float height) = 0;
    virtual void ScrollTo(float* offset) = 0;
    virtual void GetText(const char** begin, const char** end) = 0;
    virtual void ReplaceText(int start, int end, const char* begin, const char* end_bytes) = 0;
    virtual float GetLineHeight() = 0;
    virtual float MeasureString(const char* begin, const char* end) = 0;
    virtual int FitStringFwd(const char* begin, const char* end, float width) = 0;
    virtual int FitStringRev(const char* begin, const char* end, float width) = 0;
    virtual void DrawString(const char* begin, const char* end, float x, float y) = 0;
    virtual void DrawSelection(float* bounds) = 0;
    virtual const char* WordBreak(const char* begin, const char* end) = 0;
    virtual const char* MBCS_Next(const char* p) = 0;
    virtual int MBCS_NextPos(int pos) = 0;
    virtual int MBCS_PrevPos(int pos) = 0;

    // trampolines: cast the record's ref to the object and call the operation
    static void GetVisibleBoundsCB(OGLE_Rec* rec, float* bounds);
    static void GetLogicalBoundsCB(OGLE_Rec* rec, float* bounds);
    static void SetLogicalHeightCB(OGLE_Rec* rec, float height);
    static void ScrollToCB(OGLE_Rec* rec, float* offset);
    static void GetTextCB(OGLE_Rec* rec, const char** begin, const char** end);
    static void ReplaceTextCB(OGLE_Rec* rec, int start, int end, const char* begin, const char* end_bytes);
    static float GetLineHeightCB(OGLE_Rec* rec);
    static float MeasureStringCB(OGLE_Rec* rec, const char* begin, const char* end);
    static int FitStringFwdCB(OGLE_Rec* rec, const char* begin, const char* end, float width);
    static int FitStringRevCB(OGLE_Rec* rec, const char* begin, const char* end, float width);
    static void DrawStringCB(OGLE_Rec* rec, const char* begin, const char* end, float x, float y);
    static void DrawSelectionCB(OGLE_Rec* rec, float* bounds);
    static const char* WordBreakCB(OGLE_Rec* rec, const char* begin, const char* end);
    static const char* MBCS_NextCB(OGLE_Rec* rec, const char* p);
    static int MBCS_NextPosCB(OGLE_Rec* rec, int pos);
    static int MBCS_PrevPosCB(OGLE_Rec* rec, int pos);

private:
    OGLE_rec_ptr rec;
};
