// UTL_log: the one log of the run. Entries from any thread collect in a ring
// of four 16 KB chunks and reach the log file when a chunk is reused, on
// flush and at shut-down. Every entry starts with the time of the run, the
// level and the component tag: "0:00:12.250 I/INS: ". Components may also
// write free-form text straight into the file. The file belongs to the log:
// everything that reaches it goes through the log's one lock, so nothing
// interleaves; the log never fails visibly. Before halden_log_start and after
// halden_log_stop entries are dropped (free-form text still reaches an open
// file).
// [SECTION] the log file
// [SECTION] entries
// [SECTION] reading the ring back
// [SECTION] multi-line blocks
#pragma once

#include <cstdarg>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

// ---------------------------------------------------------------------------
// [SECTION] the log file
// Start-up opens the file (truncating it) and shut-down closes it; a file that
// cannot be opened leaves a log that writes nothing to disk. Any thread.
bool halden_log_open(const std::string& path);
void halden_log_close();   // flushes first; unflushed ring text stays in the ring
bool halden_log_is_open();

// Free-form text straight into the file, as it stands (the caller ends its
// lines), under the log's lock, flushed at once: it lands ahead of entries
// that were logged earlier but not yet flushed. Any thread.
void halden_log_text(std::string_view text);

// Builds free-form text with stream output and hands it to halden_log_text
// when it dies: halden_log_line() << "CPU count        : " << n << "\n";
// Numbers come out as the file writes them: floats in fixed notation.
class halden_log_line {
public:
    halden_log_line() { text_ << std::fixed; }
    ~halden_log_line() { halden_log_text(text_.view()); }
    halden_log_line(const halden_log_line&) = delete;
    halden_log_line& operator=(const halden_log_line&) = delete;
    template <class T>
    halden_log_line& operator<<(const T& value)
    {
        text_ << value;
        return *this;
    }

private:
    std::ostringstream text_;
};

// Never opened by this system; kept for components that name them.
extern std::ofstream cyc;
extern std::ofstream dat;

// ---------------------------------------------------------------------------
// [SECTION] entries
typedef int halden_log_priority;   // 0 to 3
constexpr halden_log_priority halden_log_debug = 0;
constexpr halden_log_priority halden_log_info = 1;
constexpr halden_log_priority halden_log_warn = 2;
constexpr halden_log_priority halden_log_error = 3;
extern const char* const halden_log_priority_text[5];   // "D/" "I/" "W/" "E/", null

constexpr int halden_log_chunk_bytes = 16384;
constexpr int halden_log_chunk_count = 4;
constexpr int halden_log_entry_max = 4096;   // an entry keeps at most this less one byte, then '\n'

void halden_log_start();   // once, before anything is logged
void halden_log_stop();    // frees the ring; unflushed text is lost

// printf rules; a newline is added unless the text ends with one. Any thread.
void halden_log_write(halden_log_priority level, const char* tag, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void halden_log_write_va(halden_log_priority level, const char* tag, const char* format,
                         va_list args);
void halden_log_write_raw(const char* begin, const char* end);   // bytes as they are

// Sends every unwritten byte of the ring to the file, oldest first, and flushes it.
void halden_log_flush();
void halden_dump_log_to_disk();   // the same; shut-down's name for it

// ---------------------------------------------------------------------------
// [SECTION] reading the ring back
// Lines of the text the ring holds: '\n' and '\r' each end a line, and so
// does a run of wrap other characters (wrap <= 0: no soft wrap).
int halden_log_get_line_count(int wrap);
void halden_log_get_line_range(int first, int count, int wrap, std::vector<std::string>& lines);

// ---------------------------------------------------------------------------
// [SECTION] multi-line blocks
// An entry built in pieces; written when the block dies, one entry per line,
// all with the same prefix. The tag is kept by pointer.
class halden_log_block {
public:
    halden_log_block(halden_log_priority level, const char* tag) : level_(level), tag_(tag) {}
    ~halden_log_block();
    halden_log_block(const halden_log_block&) = delete;
    halden_log_block& operator=(const halden_log_block&) = delete;

    void printf(const char* format, ...) __attribute__((format(printf, 2, 3)));

private:
    halden_log_priority level_;
    const char* tag_;
    std::string text_;
};
