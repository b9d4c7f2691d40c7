// FILE_compress: zip and 7z archives, and the MD5 of a file.
// Extraction is safe against hostile archives: names that begin with '/' or
// hold a '..' component are skipped, nothing is ever written through a
// symbolic link (one the archive made or one already on disk), sizes an
// archive announces are checked before memory is reserved, and damaged data
// gives an error code, never a crash. Failures are logged to the log file and returned.
// Any thread may call any operation; each call works on its own archive.
// [SECTION] error codes
// [SECTION] a memory block as a zip file
// [SECTION] zip entries
// [SECTION] zip extraction
// [SECTION] zip writing
// [SECTION] 7z reading
// [SECTION] file digests
#pragma once
#include "FILE_errors.h"

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <minizip/ioapi.h>
#include <minizip/unzip.h>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------
// [SECTION] error codes
// ---------------------------------------------------------------------------

// The archive cannot be opened (zip or 7z), or a 7z for p7z_to_mem holds
// other than one entry.
constexpr err_code_t zip_err_open_failed = make_err(err_domain_zip, own_zip_open_failed);
// An entry delivers fewer bytes than its announced size, or announces 2 GiB or more.
constexpr err_code_t zip_err_short_read = make_err(err_domain_zip, own_zip_short_read);
// A 7z entry cannot be written completely.
constexpr err_code_t p7z_err_short_write = make_err(err_domain_zip, own_zip_write_failed);
// The zip archive to write cannot be created.
constexpr err_code_t zip_err_create_failed = make_own_err(own_zip_create_failed);
// The file to checksum cannot be read.
constexpr err_code_t md5_err_unreadable = make_own_err(own_file_open_failed);

// Entries of this size or more are refused, both ways.
constexpr uint64_t zip_entry_limit = 0x80000000ull;

// ---------------------------------------------------------------------------
// [SECTION] a memory block as a zip file
// ---------------------------------------------------------------------------

// Presents a memory block to minizip as a read-only file: pass the object as
// the file-function table of unzOpen2_64 with an empty name. The block is not
// copied and must outlive every use of the reader. Reads at or past the end
// give 0 bytes; seeks never fail.
struct zip_mem_file : zlib_filefunc64_def {
    zip_mem_file(const void* data, unsigned long length);
    zip_mem_file(const zip_mem_file&) = delete; // the table points at the object
    zip_mem_file& operator=(const zip_mem_file&) = delete;

    const void* data;
    uint64_t length;
    uint64_t position = 0;
};

// An open zip archive, closed with the object: a memory block (not copied; it
// must outlive the reader) or a file at a full path. get() is null when the
// archive cannot be opened.
class zip_reader {
public:
    zip_reader(const void* data, unsigned long length);
    explicit zip_reader(const std::string& full_path);
    ~zip_reader();
    zip_reader(const zip_reader&) = delete;
    zip_reader& operator=(const zip_reader&) = delete;
    unzFile get() const { return m_zip; }

private:
    zip_mem_file m_mem; // the table unzip reads a block through; lives as long as m_zip
    unzFile m_zip = nullptr;
};

// ---------------------------------------------------------------------------
// [SECTION] zip entries
// ---------------------------------------------------------------------------
// What every reader of zip entries shares: the extraction below and the
// installer's decompressor.

// A result of the zip library as a code of the zip domain.
err_code_t zip_code(int result);

// Whether an entry's Unix mode is a symbolic link's: the file-type bits as a
// whole, so a type such as 0160000 is no link.
constexpr bool zip_mode_is_link(unsigned mode) { return (mode & 0170000) == 0120000; }

// The permission bits a file or folder unpacked from an archive gets, whatever
// the entry says: what an unprivileged unpacker with the file-creation mask
// 022 gives, and always read and write for its owner, so no later update
// finds a file it cannot check or replace. Never the set-id or sticky bits,
// never writable by the group or others. 0 (no Unix mode stored) stays 0:
// the file keeps what its creation gave it.
constexpr unsigned zip_installed_mode(unsigned mode)
{
    return mode == 0 ? 0u : (mode & 0755u) | 0600u;
}

// The name the entry of a file or link at path carries: its last name, one
// '/' at the very end passed over (a/b/ gives b), as an entry named with a
// final '/' is a folder's; a path without '/' whole; "" for "" and "/".
std::string zip_entry_name(const std::string& path);

// The open entry, announced as size bytes, inflated a piece at a time through
// the caller's buffer of room bytes into take(piece, bytes), so memory stays
// flat and a lying header reserves nothing. A damaged stream (a negative
// read) gives its zip code, fewer or more bytes than size zip_err_short_read,
// take's own error ends it as that error, and closing the entry checks its
// CRC (a mismatch gives its zip code). The entry is closed in every case.
err_code_t zip_inflate_entry(unzFile zf, uint64_t size, char* buffer, unsigned room,
                             const std::function<err_code_t(const char* piece, size_t bytes)>& take);

// An entry's calendar date {seconds, minutes, hours, day of the month, month
// 0..11, full year} as the instant it shows in local time, as mktime reads
// it with daylight saving left to the zone; in the hour an autumn change of
// clocks repeats, either instant. -1 when it shows none. Any thread.
time_t zip_date_to_time(const int32_t date[6]);

// ---------------------------------------------------------------------------
// [SECTION] zip extraction
// ---------------------------------------------------------------------------

// Extract every entry of a zip (in a memory block or a file) into out_dir, a
// folder that must exist, with folders, symbolic links, permission bits and
// modification times. name_out (when given) receives the first entry's stored
// name; with rename_first the first entry is written as out_dir + *name_out
// instead of its own name (later entries keep theirs). Entries under
// "__MACOSX" are left out. Stops at the first failing entry; entries already
// written stay. 0 or an error code.
err_code_t mem_to_file(const void* data, unsigned long length, const std::string& out_dir,
                       std::string* name_out, int rename_first);
err_code_t zip_to_file(const std::string& zip_path, const std::string& out_dir,
                       std::string* name_out, int rename_first);
// Only the first entry of a zip in memory, a file, into out_dir under its own
// name (given in name_out), and only when it announces fewer than cap bytes:
// too_large otherwise, before anything is inflated. An archive whose first
// entry is a folder, a link or a name that leads out gives the code of a bad
// zip file; one without entries "end of zip archive".
err_code_t mem_first_entry_to_file(const void* data, unsigned long length, const std::string& out_dir,
                                   std::string& name_out, uint64_t cap, err_code_t too_large);
// The shared loop: a null zip_path reads the block.
err_code_t zip_to_file_common(const char* zip_path, const void* data, unsigned long length,
                              const std::string& out_dir, std::string* name_out,
                              int rename_first);

// ---------------------------------------------------------------------------
// [SECTION] zip writing
// ---------------------------------------------------------------------------

// A new archive holding the one file (its contents, mode and time), named by
// the text after the path's last '/'. A missing or unreadable source gives its
// errno code and creates no archive; a source of 2 GiB or more gives the code
// of EFBIG; an archive that cannot be created gives zip_err_create_failed; a
// failing entry gives its packed zip code and removes the half-written archive.
err_code_t file_to_zip(const std::string& src_path, const std::string& zip_path);
// A new archive holding each listed file, or symbolic link (stored as a link),
// in order, each named by its last path name. Failures as above; the first one
// ends the archive.
err_code_t file_to_zip(const std::vector<std::string>& paths, const std::string& zip_path);

// ---------------------------------------------------------------------------
// [SECTION] 7z reading
// ---------------------------------------------------------------------------

// The only entry of a 7z archive into a malloc'ed block [begin, end) that the
// caller frees with free(). begin and end stay null on failure: the errno code
// of an unreadable file, zip_err_open_failed for a file that is not a 7z
// archive or holds other than one entry, or a 7z-domain code for damaged data.
err_code_t p7z_to_mem(const std::string& path, char*& begin, char*& end);
// Every entry of a 7z archive into out_dir (which must exist), with folders,
// symbolic links, permission bits and times, under the same safety rules as
// zip extraction. With rename the first file is written as out_dir + *name_out;
// name_out (when given) receives the full path of the last file written.
err_code_t p7z_to_file(const std::string& path, const std::string& out_dir,
                       std::string* name_out, int rename);

// ---------------------------------------------------------------------------
// [SECTION] file digests
// ---------------------------------------------------------------------------

// The MD5 of a file's contents as 32 lowercase hexadecimal digits;
// md5_err_unreadable when the file cannot be read.
err_code_t calc_file_md5(const std::string& path, std::string& hex_out);
