// prof: the frame profiler. Named marks placed through the frame become one
// timing line per frame: the time since start, the frame's length, the
// smoothed frame time and the frame time without the buffer swap, then every
// stage between two marks that took more than 1 ms. Lines are kept in memory
// (at most 600; the older half goes at once) and written to the log stream by
// per_close. Records only while mnw.profile_frames is set.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class prof_class {
public:
    // One mark. name must outlive the next mark (a string literal); the
    // end-of-frame mark (end_of_frame not 0) closes the line and ignores it.
    void per_event(const char* name, int end_of_frame);
    void per_close();   // every line of history, each with "\n", to the log file

    std::vector<std::string> history;   // oldest first

private:
    std::string line_tot;       // the line of the current frame, without its head
    const char* mess_old = " "; // the previous mark's name
    std::uint64_t total_time = 0, sbuff_time = 0;
    bool total_inited = false, sbuff_inited = false;
};

extern prof_class prof;
