// OGLE_callbacks: the button toolkit's callback table for the text-editing
// engine, OGLE_cbs, and the globals through which the text entry tells it
// which string is edited, where the field is and how far it is scrolled.
// One engine record serves every text entry (only the focused one uses it),
// so the callbacks keep no state of their own beyond these globals.
//
// The field is one line band 11 units tall from OGLE_y - 2 up, drawn in
// font 0. The logical band is 1024 units wider than the field, so the
// engine wraps only text far wider than the field; scrolling moves it left.
// Text is UTF-8: the character steps skip continuation bytes.
// Main thread only.
#pragma once

#include "OGLE.h"

#include <string>

// Set by the text entry before it calls the engine.
struct OGLE_callbacks_state {
    std::string* OGLE_input = nullptr;   // the string being edited
    int OGLE_x = 0;                      // left edge of the field's text
    int OGLE_y = 0;                      // text line of the field
    int OGLE_entry_dx = 0;               // width of the field
    float OGLE_dx = 0, OGLE_dy = 0;      // scroll offsets; the entry zeroes them on a new focus
    int OGLE_edit = 0;                   // 1 once a callback changed the text; the entry clears it

    void reset() { *this = OGLE_callbacks_state{}; }   // as at start-up
};
extern OGLE_callbacks_state ogle_callbacks;

// The sixteen callbacks in the engine's slot order.
extern const OGLE_Callbacks OGLE_cbs;

void OGLE_GetVisibleBounds(OGLE_Rec* rec, float* bounds);
void OGLE_GetLogicalBounds(OGLE_Rec* rec, float* bounds);
void OGLE_SetLogicalHeight(OGLE_Rec* rec, float height);   // nothing: the band is fixed
void OGLE_ScrollTo(OGLE_Rec* rec, float* offset);
void OGLE_GetText(OGLE_Rec* rec, const char** begin, const char** end);
void OGLE_ReplaceTextFunc(OGLE_Rec* rec, int start, int end, const char* begin, const char* end_bytes);
float OGLE_GetLineHeight(OGLE_Rec* rec);
float OGLE_MeasureString(OGLE_Rec* rec, const char* begin, const char* end);
int OGLE_FitStringFwd(OGLE_Rec* rec, const char* begin, const char* end, float width);
int OGLE_FitStringRev(OGLE_Rec* rec, const char* begin, const char* end, float width);
// Every line at the field's scrolled origin: the field shows one line.
void OGLE_DrawString(OGLE_Rec* rec, const char* begin, const char* end, float x, float y);
void OGLE_DrawSelection(OGLE_Rec* rec, float* bounds);   // zero width: the pulsing caret
const char* OGLE_WordBreak(OGLE_Rec* rec, const char* begin, const char* end);
const char* OGLE_MBCS_Next(OGLE_Rec* rec, const char* p);
int OGLE_MBCS_NextPos(OGLE_Rec* rec, int pos);   // the length + 1 at the end
int OGLE_MBCS_PrevPos(OGLE_Rec* rec, int pos);   // -1 at 0
