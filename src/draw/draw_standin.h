// draw_standin: the least of the 2-D drawing layer that the platform layer
// and the image readers call before that layer is built: a colour table
// whose slots keep the colour they are given, the pulse level, the two
// colour effects (both off) and the display gamma with its two tables. The drawing layer's own colour table
// replaces this file.
#pragma once

class colr_class {
public:
    static constexpr int slot_count = 256;
    colr_class();   // display gamma 2.2, both gamma tables built
    // Sets the three channels (0 to 1) of a slot; a slot outside the table
    // changes nothing.
    void col_assign(int slot, float r, float g, float b);
    // Call after changing gamma. Image decoding on workers reads the tables,
    // so only the main thread changes them, and never while images load.
    void rebuild_gamma();
    float rgb[slot_count][3] = {};
    float pulse_level = 0.0f;   // written every frame by time keeping; the caret's alpha
    // Colour effects every palette colour and the frame end's closing colour
    // pass through: above 0, colours turn red as it nears 0.5 (it wins over
    // green_mono); green_mono not 0 draws them as pure green.
    int green_mono = 0;
    float red_mono_blend = 0.0f;
    float gamma = 2.2f;         // of the display
    // An 8-bit channel of an image authored at gamma 1.8 (2.2) brought to the
    // display gamma.
    unsigned char gam_tab_18[256] = {};
    unsigned char gam_tab_22[256] = {};
};

extern colr_class colr;
