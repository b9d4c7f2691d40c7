// draw_standin: the least of the 2-D drawing layer that the platform layer
// calls before that layer is built: a colour table whose slots keep the
// colour they are given, and the pulse level. The drawing layer's own colour
// table replaces this file.
#pragma once

class colr_class {
public:
    static constexpr int slot_count = 256;
    // Sets the three channels (0 to 1) of a slot; a slot outside the table
    // changes nothing.
    void col_assign(int slot, float r, float g, float b);
    float rgb[slot_count][3] = {};
    float pulse_level = 0.0f;   // written every frame by time keeping; the caret's alpha
};

extern colr_class colr;
