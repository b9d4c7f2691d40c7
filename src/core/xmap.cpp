// xmap: opening, closing and the out-of-line scans of xmap_class, and the
// conditional sections, and the check of the common file header.
// [SECTION] opening and closing
// [SECTION] scans
// [SECTION] conditional sections
// [SECTION] the common file header
#include "xmap.h"

#include "FILE_paths.h"
#include "UTL_app_info.h"
#include "UTL_log.h"
#include "UTL_resource.h"
#include "UTL_translatable.h"
#include "ZAZOVO_alert.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int granularity = 0;
// Atomic because the handler may be installed while another thread is inside retry.
std::atomic<xmap_no_memory_fn> g_no_memory{nullptr};

// The image of an empty file: open, but no bytes and nothing mapped.
const char k_empty_image[1] = {0};

// The caller passes its own UTL_SOURCE_HERE, so the alert names the place that failed and not this
// helper.
void fatal(const std::string& l1, const std::string& l2, const std::string& l3,
           const std::string& l4, const char* source_file, int line)
{
    ZAZOVO_alert(l1, l2, l3, l4, ZAZOVO_alert_assert, source_file, line);
}

} // namespace

void xmap_set_no_memory_handler(xmap_no_memory_fn fn)
{
    g_no_memory.store(fn);
}

// ---------------------------------------------------------------------------
// [SECTION] opening and closing

xmap_class::xmap_class(const std::string& path_, int64_t offset, int64_t length)
    : swap_bytes(0), begin(nullptr), cursor(nullptr), end(nullptr), fd(-1), borrowed(0)
{
    // The members already describe a closed scanner, which retry relies on when it calls close. A
    // failed open shows only as a null begin.
    if (!path_.empty()) retry(path_, offset, length);
}

xmap_class::~xmap_class()
{
    close();
}

void xmap_class::set_granularity(int bytes)
{
    granularity = bytes;
}

void xmap_class::close()
{
    // Unmaps from map_base_, not begin, which may lie inside the first page. Borrowed bytes and
    // the empty image never enter map_base_, so they are left alone. path and swap_bytes keep
    // their values.
    if (map_base_) munmap(map_base_, map_length_);
    map_base_ = nullptr;
    map_length_ = 0;
    if (fd >= 0) ::close(fd);
    begin = cursor = end = nullptr;
    fd = -1;
    borrowed = 0;
}

const char* xmap_class::retry(const std::string& path_, int64_t offset, int64_t length)
{
    if (offset < 0) offset = 0;
    if (length < 0) length = 0;
    // r is how far the requested offset lies past the rounded window start. With granularity 4096
    // and offset 5000, r is 904 and map_start is 4096.
    int64_t r = granularity > 0 ? offset % granularity : 0;
    int64_t map_start = offset - r;

    path = path_;
    std::string name = path_;
    bool resource = UTL_path_is_resource(name);

    if (!resource && !is_path_full(name)) {
        const std::string& app_folder = app_info::instance()->app_folder;
        if (!app_folder.empty() && name.find(app_folder) != std::string::npos)
            fatal("retry: We are getting a file string that is not Corvane relative!",
                  "This is illegal! All paths must be Corvane relative!", "The path in question is:",
                  name, UTL_SOURCE_HERE);
        for (char c : name)
            if (c == ':' || c == '\\')
                fatal("OOPS!", "I got a bad dirchar! I only want '/'!", "The path in question is:",
                      name, UTL_SOURCE_HERE);
    }

    // From here on the old bytes are gone, even if the new open fails, so views taken from them
    // must no longer be used.
    close();

    if (resource) {
        int size = 0;
        const char* mem = static_cast<const char*>(UTL_resource_get_memory(name, size));
        if (!mem) return nullptr;
        begin = cursor = mem;
        end = mem + size;
        borrowed = 1;
        return begin;
    }

    // Only this copy is expanded; path keeps the name as given, for messages.
    std::string full = name;
    set_path_to_full(full);
    // non-blocking so that a FIFO in place of a file cannot hang the open
    int raw = ::open(full.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (raw < 0) return nullptr;
    struct stat st;
    if (fstat(raw, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(raw);
        return nullptr;
    }
    // The member takes the descriptor only after the checks, so the failures above close raw
    // themselves and leave fd at -1.
    fd = raw;

    // A window reaching past the end of the file would fault on its last
    // pages, so it is cut at the end.
    int64_t available = int64_t(st.st_size) - map_start;
    // length counts from the requested offset, so r is added to reach it from map_start. In a
    // 10000-byte file, offset 5000 and length 100 with r 904 give 1004 mapped bytes, of which 100
    // lie after the cursor.
    int64_t mapped = length == 0 ? available : std::min(length + r, available);
    if (mapped <= r) {
        // the window starts at or past the end of the file
        if (length == 0 && map_start > 0)
            halden_log_line() << "Warning: remaining file space is " << (available - r) << " and offset is "
                              << map_start << " for file " << full << "\n";
        // mmap refuses a length of zero, and a null begin would mean closed, so an empty window
        // points at a static byte with begin equal to end.
        begin = cursor = end = k_empty_image;
        return begin;
    }

    static const int64_t page = sysconf(_SC_PAGESIZE) > 0 ? sysconf(_SC_PAGESIZE) : 4096;
    // mmap needs a page-aligned file offset, which map_start is not when the granularity is unset.
    // Offset 5000 with 4096-byte pages then gives lead 904: the mapping starts at 4096 and begin
    // is moved 904 bytes into it.
    int64_t lead = map_start % page;
    void* m = mmap(nullptr, size_t(mapped + lead), PROT_READ, MAP_PRIVATE, fd, off_t(map_start - lead));
    if (m == MAP_FAILED) {
        // Saved first, because logging may itself change errno.
        int err = errno;
        halden_log_line() << "Mem file error.  Err=" << err << ", file=" << full << "\n";
        // every reader would take the file for missing and go on wrongly
        if (err == ENOMEM)
            if (xmap_no_memory_fn no_memory = g_no_memory.load()) no_memory();
        return nullptr;
    }
    map_base_ = m;
    map_length_ = size_t(mapped + lead);
    begin = static_cast<const char*>(m) + lead;
    end = begin + mapped;
    // The cursor stands on the requested offset, while begin, the value returned, may lie up to r
    // bytes before it.
    cursor = begin + r;
    return begin;
}

const char* xmap_class::open_memory(const char* bytes, size_t size, const std::string& name)
{
    close();
    path = name;
    // Null bytes open as an empty file and size is then ignored, so begin is non-null either way.
    begin = cursor = bytes ? bytes : k_empty_image;
    end = begin + (bytes ? size : 0);
    borrowed = 1;
    return begin;
}

// ---------------------------------------------------------------------------
// [SECTION] scans

int xmap_class::TXT_str_scan_match_no_inline(const char* word, int eoln_ok, char extra_delim)
{
    return TXT_str_scan_match(word, eoln_ok, extra_delim);
}

// Gathers all digits into one whole number and divides once at the end: "-12.5" gives sum 125,
// divisor 10 and sign -1. The last sign in the token wins. Exponents are not understood: in "1e5"
// the e counts as digit 53, which gives 635.
float xmap_class::TXT_flt_scan_no_inline()
{
    skip_blanks();
    if (cursor == end || is_eoln(*cursor)) return 0.0f;
    double sum = 0.0;
    double divisor = 1.0;
    double sign = 1.0;
    bool fraction = false;
    const char* p = cursor;
    for (const char* const stop = end; p != stop && !is_delim(*p);) {
        const char c = *p++;
        if (c == '-') {
            sign = -1.0;
        } else if (c == '+') {
            sign = 1.0;
        } else if (c == '.') {
            fraction = true;
        } else {
            sum = sum * 10.0 + double(int(c) - '0');
            if (fraction) divisor *= 10.0;
        }
    }
    cursor = p;
    return float(sum / divisor * sign);
}

// Taking the larger count makes a CR LF pair one line end. Lines are counted from begin, so in a
// window the number is relative to the window, and the cost grows with the distance scanned.
int xmap_class::TXT_line_num() const
{
    if (!begin) return 1;
    long cr = std::count(begin, cursor, '\r');
    long lf = std::count(begin, cursor, '\n');
    return int(1 + std::max(cr, lf));
}

// Leaves the cursor where it is and shows the line around it, so call it before skipping the line
// that is being reported.
void xmap_class::TXT_xer_line() const
{
    halden_log_line out;
    out << path << ":" << TXT_line_num() << "\n";
    if (begin) {
        const char* from = cursor;
        while (from != begin && from[-1] != '\r' && from[-1] != '\n') --from;
        const char* to = cursor;
        while (to != end && *to != '\r' && *to != '\n') ++to;
        out << std::string_view(from, size_t(to - from));
    }
    out << "\n";
}

void xmap_class::read_n_rev(void* dest, int n)
{
    // A negative n must be stopped here, since the cast to size_t below would turn it into a huge
    // length.
    if (n < 0 || end - cursor < n) {
        fatal("Invalid read_n_rev read!", path, "", "", UTL_SOURCE_HERE);
        return;
    }
    std::memcpy(dest, cursor, size_t(n));
    cursor += n;
    if (!swap_bytes) return;
    unsigned char* b = static_cast<unsigned char*>(dest);
    // Bytes after the last whole word keep their order: with n 6, 01 02 03 04 05 06 becomes 04 03
    // 02 01 05 06. Data that is not made of 32-bit values needs the typed scans instead.
    for (int i = 0; i + 4 <= n; i += 4) {
        std::swap(b[i], b[i + 3]);
        std::swap(b[i + 1], b[i + 2]);
    }
}

// The binary scans return this 0 as their result, so a caller that does not check the remaining
// bytes cannot tell it from a stored 0.
int xmap_class::scan_past_end() const
{
    ZAZOVO_alert(UTL_TRANSLATABLE("Trying to scan beyond the end of the file!"), path, "", "", ZAZOVO_alert_notice,
                 UTL_SOURCE_HERE);
    return 0;
}

// ---------------------------------------------------------------------------
// [SECTION] conditional sections

conditional_scanner::conditional_scanner(xmap_class* scanner, const conditional_t* table)
    : scanner_(scanner), table_(table), stack_{1}
{
    // Skips leading sections at once, before the reader takes its first line. The initial 1 on the
    // stack stands for the top level and is never popped.
    scan_more();
}

int conditional_scanner::get_conditional(bool negation)
{
    xmap_class& s = *scanner_;
    for (const conditional_t* e = table_; e && e->name; ++e) {
        s.skip_blanks();
        size_t len = std::strlen(e->name);
        if (size_t(s.end - s.cursor) < len || std::memcmp(s.cursor, e->name, len) != 0) continue;
        const char* after = s.cursor + len;
        // The name must end here, so a table entry that is merely the start of a longer word does
        // not match.
        if (after != s.end && !xmap_class::is_delim(*after)) continue;
        s.cursor = after;
        // NOT inverts only values of 0 and 1: a value of 2 would give -1, which still counts as
        // true.
        return negation ? 1 - e->value : e->value;
    }
    halden_log_text("ERROR: unknown variable for IF statement.\n");
    s.TXT_xer_line();
    return 1;
}

void conditional_scanner::skip_line()
{
    scanner_->TXT_str_scan_eoln(nullptr);
}

void conditional_scanner::scan_more()
{
    xmap_class& s = *scanner_;
    if (!s.begin) return;
    for (;;) {
        if (s.cursor == s.end) return;
        s.skip_blanks();
        int& top = stack_.back();
        if (s.TXT_str_scan_match("IF", 0, '\0')) {
            s.skip_blanks();
            bool negation = s.TXT_str_scan_match("NOT", 0, '\0') != 0;
            int v = get_conditional(negation);
            // Worked out before push_back, which may move the stack and leave top dangling. Inside
            // a section that is off, 0 is pushed whatever the variable says, though its name is
            // still looked up and reported when unknown.
            int pushed = top < 1 ? 0 : (v ? 1 : -1);
            stack_.push_back(pushed);
            continue;
        }
        if (s.TXT_str_scan_match("ELSE", 1, '\0')) {
            if (stack_.size() == 1) {
                halden_log_text("WARNING: ELSE statement is not inside an IF statement.\n");
                s.TXT_xer_line();
            } else if (top == 2 || top == -2) {
                halden_log_text("WARNING: more than one ELSE statement for an IF statement.\n");
                s.TXT_xer_line();
            } else {
                s.skip_blanks();
                if (s.TXT_str_scan_match("IF", 0, '\0')) {
                    s.skip_blanks();
                    bool negation = s.TXT_str_scan_match("NOT", 0, '\0') != 0;
                    int v = get_conditional(negation);
                    if (top != 0) top = v ? 1 : -1;
                } else {
                    // The size 2 records that an ELSE was seen, so another one is reported. 1
                    // becomes -2 and -1 becomes 2, while 0 becomes -2 because the enclosing
                    // section is off.
                    top = top == 0 ? -2 : top * -2;
                }
            }
            continue;
        }
        if (s.TXT_str_scan_match("ENDIF", 1, '\0')) {
            if (stack_.size() == 1) {
                halden_log_text("WARNING: ENDIF in file is not matched by an IF statement.\n");
                s.TXT_xer_line();
            } else {
                stack_.pop_back();
                skip_line();
            }
            continue;
        }
        // Both 1 and 2 mean the section is on. Otherwise the whole line is dropped and the next
        // one is tested.
        if (stack_.back() > 0) return;
        skip_line();
    }
}

// ---------------------------------------------------------------------------
// [SECTION] the common file header (written by ouf_open, UTL_header)
int xmap_class::check_file(int kind, const int* versions, const char* keyword, std::string* rest)
{
    if (kind != file_header_binary && kind != file_header_text) {
        ZAZOVO_alert("Bad check_file type!", path, "", "", ZAZOVO_alert_assert, UTL_SOURCE_HERE);
        return 0;
    }
    if (!begin || begin == end) return 0;
    // Starts again from begin, so a caller may try several kinds or keywords in turn. A failed
    // check does not put the cursor back.
    cursor = begin;

    int version = 0;
    if (kind == file_header_binary) {
        if (*cursor == 'i')
            swap_bytes = 0;
        else if (*cursor == 'a')
            swap_bytes = 1;
        else
            return 0;
        ++cursor;
        // The letter has to be handled first, because this scan swaps according to swap_bytes.
        version = BIN_int_scan();
    } else {
        // Steps over a UTF-8 byte order mark. Requiring more than three bytes guarantees that a
        // letter remains to be read.
        if (end - begin > 3 && static_cast<unsigned char>(begin[0]) == 0xEF &&
            static_cast<unsigned char>(begin[1]) == 0xBB && static_cast<unsigned char>(begin[2]) == 0xBF)
            cursor += 3;
        char letter = *cursor++;
        TXT_str_scan_eoln(nullptr);
        if (letter != 'I' && letter != 'A') return 0;
        // The version sits on the line after the letter: "I", then "700 abc", gives version 700
        // and rest "abc".
        version = TXT_int_scan();
        TXT_str_scan_eoln(rest);
    }

    bool accepted = false;
    // The list ends at 0, so a version of 0 can never be accepted and stays free to mean failure.
    // A null list accepts nothing.
    for (const int* v = versions; v && *v; ++v)
        if (*v == version) accepted = true;
    if (!accepted) return 0;

    if (!keyword) return version;
    if (!TXT_str_scan_match(keyword, 1, '\0')) return 0;
    TXT_str_scan_eoln(nullptr);
    return version;
}
