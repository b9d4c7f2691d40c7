// ZAZOVO_alert_window: the alert drawn in the window, and the question
// whether to save first. The alert is a modal panel on pseudo-window 994
// ("BE ADVISED") that runs the main loop's rounds until it is closed: the
// four lines one below the other and a button ("Understood"), or in mode 0
// the language chooser (a radio button per offered language and "Accept").
// A fourth line "[ <label> ]" (more than five characters) labels the button
// instead of being drawn; a fourth line longer than "http://" that starts
// with it adds a "Learn More" button that opens the address. Return, Enter,
// the button, and (not in the chooser) Escape close it; the quit that ends
// the main loop ends its rounds.
// Main thread only.
#pragma once

#include "ZAZOVO_alert.h"

#include <string>

// Makes the window form the alert's presenter and the install engine's
// questions' interface (start-up, once the window stands).
void ZAZOVO_alert_window_install();

// The presenter itself: returns once the panel was closed (modes 0 and 1:
// back on the screen that was up, pointer restored), or at once for modes 2
// and 3, whose stop follows in the alert entry.
void ZAZOVO_alert_window(const std::string& line1, const std::string& line2, const std::string& line3,
                         const std::string& line4, ZAZOVO_alert_mode_t mode, const char* source_file,
                         int line);

// "Save changes to <name> first?" on pseudo-window 995: 1 Save, 2 Don't
// Save, 3 Cancel (with can_cancel; also Escape then), and 3 when the panel
// was closed another way or the main loop was told to end. Screen 0 is up
// after an answer.
int ZAZOVO_nuke_alert(std::string name, int can_cancel);
