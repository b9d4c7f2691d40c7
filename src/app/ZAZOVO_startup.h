// ZAZOVO_startup: the program from a bare process to a running interface and
// back. ZAZOVO_init parses the command line, starts the log with its header
// and the machine facts, the memory reserve, the thread layer, the main
// window with its GL context and buffers, the worker pool, the interface
// images and colours, the language, networking, the statistics and the key
// bindings; from its window-ready step on alerts draw in the window.
// ZAZOVO_finishup takes it down: preferences and threads when asked to save,
// then always the drawing set-up, the windows, networking and the log.
// Main thread only.
// [SECTION] start-up and shut-down
// [SECTION] the steps tests reach on their own
// [SECTION] tables start-up fills
#pragma once

#include "UTL_randrat.h"

#include <string>

// ---------------------------------------------------------------------------
// [SECTION] start-up and shut-down
// Once, before anything else of the platform and drawing layers is used;
// the entry point has made the application folder the working folder.
void ZAZOVO_init(int argc, const char* const* argv);
// Once at the end. save: the installer preferences (unless alerts are off:
// "--fps_test", "--qa_script", "--script") and the worker threads too.
void ZAZOVO_finishup(int save);
// The part of the shut-down a fatal alert runs before it exits: what start-up
// made for drawing (streams, fonts, the texture table) while the context is
// current, the windows and the full-screen mode, the keyboard grab,
// networking; the main loop is told to end.
void ZAZOVO_stop_in_order();
void IBM_turnoff();   // nothing on this platform

// ---------------------------------------------------------------------------
// [SECTION] the steps tests reach on their own
// The value of a "/proc/cpuinfo" line: after its first colon, without
// surrounding blanks or the line end.
std::string get_value_from_linux_cpuinfo(std::string line);
// The processor and memory lines of the two files to the log and the
// processor text of system_info ("<model> - Speed: <band> GHz - Cores: <n>").
// A file that cannot be read logs so and leaves the facts alone.
void ZAZOVO_log_machine_facts(const char* cpuinfo_path, const char* meminfo_path);
// The interface colours from the theme texels of the decoded interface sheet
// (RGBA, bottom row first); texels outside the picture are skipped.
void ZAZOVO_colours_from_sheet(const unsigned char* rgba, int width, int height);
// What start-up sets up for drawing once the main window's GL context is
// current: the interface projection, the streaming buffers of the toolkit
// and of the drawing layer, the rendering options, the scratch image and the
// texture table. ZAZOVO_stop_in_order takes it down with the window.
void ZAZOVO_init_drawing();
// "RESOURCE:interface.png" through the scratch image (scratch_array must be
// set) as texture 451, the sheet every frame of the toolkit is cut from,
// and the interface colours from it; a sheet that cannot be read stops the
// program in order.
void ZAZOVO_load_interface_sheet();

// ---------------------------------------------------------------------------
// [SECTION] tables start-up fills
// randrat (UTL_randrat.h): the same 100000 values in [0, 0.9999) in every
// run (the C generator seeded with 1); the generator is then seeded from the
// clock.
