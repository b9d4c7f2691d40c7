// gui_click_event: the record of one pointer event as the event dispatcher
// hands it on, to the widgets' gesture recognisers among others, which stand
// below the dispatcher and so read the record here.
#pragma once

using opaque_os_time = double;   // seconds since program start

struct click_event_info_t {
    float x = 0, y = 0;   // interface points, y up
    int button = 0;       // pointer slot; 0 and 1 are served
    int commit = 1;       // 0: an intermediate position for the recognisers
    opaque_os_time time = 0;
};
