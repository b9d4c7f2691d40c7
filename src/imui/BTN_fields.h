// BTN_fields: the entry fields of the button toolkit, drawn once a frame
// like every BTN_ control: the one-line text field, the digit fields (a row
// of digit cells with an arrow above and below each), the character cells
// and the longitude and latitude block.
//
// A field is known by its id (int)x * 8192 + (int)y and takes the keyboard
// focus through the focus ring (BTN_focus.h): a press on it, or for a text
// field with auto-focus, nobody else holding the focus. Each kind has one
// key queue that the ring fills between frames; a field drains the entries
// queued under its id when drawn. Bound values stay with the caller and are
// edited in place; each call returns 1 on a frame in which the user changed
// the value. Labels are "text|second{tip" (BTN_label.h), already translated.
//
// Text is UTF-8 throughout: a text field's maximum length is in bytes and
// its cut never splits a character.
// Main thread only.
// [SECTION] what the fields keep from frame to frame
// [SECTION] text fields
// [SECTION] digit fields
// [SECTION] character cells and angles
#pragma once

#include "OGLE.h"

#include <cstdint>
#include <string>

// ---------------------------------------------------------------------------
// [SECTION] what the fields keep from frame to frame
constexpr int BTN_field_key_slots = 64;

// One kind of field's key queue: the focus ring writes it between frames,
// the field whose id an entry carries serves it when drawn.
struct BTN_field_keys {
    int char_slot[BTN_field_key_slots] = {};
    int vkey_slot[BTN_field_key_slots] = {};
    int flag_slot[BTN_field_key_slots] = {};
    int64_t id_slot[BTN_field_key_slots] = {};
    int ctr_slot = 0;
};

struct BTN_fields_state {
    // The one engine of all text fields (made at the first call) and the id
    // of the field it last served; a new id resets its scroll and selection once.
    OGLE_rec_ptr ogle;
    int64_t focused_field_id = 0;
    // The cell shared by every digit field: it keeps its index when the
    // focus moves to another digit field. The character cells have their own.
    int hot_digit = 0;
    int chars_hot_digit = 0;
    BTN_field_keys text_keys, digit_keys, chars_keys;

    void reset() { *this = BTN_fields_state{}; }   // as at start-up
};
extern BTN_fields_state btn_fields;

// ---------------------------------------------------------------------------
// [SECTION] text fields
// x, y: left edge and text line. No commit and no cancel: the text changes as
// the user types. A text that an edit made longer than max_length bytes is
// cut back on that frame.
int BTN_enterstring(float x, float y, std::string* text, int max_length, const std::string& label, float width,
                    int auto_focus);
// A buffer of size bytes with its terminating zero: at most size - 1 bytes.
int BTN_enterstring(float x, float y, char* buffer, int size, const std::string& label, float width,
                    int auto_focus);


// ---------------------------------------------------------------------------
// [SECTION] digit fields
// digits cells of 10 units from x, the last decimals of them after the
// point; the value is clamped to [min, max] and to what the cells can show,
// and rounded to the decimals, every frame.
int BTN_flt_range(float x, float y, float* value, int digits, int decimals, float min, float max,
                  const std::string& label);
// The grid placement: column i, row j.
int BTN_flt_rangeij(int i, int j, float* value, int digits, int decimals, float min, float max,
                    const std::string& label);
int BTN_int_range(float x, float y, int* value, int digits, int min, int max, const std::string& label);
int BTN_dob_range(float x, float y, double* value, int digits, int decimals, double min, double max,
                  const std::string& label);
// Ranges of what the cells show: [-L, L] with negative set, else [0, L].
int BTN_flt(float x, float y, float* value, int digits, int decimals, int negative, const std::string& label);
int BTN_fltij(int i, int j, float* value, int digits, int decimals, int negative, const std::string& label);
void BTN_weight(float x, float y, float* value, int digits, int decimals, const std::string& label);
int BTN_dob(float x, float y, double* value, int digits, int decimals, int negative, const std::string& label);
int BTN_int(float x, float y, int* value, int digits, int negative, const std::string& label);
// An axis letter 'x', 'y' or 'z' adds a sentence about the reference point
// to the tip; '-' keeps the label as given.
int BTN_xyz(float x, float y, float* value, float min, float max, const std::string& label, int digits,
            int decimals, char axis);
int BTN_xyz(float x, float y, float* value, int negative, const std::string& label, int digits, int decimals,
            char axis);

// ---------------------------------------------------------------------------
// [SECTION] character cells and angles
// count cells of one character each from " 0-9A-Z-"; the buffer holds at
// least count characters and a terminating zero.
void BTN_chars(float x, float y, char* buffer, int count, const std::string& label);

// Degrees and minutes of a longitude and a latitude in two rows below *y,
// which moves down by 100. Both angles are stored every call.
int enter_lat_lon(float* x, float* y, float* longitude, float* latitude);
