// FILE_errors: one 32-bit code for every failure worth telling the user.
// The top 4 bits name where the failure came from (the domain), the low 28 bits
// hold the producer's own number, sign-extended from bit 27 when read back.
// Codes are forever: never renumber or reuse one; retire a code by leaving a gap.
// [SECTION] the calling thread's errno
// [SECTION] the system's own codes
// [SECTION] text for a code
#pragma once
#include "FILE_err_code.h"

#include <cstdint>
#include <string>

// [SECTION] the calling thread's errno

// The calling thread's errno as a code: call it right after the failing system
// call, before anything else can change errno. Any thread.
err_code_t make_errno();

// [SECTION] the system's own codes

enum own_err_value : int32_t {
    own_zip_open_failed     = 20001, // also used in the zip domain, without text
    own_zip_short_read      = 20002, // also used in the zip domain, without text
    own_zip_create_failed   = 20003,
    own_zip_write_failed    = 20004, // also used in the zip domain, without text
    own_zip_fork_too_big    = 20005,
    own_file_open_failed    = 20006,
    own_net_reconnect       = 20007,
    own_net_bad_state       = 20008,
    own_net_alloc_failed    = 20009,
    own_net_disk_write      = 20010,
    own_net_no_server       = 20011,
    own_zip_bad_fork_header = 20012,
    own_exe_no_mz           = 20013, // no text: shown as Error 7:20013
    own_exe_no_pe           = 20014, // no text: shown as Error 7:20014
    // 20015: never assigned
    own_corrupt_contents    = 20016,
    own_movie_frame_failed  = 20017,
    own_image_damaged       = 20018, // not a picture of its kind, cut short, or damaged
    own_image_too_large     = 20019, // a side above what the readers take
    own_image_unsupported   = 20020, // a picture of a kind the reader does not take
    own_server_list_unreadable = 20021, // fetched, but the file cannot be opened
    own_manifest_unreadable = 20022,    // fetched, but the file cannot be opened
    own_no_such_server      = 20023,    // the chosen download server is not in the list
    own_peer_too_long       = 20024,    // a server sent more than the file it was asked for can hold
    own_peer_wrong_size     = 20025,    // a downloaded file is not the size the release gives for it
};

constexpr own_err_value own_last_err = own_peer_wrong_size;

constexpr err_code_t make_own_err(own_err_value v) { return make_err(err_domain_own, v); }

// [SECTION] text for a code

// A sentence for an alert, a log line or an analytics hit: "" for success, the
// translated text of a known code, libcurl's own text for a curl code, and
// "Error <domain>:<value>" for anything else. Any thread.
std::string error_str(err_code_t code);
