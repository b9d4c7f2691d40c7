// WIN_say: how the window system reports what it met (a missing input
// method, a swap-interval refusal, a screensaver service that did not
// answer). Each message goes to standard output, where the user starting
// the program from a terminal reads it, and into the log as an entry
// tagged "WIN", so the log a user sends in shows it too. Any thread.
#pragma once

void WIN_say(const char* format, ...) __attribute__((format(printf, 1, 2)));
