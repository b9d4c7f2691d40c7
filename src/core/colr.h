// colr: the interface palette of numbered colour slots, the display gamma
// with its two 8-bit tables for images stored at gamma 1.8 and 2.2, the tint
// of slots 0 to 42, the red and green monochrome modes and the pulse of
// throbbing highlights. Drawing code passes a slot and an alpha, never RGB,
// and turns the slot into what is drawn with col_resolve. One global, built
// before main; read and written on the drawing thread only (image decoders
// on workers read the gamma tables, which do not change after start).
#pragma once

class colr_class {
public:
    static constexpr int slot_count = 130;

    colr_class();    // default slots, gamma 2.2, both tables built
    ~colr_class() {}
    colr_class(const colr_class&) = delete;
    colr_class& operator=(const colr_class&) = delete;

    void col_assign(int slot, float r, float g, float b);
    // A slot outside the table is a caller's slip: never read or written.
    static constexpr bool valid_slot(int slot) { return slot >= 0 && slot < slot_count; }
    void rebuild_gamma();   // after changing gamma
    void set_lit_arc();     // slots 66 to 68: slots 11, 14, 16 lit by slot 57

    float gamma;
    unsigned char gam_tab_18[256];
    unsigned char gam_tab_22[256];
    float rgb[slot_count][3];
    float tint[3];
    int green_mono;
    float pulse;             // written every frame by the clock; the caret's alpha
    float red_mono_blend;    // 0 or less: off
};

extern colr_class colr;

// The colour a slot draws in: tinted when 42 or less, then the red
// monochrome blend (which wins) or the green monochrome mode. Alpha is the
// caller's. A slot outside the table draws black.
inline void col_resolve(int slot, float out[3])
{
    if (!colr_class::valid_slot(slot)) {
        out[0] = out[1] = out[2] = 0.0f;
        return;
    }
    float r = colr.rgb[slot][0], g = colr.rgb[slot][1], b = colr.rgb[slot][2];
    if (slot <= 42) {
        r *= colr.tint[0];
        g *= colr.tint[1];
        b *= colr.tint[2];
    }
    const float k = colr.red_mono_blend;
    if (k > 0.0f) {
        const float s = r + g + b;
        const float t = s < 0.01f ? 0.01f : (s > 1.0f ? 1.0f : s);
        const float f = 2.0f * k < 1.0f ? 2.0f * k : 1.0f;
        // the fraction never exceeds 1, so no channel passes its target
        r += (t - r) * f;
        g -= g * f;
        b -= b * f;
    } else if (colr.green_mono) {
        const float s = r + g + b;
        r = 0.0f;
        b = 0.0f;
        g = s < 0.01f ? 0.01f : (s > 1.0f ? 1.0f : s);
    }
    out[0] = r;
    out[1] = g;
    out[2] = b;
}

// Sine and cosine of the whole degrees 0 to 360, for the circle drawers.
// Start-up fills them with lookup_fill before anything is drawn.
extern float lookup_sin[361];
extern float lookup_cos[361];
void lookup_fill();
