// ZAZOVO_alert: the single alert entry. Every part of the system tells the
// user about a problem here, with four lines, a mode and the source position.
//   mode 0  the language chooser (text form: shown), then the caller goes on
//   mode 1  shown and logged as a framed box, then the caller goes on
//   mode 2  logged, the program stops in order and exits with status 1
//   mode 3  (failed assertion) logged, stops in order, exits with status 1
// An alert raised while another one is showing stops the program (status 1).
// On a thread other than the main thread (once the thread layer is up and
// has set the forward hook below) the alert is handed to the main thread and the call returns, or, for modes 2
// and 3, ends the raising thread.
// Until the window is ready and the platform plugs in the window-drawn
// presentation, alerts print to standard output. Under "--fps_test" and
// "--qa_script" they only go to the log, and modes 2 and 3 exit at once.
// [SECTION] the entry
// [SECTION] platform hooks
#pragma once

#include "UTL_source_loc.h"

#include <string>

// ---------------------------------------------------------------------------
// [SECTION] the entry
typedef int ZAZOVO_alert_mode_t;
constexpr ZAZOVO_alert_mode_t ZAZOVO_alert_show = 0;
constexpr ZAZOVO_alert_mode_t ZAZOVO_alert_notice = 1;
constexpr ZAZOVO_alert_mode_t ZAZOVO_alert_stop = 2;
constexpr ZAZOVO_alert_mode_t ZAZOVO_alert_assert = 3;

// Any thread. Modes 2 and 3 never return on the main thread.
void ZAZOVO_alert(const std::string& title, const std::string& text, const std::string& line3,
                    const std::string& line4, ZAZOVO_alert_mode_t mode, const char* source_file,
                    int line);

#define ZAZOVO_ALERT(title, text, line3, line4, mode) \
    ZAZOVO_alert((title), (text), (line3), (line4), (mode), UTL_SOURCE_HERE)

// Internal consistency checks. rel_assert(cond) is true when cond holds;
// otherwise it raises the mode-3 alert with the standard four lines (the
// condition's text and the calling function's name in the middle) and is
// false, for a raising thread that the alert does not end at once.
void ZAZOVO_rel_assert_failed(const char* condition, const char* function, const char* source_file,
                              int line);
#define rel_assert(cond) \
    ((cond) ? true : (ZAZOVO_rel_assert_failed(#cond, __func__, UTL_SOURCE_HERE), false))

// The text form: "Corvane Error:", the text and "Sorry." on standard output.
void WIN_standard_alert(const char* text);

// "(" + the file name after its last '/' + ":" + line + ")", the last line
// of the logged box and of a mode-3 alert.
std::string ZAZOVO_alert_location(const char* source_file, int line);

// ---------------------------------------------------------------------------
// [SECTION] platform hooks
// Set by the platform at start-up, on the main thread; null restores the
// text-only default.

// >>> The window-drawn alert plugs in here. The platform sets it at start-up;
// it is used once the window-ready flag of system_info is set, runs the modal
// dialog and returns when the user closed it. Until then, or while it is
// null, alerts print to standard output.
typedef void (*ZAZOVO_alert_presenter_t)(const std::string& title, const std::string& text,
                                         const std::string& line3, const std::string& line4,
                                         ZAZOVO_alert_mode_t mode, const char* source_file,
                                         int line);
void ZAZOVO_set_alert_presenter(ZAZOVO_alert_presenter_t presenter);

// Alerts raised off the main thread. The thread layer (THREAD_start) sets
// this while it is up: it answers true when the calling thread is not the
// main one and it has queued the alert for the main thread (and, for modes 2
// and 3, it then ends the calling thread). Null, or false: the alert is
// handled where it was raised.
typedef bool (*ZAZOVO_alert_forward_t)(const std::string& title, const std::string& text,
                                       const std::string& line3, const std::string& line4,
                                       ZAZOVO_alert_mode_t mode, const char* source_file, int line);
void ZAZOVO_set_alert_forward(ZAZOVO_alert_forward_t forward);

// The orderly stop before a fatal exit (display, keyboard, networking).
// Whatever it is, the log is then written to disk and closed.
typedef void (*ZAZOVO_alert_stop_t)();
void ZAZOVO_set_alert_stop(ZAZOVO_alert_stop_t stop);
