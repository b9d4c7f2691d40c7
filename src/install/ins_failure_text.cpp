// ins_failure_text: sentences for failed downloads.
#include "ins_failure_text.h"

#include "UTL_peer_limits.h"
#include "UTL_translate.h"
#include "ins_decompressor.h"

#include <string_view>

namespace {

// "http://host:port/a%20b/c.zip?x" as the server "host:port" and the file
// "a b/c.zip"; false for what is no address.
bool split_url(std::string_view url, std::string& server, std::string& file)
{
    const size_t scheme = url.find("://");
    if (scheme == std::string_view::npos) return false;
    const std::string_view rest = url.substr(scheme + 3);
    const size_t slash = rest.find('/');
    server.assign(rest.substr(0, slash));
    file.clear();
    if (slash == std::string_view::npos) return true;
    const size_t query = rest.find('?', slash);
    const std::string_view path = rest.substr(slash + 1, query == std::string_view::npos ? query : query - slash - 1);
    for (size_t i = 0; i < path.size(); ++i) {
        if (path.compare(i, 3, "%20") == 0) {
            file += ' ';
            i += 2;
        } else {
            file += path[i];
        }
    }
    return true;
}

// What happened to a download, by its code; empty where the code's own text
// says it (a status, a network failure).
std::string what_happened(err_code_t code)
{
    if (code == ins_err_not_zip)
        return UTL_translate_string("%1:file% from %2:server% is not a zip archive: the server may have sent "
                                    "a web page or another kind of file in its place");
    if (code == ins_err_missing_entry)
        return UTL_translate_string("%1:file% from %2:server% does not hold the file the release names");
    if (code == UTL_err_too_long)
        return UTL_translate_string("%1:file% from %2:server% is larger than it may be");
    if (code == UTL_err_wrong_size)
        return UTL_translate_string("%1:file% from %2:server% is not the size the release gives for it");
    if (err_domain_of(code) == err_domain_zip)
        return UTL_translate_string("%1:file% from %2:server% is damaged");
    return std::string();
}

} // namespace

std::string ins_download_failure_text(err_code_t code, const std::string& url)
{
    std::string server, file;
    // an entry named after the address: the download's file and that entry
    const size_t entry = url.find(": ");
    const std::string address = entry == std::string::npos ? url : url.substr(0, entry);
    const std::string what = what_happened(code);
    if (what.empty() || !split_url(address, server, file)) return error_str(code);
    return UTL_string_sub(what, file, server) + " (" + error_str(code) + ")";
}

std::string ins_failure_text(const ins_err& err)
{
    if (err.code == ins_err_bad_checksum) {
        // the path is the file's, then "-" and the sum its contents had
        const size_t cut = err.path.rfind('-');
        const std::string file = cut == std::string::npos ? err.path : err.path.substr(0, cut);
        return UTL_string_sub(UTL_translate_string("%1:file% came with other contents than the release's, "
                                                   "so it was not installed"),
                              file) +
               " (" + error_str(err.code) + ")";
    }
    if (err.origin == ins_origin_download || err.origin == ins_origin_decode)
        return ins_download_failure_text(err.code, err.path);
    return error_str(err.code);
}
