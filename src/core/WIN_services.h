// WIN_services: the application services every floor may ask for: end the
// main loop, open a web page. The main loop (WIN_app) reads the quit flag and
// start-up plugs the desktop's opener in; headless tools get the defaults.
#pragma once

#include <string>

// Ends the main loop after the current round, and every modal loop running
// rounds of its own; the flag never goes back. Any thread, and a signal
// handler.
void WIN_quit_app();
bool WIN_is_app_done();
void WIN_reset_quit();   // tests only: a fresh loop in the same process

// Opens the address in the user's web browser. Main thread.
void WIN_open_url(const std::string& url);
// Start-up plugs the desktop's opener in here (LIN_open_url); null, as in
// headless tools: print the address.
typedef void (*WIN_open_url_t)(const std::string& url);
void WIN_set_open_url(WIN_open_url_t open);
