// FILE_errors: packing errno and turning codes into text.
// The texts are translation keys: they stay byte for byte as they are, typos
// included, or their translations stop matching.
// [SECTION] errno
// [SECTION] text tables
// [SECTION] error_str
#include "FILE_errors.h"

#include "UTL_string.h"
#include "UTL_translate.h"

#include <cerrno>
#include <curl/curl.h>
#include <iterator>

// [SECTION] errno

err_code_t make_errno()
{
    // An errno of 0 packs to err_ok whatever the domain. ENOENT (2) becomes 0x40000002: domain 4
    // in the top four bits, 2 below.
    return make_err(err_domain_errno, errno);
}

// [SECTION] text tables

namespace {

// Indexed by errno; the system's own wording, which differs from the C
// library's for several numbers. Null: no text.
constexpr const char* k_errno_texts[] = {
    nullptr,
    "Operation not permitted. Perhaps you do not have access to a directory or file system", // 1
    "No such file or directory",
    "No such process",
    "Interrupted system call",
    "Input/output error", // 5
    "Device not configured",
    "Argument list too long",
    "Exec format error",
    "Bad file descriptor",
    "No child processes", // 10
    "Resource temporarily unavailable",
    "Out of memory",
    "Permission denied. Perhaps you do not have access to a directory or file system",
    "Bad address",
    nullptr, // 15
    "Device busy",
    "File exists",
    "Cross-device link",
    "Operation not supported by device",
    "Not a directory", // 20
    "Is a directory",
    "Invalid argument",
    "Too many open files in system",
    "Too many open files",
    "Inappropriate ioctl for device", // 25
    nullptr,
    "File too large",
    "No space left on device. Perhaps your hard drive is full",
    "Illegal seek",
    "The destination file system is read-only", // 30
    "Too many links",
    "Broken pipe",
    "Numerical argument out of domain",
    "Result too large",
    "Resource deadlock avoided", // 35
    "File name too long",
    "No locks available",
    "Function not implemented",
    "Directory not empty", // 39
};
// The table is positional, so a line added or lost shifts every later text to the wrong number.
// The count of 40 (0 to 39) catches that, though not two lines swapped.
static_assert(std::size(k_errno_texts) == 40);
// Linux's EILSEQ lies far past the table's end, so it is tested alone instead of padding the table
// with 44 nulls for 40 to 83.
constexpr int k_eilseq = 84;

// Null means no text, either from a null slot (0, 15, 26) or a number outside the table; error_str
// then shows the bare number, as in "Error 4:15".
const char* errno_text(int32_t value)
{
    // The lower bound matters because err_value_of can return negative numbers, which would index
    // before the table.
    if (value >= 0 && value < int32_t(std::size(k_errno_texts))) return k_errno_texts[value];
    if (value == k_eilseq) return "Wide character encoding error";
    return nullptr;
}

// The cases are negative because err_value_of restores the sign: -100 is packed as 0x5FFFFF9C and
// read back as -100. Own numbers used in this domain match no case, so 20001 ends as "Error
// 5:20001".
const char* zip_text(int32_t value)
{
    switch (value) {
    case -100: return "end of zip archive";
    case -102: return "zlib param error";
    case -103: return "bad zip file";
    case -104: return "zlib internal error";
    case -105: return "zip CRC error";
    }
    return nullptr;
}

// A case must be written as the value left after make_err has cut it to 28 bits. A 32-bit result
// of 0x8007000E, for example, arrives here as 0x7000E, and a case with the full number would not
// match.
const char* sevenzip_text(int32_t value)
{
    switch (value) {
    case 1: return "7-Zip data error";
    case 3: return "7-Zip CRC error";
    case 6: return "7-Zip archive error";
    case 0x7000E: return UTL_TRANSLATABLE("7-Zip is out of memory");
    case 0x4001: return UTL_TRANSLATABLE("7-zip unimplemented operation");
    case 0x4005: return UTL_TRANSLATABLE("7-zip failure");
    case 0x70057: return UTL_TRANSLATABLE("7-zip internal invalid argument");
    }
    return nullptr;
}

// No default: -Wswitch names any own code that was added without a text.
const char* own_text_of(own_err_value value)
{
    switch (value) {
    case own_zip_open_failed: return "We were unable to open a zip file. It may be missing or damaged";
    case own_zip_short_read:
        return "We were unable to read from a zip file (short-read error). It may be missing or damaged";
    case own_zip_create_failed: return "We were unable to create a zip file";
    case own_zip_write_failed: return "We were unable to write to a zip file. It may be missing or damaged";
    case own_zip_fork_too_big:
        return "We cannot compress a zip file because its source file resource fork is more than 2 GB. "
               "The source file is probably damaged";
    case own_file_open_failed: return "We could not open a file to read from it";
    case own_net_reconnect: return "We were unable to connct to the network due to an internal reconnect error";
    case own_net_bad_state: return "We wre unable to connect to the network due to a bad state error";
    case own_net_alloc_failed: return "We could not allocate a connection to the network";
    case own_net_disk_write: return "We could not write the incoming file from the web to disk";
    case own_net_no_server: return "We could not find the server over the network";
    case own_zip_bad_fork_header:
        return "Part of the downloaded zip file is corrupted (the resource fork header is bad)";
    // The two executable codes are listed with null instead of being left out, so the switch stays
    // complete and -Wswitch keeps its use.
    case own_exe_no_mz: return nullptr;
    case own_exe_no_pe: return nullptr;
    case own_corrupt_contents: return "The installed file has corrupt contents.";
    case own_movie_frame_failed: return "A frame of the movie could not be compressed.";
    case own_image_damaged: return "The picture file is damaged or is not a picture.";
    case own_image_too_large: return "The picture is too large to load.";
    case own_image_unsupported: return "The picture is stored in a way we cannot read.";
    case own_server_list_unreadable: return "We could not read the list of download servers";
    case own_manifest_unreadable: return "We could not read the list of files of the release";
    case own_no_such_server: return "The chosen download server is not in the list of download servers";
    case own_peer_too_long: return "The server sent more data than the file it was asked for can hold";
    case own_peer_wrong_size: return "The downloaded file is not the size that the list of files gives for it";
    }
    return nullptr;
}

const char* own_text(int32_t value)
{
    // Tested before the cast, so that only numbers with an enumerator reach the switch.
    // own_last_err is the upper bound: a code added above it has to move it too, or its text is
    // never found. 20026 gives null here and is shown as "Error 7:20026".
    if (value < own_zip_open_failed || value > own_last_err || value == 20015) return nullptr;
    return own_text_of(own_err_value(value));
}

} // namespace

// [SECTION] error_str

std::string error_str(err_code_t code)
{
    // Success leaves first; further down it would read as domain 0, value 0 and come out as "Error
    // 0:0".
    if (code == err_ok) return std::string();
    const uint32_t domain = err_domain_of(code);
    const int32_t value = err_value_of(code);

    const char* text = nullptr;
    // HTTP has no case, so its text stays null and a 404 comes out as "Error 2:404". An unknown
    // domain takes the same path.
    switch (domain) {
    // Returned at once, so libcurl's wording does not pass through the translation below.
    case err_domain_curl: return curl_easy_strerror(CURLcode(value));
    case err_domain_errno: text = errno_text(value); break;
    case err_domain_zip: text = zip_text(value); break;
    case err_domain_7z: text = sevenzip_text(value); break;
    case err_domain_own: text = own_text(value); break;
    }
    // The tables hold untranslated keys, and this is the one place where they are looked up, so a
    // new table needs only to return its key.
    if (text) return UTL_translate_string(text, 0);
    return stl_printf("Error %d:%d", int(domain), int(value));
}
