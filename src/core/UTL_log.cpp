// UTL_log: the ring of chunks, the log file and the one lock over both.
#include "UTL_log.h"

#include "FILE_fd.h"
#include "UTL_clock.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

std::ofstream cyc;
std::ofstream dat;

const char* const halden_log_priority_text[5] = {"D/", "I/", "W/", "E/", nullptr};

namespace {

std::ofstream xer;   // the log file; only touched under gDebugLogLock

struct log_chunk {
    std::unique_ptr<char[]> data;
    int fill = 0;      // bytes used
    int written = 0;   // of those, bytes already sent to xer
};

// Statically initialised so that logging before start or after stop finds a
// working lock and an empty ring rather than a crash. A plain std::mutex, not
// the core's critical sections: those alert on a failed lock, and the alert
// writes to this log under this lock, so the log stands below them.
std::mutex gDebugLogLock;
std::vector<log_chunk> gDebugLog;   // oldest first; empty while not started
char g_format_buf[halden_log_entry_max];

const char* level_text(halden_log_priority level)
{
    return halden_log_priority_text[std::clamp(level, 0, 3)];
}

// The entry prefix "h:mm:ss.sss L/TAG: "; returns its length, at most size - 1.
int format_prefix(char* buf, int size, halden_log_priority level, const char* tag)
{
    float h = 0, m = 0, s = 0;
    UTL_hrs_min_sec(UTL_app_time(), &h, &m, &s);
    int n = std::snprintf(buf, static_cast<size_t>(size), "%d:%02d:%06.3f %s%s: ", static_cast<int>(h),
                          static_cast<int>(m), static_cast<double>(s), level_text(level), tag ? tag : "");
    return std::clamp(n, 0, size - 1);
}

void send_unwritten(log_chunk& c)
{
    xer.write(c.data.get() + c.written, c.fill - c.written);
    c.written = c.fill;
}

// Under the lock, with the ring started. A full ring reuses its oldest chunk
// after sending it to the file, so the file gets text in chunk-sized pieces,
// in order, and no byte twice.
void append(const char* p, size_t n)
{
    for (auto& c : gDebugLog) {
        if (n == 0) break;
        size_t k = std::min(n, static_cast<size_t>(halden_log_chunk_bytes - c.fill));
        std::memcpy(c.data.get() + c.fill, p, k);
        c.fill += static_cast<int>(k);
        p += k;
        n -= k;
    }
    bool reused = false;
    while (n > 0) {
        send_unwritten(gDebugLog.front());
        gDebugLog.front().fill = gDebugLog.front().written = 0;
        std::rotate(gDebugLog.begin(), gDebugLog.begin() + 1, gDebugLog.end());
        log_chunk& c = gDebugLog.back();
        size_t k = std::min(n, static_cast<size_t>(halden_log_chunk_bytes));
        std::memcpy(c.data.get(), p, k);
        c.fill = static_cast<int>(k);
        p += k;
        n -= k;
        reused = true;
    }
    if (reused) xer.flush();
}

// Walks the ring's text as lines; on_char(line, c) for each character that is
// not a line end, on_end(new_line) after each line end, hard or soft.
template <class OnChar, class OnEnd>
void walk_lines(int wrap, OnChar on_char, OnEnd on_end)
{
    int line = 0;
    int column = 0;
    for (const auto& c : gDebugLog) {
        for (int i = 0; i < c.fill; ++i) {
            char ch = c.data[i];
            if (ch == '\n' || ch == '\r') {
                column = 0;
                on_end(++line);
                continue;
            }
            on_char(line, ch);
            if (wrap > 0 && ++column == wrap) {
                column = 0;
                on_end(++line);
            }
        }
    }
}

} // namespace

// ---------------------------------------------------------------------------
// [SECTION] entries

void halden_log_start()
{
    std::lock_guard<std::mutex> hold(gDebugLogLock);
    if (!gDebugLog.empty()) return;
    gDebugLog.resize(halden_log_chunk_count);
    for (auto& c : gDebugLog) c.data = std::make_unique<char[]>(halden_log_chunk_bytes);
}

void halden_log_stop()
{
    std::lock_guard<std::mutex> hold(gDebugLogLock);
    gDebugLog.clear();
}

void halden_log_write(halden_log_priority level, const char* tag, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    halden_log_write_va(level, tag, format, args);
    va_end(args);
}

void halden_log_write_va(halden_log_priority level, const char* tag, const char* format,
                         va_list args)
{
    std::lock_guard<std::mutex> hold(gDebugLogLock);
    if (gDebugLog.empty()) return;
    constexpr int last = halden_log_entry_max - 1;   // room for the closing newline
    int len = format_prefix(g_format_buf, halden_log_entry_max, level, tag);
    int text = std::vsnprintf(g_format_buf + len, static_cast<size_t>(halden_log_entry_max - len),
                              format ? format : "", args);
    len = std::min(len + std::max(text, 0), last);
    if (len == 0 || g_format_buf[len - 1] != '\n') g_format_buf[len++] = '\n';
    append(g_format_buf, static_cast<size_t>(len));
}

void halden_log_write_raw(const char* begin, const char* end)
{
    std::lock_guard<std::mutex> hold(gDebugLogLock);
    if (gDebugLog.empty() || !begin || end <= begin) return;
    append(begin, static_cast<size_t>(end - begin));
}

void halden_log_flush()
{
    std::lock_guard<std::mutex> hold(gDebugLogLock);
    for (auto& c : gDebugLog) send_unwritten(c);
    xer.flush();
}

void halden_dump_log_to_disk()
{
    halden_log_flush();
}

// ---------------------------------------------------------------------------
// [SECTION] the log file

bool halden_log_open(const std::string& path)
{
    std::lock_guard<std::mutex> hold(gDebugLogLock);
    xer.close();
    xer.clear();
    xer.open(path, std::ios::out | std::ios::trunc | std::ios::binary);
    FILE_not_inherited(path);   // open for the whole run: no started program may hold it
    const bool opened = xer.is_open();
    // a failed open leaves a stream that quietly writes nothing
    xer.clear();
    xer << std::fixed;
    return opened;
}

void halden_log_close()
{
    std::lock_guard<std::mutex> hold(gDebugLogLock);
    xer.close();
    xer.clear();
}

bool halden_log_is_open()
{
    std::lock_guard<std::mutex> hold(gDebugLogLock);
    return xer.is_open();
}

void halden_log_text(std::string_view text)
{
    if (text.empty()) return;
    std::lock_guard<std::mutex> hold(gDebugLogLock);
    xer.write(text.data(), std::streamsize(text.size()));
    xer.flush();
}

// ---------------------------------------------------------------------------
// [SECTION] reading the ring back

int halden_log_get_line_count(int wrap)
{
    std::lock_guard<std::mutex> hold(gDebugLogLock);
    int ends = 0;
    walk_lines(wrap, [](int, char) {}, [&](int) { ++ends; });
    return ends;
}

void halden_log_get_line_range(int first, int count, int wrap, std::vector<std::string>& lines)
{
    lines.clear();
    auto inside = [&](int line) { return line >= first && line - first < count; };
    std::lock_guard<std::mutex> hold(gDebugLogLock);
    if (inside(0)) lines.emplace_back();
    walk_lines(
        wrap, [&](int line, char ch) { if (inside(line)) lines.back() += ch; },
        [&](int line) { if (inside(line)) lines.emplace_back(); });
}

// ---------------------------------------------------------------------------
// [SECTION] multi-line blocks

void halden_log_block::printf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (n > 0) {
        size_t at = text_.size();
        text_.resize(at + static_cast<size_t>(n) + 1);
        std::vsnprintf(text_.data() + at, static_cast<size_t>(n) + 1, format, again);
        text_.resize(at + static_cast<size_t>(n));
    }
    va_end(again);
}

halden_log_block::~halden_log_block()
{
    if (text_.empty()) return;
    if (text_.back() != '\n') text_ += '\n';
    std::lock_guard<std::mutex> hold(gDebugLogLock);
    if (gDebugLog.empty()) return;
    char prefix[256];
    size_t plen = static_cast<size_t>(format_prefix(prefix, sizeof prefix, level_, tag_));
    size_t start = 0;
    while (start < text_.size()) {
        size_t nl = text_.find('\n', start);
        append(prefix, plen);
        append(text_.data() + start, nl + 1 - start);
        start = nl + 1;
    }
}
