// FILE_compress: zip reading and writing over minizip (archives in memory go
// through our own file functions over the buffer), 7z reading over libarchive,
// and file digests. Every entry name passes the stay-inside check before
// anything is written; diagnostics are whole lines in the log file.
// [SECTION] zip extraction
// [SECTION] zip writing
// [SECTION] 7z reading
// [SECTION] file digests
#include "FILE_compress.h"

#include "FILE_fd.h"
#include "FILE_ops.h"
#include "FILE_paths.h"
#include "UTL_log.h"
#include "UTL_md5.h"
#include "UTL_source_loc.h"
#include "UTL_string.h"
#include "xmap.h"

#include <archive.h>
#include <archive_entry.h>
#include <minizip/unzip.h>
#include <minizip/zip.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <locale.h>
#include <memory>
#include <mutex>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Where the last failure was detected, for the log lines.
thread_local const char* sErrFile = "";
thread_local int sErrLine = 0;

#define ARC_FAIL(code) note_failure((code), UTL_SOURCE_HERE)

err_code_t note_failure(err_code_t code, const char* file, int line)
{
    sErrFile = file;
    sErrLine = line;
    return code;
}

err_code_t p7z_code(uint32_t r) { return make_err(err_domain_7z, int32_t(r)); }

// ---------------------------------------------------------------------------
// Writing entries inside the output folder. Every folder below the root is
// opened name by name without following links, so neither a link from the
// archive nor one already on disk can lead a write elsewhere; the last name is
// unlinked and created afresh, never opened through.
// ---------------------------------------------------------------------------

// The names of an entry path, or false when it would leave the folder.
bool split_entry_name(std::string_view name, std::vector<std::string>& parts)
{
    return FILE_split_inside_path(name, &parts);
}

class extract_root {
public:
    // out_dir names the folder, with or without its final '/'.
    err_code_t open(const std::string& out_dir)
    {
        full_ = out_dir;
        set_path_to_full(full_);
        if (!full_.empty() && full_.back() != '/') full_ += '/';
        const err_code_t e = FILE_open_root_folder(full_, fd_);
        return e ? ARC_FAIL(e) : err_ok;
    }
    const std::string& full() const { return full_; }

    // Opens (creating when missing, mode 0755) the folders parts[0, count).
    err_code_t open_folders(const std::vector<std::string>& parts, size_t count, FILE_unique_fd& out) const
    {
        // ELOOP: a link stands where a folder should; ENOTDIR: a file does
        const err_code_t e = FILE_open_folders_below(fd_.get(), parts, count, FILE_missing_made, out);
        return e ? ARC_FAIL(e) : err_ok;
    }

private:
    std::string full_;
    FILE_unique_fd fd_;
};

struct entry_times {
    bool set = false;
    struct timespec mtime = {};
};

// A new regular file holding bytes; mode 0 keeps the new file's default.
err_code_t write_entry_file(int dir, const std::string& leaf, const char* bytes, size_t size,
                            unsigned mode, const entry_times& times, err_code_t short_write)
{
    (void)::unlinkat(dir, leaf.c_str(), 0); // whatever stood there, a link included
    int raw = ::openat(dir, leaf.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (raw < 0) return ARC_FAIL(FILE_errno_or_eio());
    FILE_unique_fd fd(raw);
    if (err_code_t e = FILE_write_all(fd.get(), bytes, size)) return ARC_FAIL(short_write ? short_write : e);
    if (mode != 0 && ::fchmod(fd.get(), mode) != 0) return ARC_FAIL(FILE_errno_or_eio());
    if (times.set) {
        struct timespec both[2] = {times.mtime, times.mtime};
        if (::futimens(fd.get(), both) != 0) return ARC_FAIL(FILE_errno_or_eio());
    }
    if (::close(fd.release()) != 0) return ARC_FAIL(FILE_errno_or_eio());
    return err_ok;
}

err_code_t write_entry_link(int dir, const std::string& leaf, const std::string& target)
{
    (void)::unlinkat(dir, leaf.c_str(), 0);
    errno = 0;
    if (::symlinkat(target.c_str(), dir, leaf.c_str()) != 0 && errno != 0)
        return ARC_FAIL(make_errno());
    return err_ok;
}

// ---------------------------------------------------------------------------
// Memory-block callbacks
// ---------------------------------------------------------------------------

zip_mem_file* mem_of(voidpf opaque) { return static_cast<zip_mem_file*>(opaque); }

voidpf ZCALLBACK mem_open(voidpf opaque, const void*, int) { return opaque; }

uLong ZCALLBACK mem_read(voidpf opaque, voidpf, void* buf, uLong size)
{
    zip_mem_file* m = mem_of(opaque);
    if (m->position >= m->length) return 0;
    uint64_t n = std::min<uint64_t>(size, m->length - m->position);
    std::memcpy(buf, static_cast<const char*>(m->data) + m->position, size_t(n));
    m->position += n;
    return uLong(n);
}

uLong ZCALLBACK mem_write(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZCALLBACK mem_tell(voidpf opaque, voidpf) { return mem_of(opaque)->position; }

long ZCALLBACK mem_seek(voidpf opaque, voidpf, ZPOS64_T offset, int origin)
{
    zip_mem_file* m = mem_of(opaque);
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET: m->position = offset; break;
    case ZLIB_FILEFUNC_SEEK_CUR: m->position += offset; break;
    case ZLIB_FILEFUNC_SEEK_END: m->position = m->length + offset; break;
    default: break;
    }
    return 0;
}

int ZCALLBACK mem_close(voidpf, voidpf) { return 0; }
int ZCALLBACK mem_error(voidpf, voidpf) { return 0; }

// minizip's stdio table with its files closed in every program this one
// starts; the modes are minizip's own.
voidpf ZCALLBACK open_not_inherited(voidpf, const void* name, int mode)
{
    const char* how = nullptr;
    if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) == ZLIB_FILEFUNC_MODE_READ)
        how = "rbe";
    else if (mode & ZLIB_FILEFUNC_MODE_EXISTING)
        how = "r+be";
    else if (mode & ZLIB_FILEFUNC_MODE_CREATE)
        how = "wbe";
    return name && how ? std::fopen(static_cast<const char*>(name), how) : nullptr;
}

zlib_filefunc64_def not_inherited_io()
{
    zlib_filefunc64_def io;
    fill_fopen64_filefunc(&io);
    io.zopen64_file = open_not_inherited;
    return io;
}

} // namespace

zip_reader::zip_reader(const void* data, unsigned long length) : m_mem(data, length)
{
    m_zip = unzOpen2_64("", &m_mem);
}

zip_reader::zip_reader(const std::string& full_path) : m_mem(nullptr, 0)
{
    zlib_filefunc64_def io = not_inherited_io();
    m_zip = unzOpen2_64(full_path.c_str(), &io);
}

zip_reader::~zip_reader()
{
    if (m_zip) unzClose(m_zip);
}

zip_mem_file::zip_mem_file(const void* data_, unsigned long length_)
    : zlib_filefunc64_def(), data(data_), length(length_)
{
    zopen64_file = mem_open;
    zread_file = mem_read;
    zwrite_file = mem_write;
    ztell64_file = mem_tell;
    zseek64_file = mem_seek;
    zclose_file = mem_close;
    zerror_file = mem_error;
    opaque = this;
}

// ---------------------------------------------------------------------------
// [SECTION] zip entries
// ---------------------------------------------------------------------------

err_code_t zip_code(int result) { return make_err(err_domain_zip, result); }

std::string zip_entry_name(const std::string& path)
{
    size_t stop = path.size();
    if (stop > 0 && path[stop - 1] == '/') --stop;
    const size_t slash = stop == 0 ? std::string::npos : path.rfind('/', stop - 1);
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    return path.substr(start, stop - start);
}

err_code_t zip_inflate_entry(unzFile zf, uint64_t size, char* buffer, unsigned room,
                             const std::function<err_code_t(const char* piece, size_t bytes)>& take)
{
    uint64_t got = 0;
    err_code_t e = err_ok;
    for (;;) {
        const int n = unzReadCurrentFile(zf, buffer, room);
        if (n < 0) e = zip_code(n);
        if (n <= 0) break;
        got += uint64_t(n);
        if (got > size) break; // more than the entry claims
        if ((e = take(buffer, size_t(n)))) break;
    }
    if (!e && got != size) e = zip_err_short_read;
    if (e) {
        unzCloseCurrentFile(zf);
        return e;
    }
    const int r = unzCloseCurrentFile(zf); // reports a CRC mismatch
    return r == UNZ_OK ? err_ok : zip_code(r);
}

namespace {

// Seconds of a calendar date counted as if it were UTC (days from the civil
// date in the proleptic Gregorian calendar, as timegm counts); false for a
// month out of its range.
bool wall_seconds(const int32_t date[6], int64_t& out)
{
    if (date[4] < 0 || date[4] > 11) return false;
    int64_t y = int64_t(date[5]);
    const int64_t m = date[4] + 1;
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + int64_t(date[3]) - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const int64_t days = era * 146097 + doe - 719468;
    out = days * 86400 + int64_t(date[2]) * 3600 + int64_t(date[1]) * 60 + int64_t(date[0]);
    return true;
}

bool shows(const struct tm& cal, const int32_t date[6])
{
    return cal.tm_sec == date[0] && cal.tm_min == date[1] && cal.tm_hour == date[2] &&
           cal.tm_mday == date[3] && cal.tm_mon == date[4] && cal.tm_year == date[5] - 1900;
}

// mktime reads the time zone file's status on every call, and threads
// unpacking at once queued on it; here the offset from UTC is asked of
// localtime_r, which reads no file, and taken where the instant at that
// offset shows the date back. In the hour an autumn change of clocks repeats,
// either instant shows it, as with mktime, which picks by its own last
// answer. Anything else (the hour a spring change skips, a field out of its
// range) goes to mktime, with the fields the date does not give from now and
// the library deciding on daylight saving. The library's time-zone state is
// guarded by a lock of its own that the thread checker cannot see, so by
// ours too.
time_t convert_date(const int32_t date[6])
{
    static std::mutex lock;
    const std::lock_guard<std::mutex> hold(lock);
    int64_t wall = 0;
    if (wall_seconds(date, wall)) {
        thread_local long guess = 0; // the offset last found
        for (int tries = 0; tries < 2; ++tries) {
            const time_t at = time_t(wall - guess);
            struct tm cal {};
            if (!localtime_r(&at, &cal)) break;
            if (cal.tm_gmtoff != guess) {
                guess = cal.tm_gmtoff; // the offset at the guess: right unless clocks change between
                continue;
            }
            if (shows(cal, date)) return at;
            break;
        }
    }
    time_t now = time(nullptr);
    struct tm cal {};
    localtime_r(&now, &cal);
    cal.tm_sec = date[0];
    cal.tm_min = date[1];
    cal.tm_hour = date[2];
    cal.tm_mday = date[3];
    cal.tm_mon = date[4];
    cal.tm_year = date[5] - 1900;
    cal.tm_isdst = -1;
    return mktime(&cal);
}

} // namespace

// The last answer is kept on each thread: the files of a release share a
// handful of dates, and a conversion costs more than a small file's write.
time_t zip_date_to_time(const int32_t date[6])
{
    thread_local int32_t last_date[6] = {-1, -1, -1, -1, -1, -1};
    thread_local time_t last_time = 0;
    if (std::equal(date, date + 6, last_date)) return last_time;
    last_time = convert_date(date);
    std::copy(date, date + 6, last_date);
    return last_time;
}

// ---------------------------------------------------------------------------
// [SECTION] zip extraction
// ---------------------------------------------------------------------------

namespace {

std::string code_text(err_code_t e) { return std::to_string(int32_t(e)); }

// The current entry's bytes. The announced size is checked first, and memory
// grows only as inflated data really arrives, so a lying header cannot make
// us reserve more than the data holds.
err_code_t read_current_entry(unzFile zf, const unz_file_info64& info, std::vector<char>& out)
{
    out.clear();
    if (info.uncompressed_size >= zip_entry_limit) return ARC_FAIL(zip_err_short_read);
    const int r = unzOpenCurrentFile(zf);
    if (r != UNZ_OK) return ARC_FAIL(zip_code(r));
    char buffer[4096];
    const err_code_t e = zip_inflate_entry(zf, info.uncompressed_size, buffer, sizeof buffer,
                                           [&out](const char* piece, size_t bytes) {
                                               out.insert(out.end(), piece, piece + bytes);
                                               return err_ok;
                                           });
    return e ? ARC_FAIL(e) : err_ok;
}

entry_times zip_entry_time(const tm_unz& d)
{
    const int32_t date[6] = {int32_t(d.tm_sec),  int32_t(d.tm_min), int32_t(d.tm_hour),
                             int32_t(d.tm_mday), int32_t(d.tm_mon), int32_t(d.tm_year)};
    entry_times times;
    const time_t when = zip_date_to_time(date);
    if (when == time_t(-1)) return times;
    times.set = true;
    times.mtime.tv_sec = when;
    return times;
}

void log_entry_failure(const char* what, err_code_t e, const std::string& path)
{
    halden_log_text(std::string(what) + code_text(e) + ". file = " + sErrFile + " line = " +
                    std::to_string(sErrLine) + ". inFile=" + path + ".\n");
}

// The open entry inflated into the open file fd (zip_inflate_entry).
err_code_t inflate_entry_into(unzFile zf, const unz_file_info64& info, int fd)
{
    const uint64_t want = info.uncompressed_size;
    const unsigned room = unsigned(std::clamp<uint64_t>(want, 1, uint64_t(1) << 18));
    std::unique_ptr<char[]> buffer(new char[room]);
    const err_code_t e = zip_inflate_entry(zf, want, buffer.get(), room, [fd](const char* piece, size_t bytes) {
        return FILE_write_all(fd, piece, bytes);
    });
    return e ? ARC_FAIL(e) : err_ok;
}

// The current entry as a file at parts inside root; path is for the log.
// It is filled under a part-file name and then renamed over whatever stands
// at its name (a link is replaced, never followed), so a damaged entry leaves
// the old file whole and nothing half-written.
err_code_t unzip_file(unzFile zf, const extract_root& root, const std::vector<std::string>& parts,
                      const std::string& path, const unz_file_info64& info)
{
    FILE_unique_fd dir;
    err_code_t e = info.uncompressed_size >= zip_entry_limit ? ARC_FAIL(zip_err_short_read) : err_ok;
    if (!e) e = root.open_folders(parts, parts.size() - 1, dir);
    if (!e) {
        const int r = unzOpenCurrentFile(zf);
        if (r != UNZ_OK) e = ARC_FAIL(zip_code(r));
    }
    std::string part; // once made by us
    FILE_unique_fd fd;
    for (int attempt = 0; !e && fd.get() < 0; ++attempt) {
        const std::string name = FILE_part_file_name();
        constexpr int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
        fd = FILE_unique_fd(::openat(dir.get(), name.c_str(), flags, 0666));
        if (fd.get() >= 0) {
            part = name;
        } else if (errno != EEXIST || attempt == 8) { // EEXIST: a crashed run's of the same pid
            e = ARC_FAIL(FILE_errno_or_eio());
            unzCloseCurrentFile(zf);
        }
    }
    if (!e) e = inflate_entry_into(zf, info, fd.get());
    if (!e && info.external_fa != 0) {
        const unsigned mode = zip_installed_mode(unsigned(info.external_fa >> 16) & 0xFFFF);
        const entry_times times = zip_entry_time(info.tmu_date);
        if (mode != 0 && ::fchmod(fd.get(), mode) != 0) e = ARC_FAIL(FILE_errno_or_eio());
        struct timespec both[2] = {times.mtime, times.mtime};
        if (!e && times.set && ::futimens(fd.get(), both) != 0) e = ARC_FAIL(FILE_errno_or_eio());
    }
    if (!e && ::close(fd.release()) != 0) e = ARC_FAIL(FILE_errno_or_eio());
    if (!e && ::renameat(dir.get(), part.c_str(), dir.get(), parts.back().c_str()) != 0)
        e = ARC_FAIL(FILE_errno_or_eio());
    if (e && !part.empty()) (void)::unlinkat(dir.get(), part.c_str(), 0);
    if (e) log_entry_failure("Zip to file failed with error ", e, path);
    return e;
}

// The current entry as a symbolic link whose target is the entry's contents.
err_code_t unzip_symlink(unzFile zf, const extract_root& root, const std::vector<std::string>& parts,
                         const std::string& path, const unz_file_info64& info)
{
    std::vector<char> bytes;
    FILE_unique_fd dir;
    err_code_t e = read_current_entry(zf, info, bytes);
    if (!e) e = root.open_folders(parts, parts.size() - 1, dir);
    if (!e) e = write_entry_link(dir.get(), parts.back(), std::string(bytes.begin(), bytes.end()));
    if (e) log_entry_failure("Zip to symlink failed with error ", e, path);
    return e;
}

bool is_mac_resource(const std::string& name) { return name.compare(0, 8, "__MACOSX") == 0; }

err_code_t extract_entries(unzFile zf, const std::string& out_dir, std::string* name_out,
                           int rename_first)
{
    extract_root root;
    err_code_t e = root.open(out_dir);
    if (e) return e;

    int r = unzGoToFirstFile(zf);
    bool first = true;
    std::string name;
    std::vector<std::string> parts, stored_parts;
    for (;;) {
        unz_file_info64 info = {};
        if (r == UNZ_OK) r = unzGetCurrentFileInfo64(zf, &info, nullptr, 0, nullptr, 0, nullptr, 0);
        if (r == UNZ_OK) {
            // the whole name, however long: a cut name could mean another path
            name.assign(info.size_filename, '\0');
            r = unzGetCurrentFileInfo64(zf, &info, name.data(), uLong(name.size()), nullptr, 0,
                                        nullptr, 0);
        }
        if (r != UNZ_OK) {
            halden_log_text("unzGetCurrentFileInfo err != UNZ_OK! err=" + code_text(zip_code(r)) + "\n");
            if (r == UNZ_END_OF_LIST_OF_FILE) return err_ok;
            return ARC_FAIL(zip_code(r));
        }

        const bool renamed = first && rename_first && name_out;
        const std::string rel = renamed ? *name_out : name;
        const std::string path = out_dir + rel;
        if (first && name_out) *name_out = name;
        first = false;

        // the log names the name that was refused: the stored one, or the
        // one rename_first put in its place
        const std::string* refused = nullptr;
        if (!split_entry_name(name, stored_parts))
            refused = &name;
        else if (!split_entry_name(rel, parts) || parts.empty())
            refused = &rel;
        if (refused) {
            halden_log_text("Skipped the zip entry \"" + *refused + "\": it would lead out of " + out_dir + "\n");
        } else if (is_mac_resource(name)) {
            // resource forks of another system: nothing to install
        } else if (!name.empty() && name.back() == '/') {
            FILE_unique_fd dir;
            e = root.open_folders(parts, parts.size(), dir);
        } else if (zip_mode_is_link(unsigned(info.external_fa >> 16))) {
            e = unzip_symlink(zf, root, parts, path, info);
        } else {
            e = unzip_file(zf, root, parts, path, info);
        }
        if (e) {
            halden_log_text("UNZIP zip_to_file failed with err=" + code_text(e) + "\n");
            return e;
        }

        r = unzGoToNextFile(zf);
        if (r == UNZ_END_OF_LIST_OF_FILE) return err_ok;
        if (r != UNZ_OK) return ARC_FAIL(zip_code(r));
    }
}

} // namespace

err_code_t zip_to_file_common(const char* zip_path, const void* data, unsigned long length,
                              const std::string& out_dir, std::string* name_out, int rename_first)
{
    const std::string shown = zip_path ? zip_path : "";
    std::string full = shown;
    if (zip_path) set_path_to_full(full);
    const zip_reader zf = zip_path ? zip_reader(full) : zip_reader(data, length);

    err_code_t e = err_ok;
    if (!zf.get()) {
        halden_log_text("OK I am about to report that I could not open a zip file for extraction!\n"
                        "That incoming file is " + shown + "\n" +
                        "In c-form, it is " + shown.c_str() + "\n" +
                        "The size is " + std::to_string(shown.size()) + "\n");
        e = ARC_FAIL(zip_err_open_failed);
    } else {
        e = extract_entries(zf.get(), out_dir, name_out, rename_first);
    }
    if (e) {
        halden_log_text("Zip to file failed with error err = " + code_text(e) + ". file = " + sErrFile +
                        " line = " + std::to_string(sErrLine) + ". zip_file=" + shown +
                        ", out_dir=" + out_dir + ".\n");
    }
    return e;
}

err_code_t mem_first_entry_to_file(const void* data, unsigned long length, const std::string& out_dir,
                                   std::string& name_out, uint64_t cap, err_code_t too_large)
{
    const zip_reader zf(data, length);
    if (!zf.get()) return ARC_FAIL(zip_err_open_failed);
    int r = unzGoToFirstFile(zf.get());
    unz_file_info64 info = {};
    if (r == UNZ_OK) r = unzGetCurrentFileInfo64(zf.get(), &info, nullptr, 0, nullptr, 0, nullptr, 0);
    std::string name(r == UNZ_OK ? info.size_filename : 0, '\0');
    if (r == UNZ_OK)
        r = unzGetCurrentFileInfo64(zf.get(), &info, name.data(), uLong(name.size()), nullptr, 0, nullptr, 0);
    if (r != UNZ_OK) return ARC_FAIL(zip_code(r));
    name_out = name;
    std::vector<std::string> parts;
    if (!split_entry_name(name, parts) || parts.empty() || name.back() == '/' ||
        zip_mode_is_link(unsigned(info.external_fa >> 16)))
        return ARC_FAIL(zip_code(UNZ_BADZIPFILE));
    if (info.uncompressed_size >= cap) return ARC_FAIL(too_large);
    extract_root root;
    if (err_code_t e = root.open(out_dir)) return e;
    // the entry's own size bounds what it inflates to
    return unzip_file(zf.get(), root, parts, out_dir + name, info);
}

err_code_t mem_to_file(const void* data, unsigned long length, const std::string& out_dir,
                       std::string* name_out, int rename_first)
{
    return zip_to_file_common(nullptr, data, length, out_dir, name_out, rename_first);
}

err_code_t zip_to_file(const std::string& zip_path, const std::string& out_dir,
                       std::string* name_out, int rename_first)
{
    return zip_to_file_common(zip_path.c_str(), nullptr, 0, out_dir, name_out, rename_first);
}

// ---------------------------------------------------------------------------
// [SECTION] zip writing
// ---------------------------------------------------------------------------

namespace {

// The archive being written; one that is not finished is removed, so a
// failure never leaves a half-written archive behind.
class zip_out {
public:
    ~zip_out()
    {
        if (!zf_) return;
        zipClose(zf_, nullptr);
        (void)::unlink(path_.c_str());
    }
    err_code_t create(const std::string& zip_path)
    {
        path_ = zip_path;
        set_path_to_full(path_);
        zlib_filefunc64_def io = not_inherited_io();
        zf_ = zipOpen2_64(path_.c_str(), APPEND_STATUS_CREATE, nullptr, &io);
        return zf_ ? err_ok : ARC_FAIL(zip_err_create_failed);
    }
    zipFile get() const { return zf_; }
    err_code_t finish()
    {
        int r = zipClose(zf_, nullptr);
        zf_ = nullptr;
        if (r != ZIP_OK) {
            (void)::unlink(path_.c_str());
            return ARC_FAIL(zip_code(r));
        }
        return err_ok;
    }

private:
    std::string path_;
    zipFile zf_ = nullptr;
};

// Date and mode of the entry from the file (the target's, for a link); both
// stay 0 when it cannot be read. Dates before 1980 cannot be stored.
zip_fileinfo entry_info(const std::string& full)
{
    zip_fileinfo zi = {};
    struct stat st;
    if (::stat(full.c_str(), &st) != 0) return zi;
    struct tm t = {};
    time_t when = st.st_mtime;
    localtime_r(&when, &t);
    if (t.tm_year + 1900 < 1980) {
        t = {};
        t.tm_mday = 1;
        t.tm_year = 80;
    }
    zi.tmz_date.tm_sec = uInt(t.tm_sec);
    zi.tmz_date.tm_min = uInt(t.tm_min);
    zi.tmz_date.tm_hour = uInt(t.tm_hour);
    zi.tmz_date.tm_mday = uInt(t.tm_mday);
    zi.tmz_date.tm_mon = uInt(t.tm_mon);
    zi.tmz_date.tm_year = uInt(t.tm_year + 1900);
    zi.external_fa = uLong(st.st_mode) << 16;
    return zi;
}

err_code_t add_entry(zipFile zf, const std::string& name, const zip_fileinfo& zi, int method,
                     const char* bytes, size_t size)
{
    // made on Unix (3), so readers take the mode from the top of external_fa
    const uLong made_by = (3 << 8) | 20;
    int r = zipOpenNewFileInZip4_64(zf, name.c_str(), &zi, nullptr, 0, nullptr, 0, nullptr, method,
                                    method ? Z_DEFAULT_COMPRESSION : 0, 0, -MAX_WBITS, 8,
                                    Z_DEFAULT_STRATEGY, nullptr, 0, made_by, 0, 0);
    if (r != ZIP_OK) return ARC_FAIL(zip_code(r));
    if (size > 0) {
        r = zipWriteInFileInZip(zf, bytes, unsigned(size));
        if (r != ZIP_OK) {
            zipCloseFileInZip(zf);
            return ARC_FAIL(zip_code(r));
        }
    }
    r = zipCloseFileInZip(zf);
    if (r != ZIP_OK) return ARC_FAIL(zip_code(r));
    return err_ok;
}

// A source that can be added: a readable regular file under the size limit.
err_code_t check_source(const std::string& full)
{
    struct stat st;
    if (::stat(full.c_str(), &st) != 0) return ARC_FAIL(FILE_errno_or_eio());
    if (S_ISDIR(st.st_mode)) return ARC_FAIL(make_err(err_domain_errno, EISDIR));
    if (!S_ISREG(st.st_mode)) return ARC_FAIL(make_err(err_domain_errno, EINVAL));
    if (uint64_t(st.st_size) >= zip_entry_limit) return ARC_FAIL(make_err(err_domain_errno, EFBIG));
    int fd = ::open(full.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return ARC_FAIL(FILE_errno_or_eio());
    ::close(fd);
    return err_ok;
}

err_code_t add_file(zipFile zf, const std::string& full, const std::string& name)
{
    err_code_t e = check_source(full);
    if (e) return e;
    zip_fileinfo zi = entry_info(full);
    xmap_class map(full, 0, 0);
    if (!map.begin) return ARC_FAIL(make_err(err_domain_errno, EIO));
    return add_entry(zf, name, zi, Z_DEFLATED, map.begin, size_t(map.end - map.begin));
}

} // namespace

err_code_t file_to_zip(const std::string& src_path, const std::string& zip_path)
{
    std::string full = src_path;
    set_path_to_full(full);
    err_code_t e = check_source(full);
    if (e) return e;
    zip_out out;
    e = out.create(zip_path);
    if (!e) e = add_file(out.get(), full, strip_to_file(src_path.c_str()));
    if (!e) e = out.finish();
    return e;
}

err_code_t file_to_zip(const std::vector<std::string>& paths, const std::string& zip_path)
{
    zip_out out;
    err_code_t e = out.create(zip_path);
    for (size_t i = 0; !e && i < paths.size(); ++i) {
        // a link to a folder may come as a folder path; the link itself is meant
        std::string full = paths[i];
        if (full.size() > 1 && is_a_dir_char(full.back())) full.pop_back();
        set_path_to_full(full);
        std::string target;
        if (is_sim_link(full, &target)) {
            zip_fileinfo zi = entry_info(full);
            zi.external_fa = 0xA1ED0000; // a link, 0755
            e = add_entry(out.get(), zip_entry_name(paths[i]), zi, 0, target.data(), target.size());
        } else {
            e = add_file(out.get(), full, zip_entry_name(paths[i]));
        }
    }
    if (!e) e = out.finish();
    return e;
}

// ---------------------------------------------------------------------------
// [SECTION] 7z reading
// ---------------------------------------------------------------------------

namespace {

// libarchive turns stored names into the calling thread's locale; a UTF-8
// locale for this thread alone lets every name through without touching the
// process's locale.
class utf8_locale_scope {
public:
    utf8_locale_scope()
    {
        static const locale_t utf8 = newlocale(LC_ALL_MASK, "C.UTF-8", locale_t(0));
        if (utf8) old_ = uselocale(utf8);
    }
    ~utf8_locale_scope()
    {
        if (old_) uselocale(old_);
    }
    utf8_locale_scope(const utf8_locale_scope&) = delete;
    utf8_locale_scope& operator=(const utf8_locale_scope&) = delete;

private:
    locale_t old_ = locale_t(0);
};

// The 7z reader's result codes, as the error texts know them.
constexpr uint32_t p7z_data_error = 1;
constexpr uint32_t p7z_crc_error = 3;
constexpr uint32_t p7z_archive_error = 6;
constexpr uint32_t p7z_out_of_memory = 0x8007000E;
constexpr uint32_t p7z_not_implemented = 0x80004001;
constexpr uint32_t p7z_failure = 0x80004005;
constexpr uint32_t p7z_invalid_argument = 0x80070057;

// A libarchive failure in the 7z reader's terms; its own words go to the log.
err_code_t p7z_error(archive* a)
{
    const char* raw = archive_error_string(a);
    std::string_view text = raw ? raw : "";
    halden_log_text("7z reader: " + std::string(text) + "\n");
    int e = archive_errno(a);
    if (e == ENOMEM) return p7z_code(p7z_out_of_memory);
    if (text.find("CRC") != std::string_view::npos) return p7z_code(p7z_crc_error);
    if (text.find("Malformed") != std::string_view::npos) return p7z_code(p7z_archive_error);
    if (text.find("Decompression failed") != std::string_view::npos ||
        text.find("Truncated") != std::string_view::npos ||
        text.find("Damaged") != std::string_view::npos)
        return p7z_code(p7z_data_error);
    if (text.find("nsupported") != std::string_view::npos ||
        text.find("not supported") != std::string_view::npos)
        return p7z_code(p7z_not_implemented);
    if (e == EILSEQ) return p7z_code(p7z_archive_error); // libarchive's "bad file format"
    if (e == EINVAL) return p7z_code(p7z_invalid_argument);
    return p7z_code(p7z_failure);
}

class p7z_reader {
public:
    ~p7z_reader()
    {
        if (a_) archive_read_free(a_);
    }
    // 0, the errno code of an unreadable file, or zip_err_open_failed.
    err_code_t open(const std::string& full)
    {
        int raw = ::open(full.c_str(), O_RDONLY | O_CLOEXEC);
        if (raw < 0) return ARC_FAIL(FILE_errno_or_eio());
        fd_ = FILE_unique_fd(raw);
        a_ = archive_read_new();
        if (!a_) return ARC_FAIL(p7z_code(p7z_out_of_memory));
        archive_read_support_format_7zip(a_);
        if (archive_read_open_fd(a_, fd_.get(), 1 << 16) != ARCHIVE_OK) {
            halden_log_text("7z reader: " + std::string(archive_error_string(a_) ? archive_error_string(a_) : "") + "\n");
            return ARC_FAIL(zip_err_open_failed);
        }
        return err_ok;
    }
    // 1 with an entry, 0 at the end, -1 on failure.
    int next(archive_entry*& entry)
    {
        int r = archive_read_next_header(a_, &entry);
        if (r == ARCHIVE_OK || r == ARCHIVE_WARN) return 1;
        return r == ARCHIVE_EOF ? 0 : -1;
    }
    archive* get() const { return a_; }

private:
    FILE_unique_fd fd_; // outlives the reader, which does not close it
    archive* a_ = nullptr;
};

// A malloc'ed block, so that p7z_to_mem's caller can free it.
struct heap_block {
    char* bytes = nullptr;
    size_t size = 0;
    size_t capacity = 0;
    ~heap_block() { std::free(bytes); }
    bool reserve(size_t want)
    {
        if (want <= capacity) return true;
        char* grown = static_cast<char*>(std::realloc(bytes, want));
        if (!grown) return false;
        bytes = grown;
        capacity = want;
        return true;
    }
    char* release()
    {
        char* b = bytes;
        bytes = nullptr;
        return b;
    }
};

// The current entry's bytes. Memory grows with the data delivered, never
// ahead of it on the archive's word; 2 GiB or more is refused.
err_code_t read_7z_entry(archive* a, archive_entry* entry, heap_block& out)
{
    constexpr size_t step = size_t(1) << 16;
    int64_t announced = archive_entry_size_is_set(entry) ? archive_entry_size(entry) : -1;
    if (announced >= int64_t(zip_entry_limit)) return ARC_FAIL(p7z_code(p7z_out_of_memory));
    size_t first = announced > 0 ? std::min<size_t>(size_t(announced), size_t(1) << 20) : 0;
    if (!out.reserve(first + 1)) return ARC_FAIL(p7z_code(p7z_out_of_memory));
    for (;;) {
        if (out.capacity - out.size < step &&
            !out.reserve(std::max(out.capacity * 2, out.size + step)))
            return ARC_FAIL(p7z_code(p7z_out_of_memory));
        la_ssize_t n = archive_read_data(a, out.bytes + out.size, out.capacity - out.size);
        if (n < 0) return ARC_FAIL(p7z_error(a));
        if (n == 0) break;
        out.size += size_t(n);
        if (out.size >= zip_entry_limit) return ARC_FAIL(p7z_code(p7z_out_of_memory));
    }
    if (announced >= 0 && out.size != size_t(announced)) return ARC_FAIL(p7z_code(p7z_data_error));
    return err_ok;
}

} // namespace

err_code_t p7z_to_mem(const std::string& path, char*& begin, char*& end)
{
    begin = end = nullptr;
    std::string full = path;
    set_path_to_full(full);
    utf8_locale_scope utf8;
    p7z_reader reader;
    err_code_t e = reader.open(full);
    if (e) return e;
    archive_entry* entry = nullptr;
    if (reader.next(entry) != 1) return ARC_FAIL(zip_err_open_failed);
    heap_block block;
    e = read_7z_entry(reader.get(), entry, block);
    if (e) return e;
    if (reader.next(entry) != 0) return ARC_FAIL(zip_err_open_failed); // more than one entry
    end = block.bytes + block.size;
    begin = block.release();
    return err_ok;
}

err_code_t p7z_to_file(const std::string& path, const std::string& out_dir,
                       std::string* name_out, int rename)
{
    std::string full = path;
    set_path_to_full(full);
    utf8_locale_scope utf8;
    extract_root root;
    p7z_reader reader;
    err_code_t e = reader.open(full);
    if (!e) e = root.open(out_dir);
    bool first_header = true, first_file = true;
    std::vector<std::string> parts, stored_parts;
    while (!e) {
        archive_entry* entry = nullptr;
        int got = reader.next(entry);
        if (got == 0) break;
        if (got < 0) {
            e = first_header ? ARC_FAIL(zip_err_open_failed) : ARC_FAIL(p7z_error(reader.get()));
            break;
        }
        first_header = false;
        const char* stored = archive_entry_pathname(entry);
        std::string name = stored ? stored : "";
        mode_t type = archive_entry_filetype(entry);
        if (!split_entry_name(name, stored_parts) || stored_parts.empty()) {
            halden_log_text("Skipped the 7z entry \"" + name + "\": it would lead out of " + out_dir + "\n");
            continue;
        }
        if (type == AE_IFDIR) {
            FILE_unique_fd dir;
            e = root.open_folders(stored_parts, stored_parts.size(), dir);
            continue;
        }
        if (type != AE_IFREG && type != AE_IFLNK) {
            halden_log_text("Skipped the 7z entry \"" + name + "\": not a file, folder or link\n");
            continue;
        }
        const bool renamed = first_file && rename && name_out;
        first_file = false;
        const std::string rel = renamed ? *name_out : name;
        if (!split_entry_name(rel, parts) || parts.empty()) {
            halden_log_text("Skipped the 7z entry \"" + rel + "\": it would lead out of " + out_dir + "\n");
            continue;
        }
        heap_block block;
        std::string target;
        if (type == AE_IFREG) {
            e = read_7z_entry(reader.get(), entry, block);
        } else {
            const char* link = archive_entry_symlink(entry);
            target = link ? link : "";
        }
        FILE_unique_fd dir;
        if (!e) e = root.open_folders(parts, parts.size() - 1, dir);
        if (!e && type == AE_IFLNK) {
            e = write_entry_link(dir.get(), parts.back(), target);
        } else if (!e) {
            entry_times times;
            if (archive_entry_mtime_is_set(entry)) {
                times.set = true;
                times.mtime.tv_sec = archive_entry_mtime(entry);
                times.mtime.tv_nsec = archive_entry_mtime_nsec(entry);
            }
            e = write_entry_file(dir.get(), parts.back(), block.bytes, block.size,
                                 zip_installed_mode(unsigned(archive_entry_mode(entry))), times, p7z_err_short_write);
        }
        if (!e && name_out) *name_out = root.full() + rel;
    }
    if (e) {
        halden_log_text("7z to file failed with error err = " + code_text(e) + ". file = " + sErrFile +
                        " line = " + std::to_string(sErrLine) + ". 7z_file=" + path +
                        ", out_dir=" + out_dir + ".\n");
    }
    return e;
}

// ---------------------------------------------------------------------------
// [SECTION] file digests
// ---------------------------------------------------------------------------

err_code_t calc_file_md5(const std::string& path, std::string& hex_out)
{
    xmap_class map(path, 0, 0);
    if (!map.begin) return md5_err_unreadable;
    md5_context ctx;
    MD5Init(&ctx);
    const char* at = map.begin;
    while (at < map.end) {
        int n = int(std::min<ptrdiff_t>(map.end - at, ptrdiff_t(1) << 30));
        MD5UpdateWide(&ctx, at, n);
        at += n;
    }
    MD5Final(&ctx);
    hex_out = md5_digest_text(ctx);
    return err_ok;
}
