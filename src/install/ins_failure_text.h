// ins_failure_text: what the user reads when a file of a release could not
// be had: what happened, which file and which server, then the code's own
// text. The codes stay as they are for logs and analytics; only the sentence
// the user reads is made here.
#pragma once
#include "FILE_errors.h"
#include "ins_records.h"

#include <string>

// A failed download of url (a manifest, a server list or one of the
// release's files).
std::string ins_download_failure_text(err_code_t code, const std::string& url);

// A failure of the install run, as its record carries it.
std::string ins_failure_text(const ins_err& err);
