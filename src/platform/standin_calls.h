// standin_calls: the record of the calls made into the stand-ins of layers
// that are not built yet (text drawing, the button toolkit's sub-panels and
// buttons). Each stand-in draws nothing and notes its call here, so the
// code above it (the alert's window, the loading screen, start-up) can be
// checked call by call. Nothing is kept until a
// test asks for the record. Goes with the last stand-in.
// Main thread only.
#pragma once

#include <string>
#include <vector>

// Every call from now on appends one entry to out; null stops the record.
void standin_calls_record(std::vector<std::string>* out);

// One entry, printf rules: "BTN_action 210 18 0 0 1 Understood -".
void standin_call(const char* format, ...) __attribute__((format(printf, 1, 2)));
