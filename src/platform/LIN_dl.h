// LIN_dl: libraries that the program uses only when the machine has them
// (GTK for the choosers, D-Bus for the screensaver inhibitor), opened at
// run time and their entry points looked up by name from a table.
// Main thread only.
#pragma once

// One entry point: its name, the function-pointer slot that receives it, and
// whether a library without it is refused. A row with a null name ends a table.
struct LIN_dl_function {
    const char* name;
    void** slot;
    bool required;
};

// Tries the names in order (a null entry ends the list), printing
// "Trying '<name>'" for each; a library lacking a required entry point is
// reported ("Couldn't load symbol ...") and closed. The open handle of the
// first library that qualifies, its slots filled; null when none does.
void* LIN_dl_load(const char* const* names, const LIN_dl_function* table);

// The slot form of a function pointer, for the tables.
template <typename F>
void** LIN_dl_slot(F*& fn)
{
    return reinterpret_cast<void**>(&fn);
}
