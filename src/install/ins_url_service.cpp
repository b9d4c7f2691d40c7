// ins_url_service: the exchange with the download-URL service.
// [SECTION] failure codes
// [SECTION] the setting
// [SECTION] JSON, as little of it as the exchange needs
// [SECTION] the wire format
// [SECTION] one request
#include "ins_url_service.h"

#include "UTL_cmdline.h"
#include "UTL_http.h"
#include "UTL_setting.h"
#include "UTL_utf.h"

#include <curl/curl.h>

#include <cerrno>
#include <cstdio>
#include <new>
#include <utility>

// ---------------------------------------------------------------------------
// [SECTION] failure codes

bool url_service_is_service_failure(err_code_t code)
{
    // Only these three are the service's doing; a missing address, a bad batch and a cancel all
    // give false. finish() uses this to choose service_failed over failed, and the download-URL
    // stage uses it to decide whether a failure is reported.
    return code == make_url_service_err(url_service_failed) ||
           code == make_url_service_err(url_service_bad_answer) ||
           code == url_service_unreachable_err;
}

// ---------------------------------------------------------------------------
// [SECTION] the setting

namespace {

UTL_string_setting g_address;   // no default service: nothing leaves the machine
UTL_string_setting g_name("Download service");

} // namespace

void UTL_set_url_service_address(const std::string& address) { g_address.set(address); }
std::string UTL_get_url_service_address() { return g_address.get(); }
void UTL_set_url_service_name(const std::string& name) { g_name.set(name); }
std::string UTL_get_url_service_name() { return g_name.get(); }

void UTL_url_service_settings_from_cmdline(const UTL_cmdline& options)
{
    if (options.has_option("--pref:url_service_address"))
        UTL_set_url_service_address(options.get_option("--pref:url_service_address"));
    if (options.has_option("--pref:url_service_name"))
        UTL_set_url_service_name(options.get_option("--pref:url_service_name"));
}

// ---------------------------------------------------------------------------
// [SECTION] JSON, as little of it as the exchange needs

namespace {

constexpr size_t k_answer_limit = size_t(UTL_cap_service_answer); // 200 addresses of up to 16 KiB, with room
// Applied to each address on its own, in bytes: a full batch of 200 at this length is 200 * 16384
// = 3276800 bytes before quotes and commas.
constexpr size_t k_url_limit = 16384;
// Bytes, not characters; clean_message cuts every failure text to this.
constexpr size_t k_message_limit = 300;
// The reader recurses once per nesting level, so this bounds the stack an answer can use. The
// document itself is depth 0: 33 nested arrays are read, a 34th is refused.
constexpr int k_depth_limit = 32;

// One node of the parsed tree; kind says which of the other fields mean something. Numbers, true
// and false leave only their kind behind, since the exchange never asks for their values.
struct json_value {
    enum kind_t { null_v, bool_v, number_v, string_v, array_v, object_v } kind = null_v;
    std::string text;                                       // a string's bytes (UTF-8)
    std::vector<json_value> items;  // an array's, or an object's member values
    std::vector<std::string> names; // an object's member names, one per item

    // Null when there is no such member. A name given twice yields its first value. The pointer
    // points into items, so it lasts only as long as this value stays alive and unchanged.
    const json_value* member(std::string_view name) const
    {
        for (size_t i = 0; i < names.size() && i < items.size(); ++i)
            if (names[i] == name) return &items[i];
        return nullptr;
    }
};

// Strict RFC 8259 reader; any fault makes the whole text unreadable.
class json_reader {
public:
    // Only a view is kept: the text must outlive the reader. The position never goes back to the
    // start, so a reader serves one document.
    explicit json_reader(std::string_view text) : m_s(text) {}

    // Blanks may surround the value but nothing else may: "{} x" stops at the x with m_at short of
    // the end and is refused. On false, out may be partly filled and must not be used.
    bool read_document(json_value& out)
    {
        skip_blanks();
        if (!read_value(out, 0)) return false;
        skip_blanks();
        return m_at == m_s.size();
    }

private:
    void skip_blanks()
    {
        while (m_at < m_s.size() &&
               (m_s[m_at] == ' ' || m_s[m_at] == '\t' || m_s[m_at] == '\n' || m_s[m_at] == '\r'))
            ++m_at;
    }
    // Steps forward only on a match, so callers can try one character after another; at the end of
    // the text it is simply false.
    bool take(char c)
    {
        if (m_at < m_s.size() && m_s[m_at] == c) {
            ++m_at;
            return true;
        }
        return false;
    }
    bool take_word(std::string_view word)
    {
        // substr shortens itself near the end, so a cut-off "tru" compares unequal instead of
        // reading past the text. "truex" passes here and fails in the caller, which finds x where
        // a comma, a bracket or the end must be.
        if (m_s.substr(m_at, word.size()) != word) return false;
        m_at += word.size();
        return true;
    }

    // The first byte alone decides the kind, so blanks must be skipped before the call. Anything
    // unknown goes to read_number, which refuses whatever is not a number; that is also how a
    // stray bracket or comma is caught.
    bool read_value(json_value& out, int depth)
    {
        if (depth > k_depth_limit || m_at >= m_s.size()) return false;
        switch (m_s[m_at]) {
        case '"': out.kind = json_value::string_v; return read_string(out.text);
        case '[': out.kind = json_value::array_v; return read_array(out, depth);
        case '{': out.kind = json_value::object_v; return read_object(out, depth);
        case 't': out.kind = json_value::bool_v; return take_word("true");
        case 'f': out.kind = json_value::bool_v; return take_word("false");
        case 'n': out.kind = json_value::null_v; return take_word("null");
        default: out.kind = json_value::number_v; return read_number();
        }
    }

    // Called with m_at on the opening bracket. The empty array is settled before the loop, so
    // inside it a value is required after each comma: "[1,]" fails because read_value meets the
    // closing bracket.
    bool read_array(json_value& out, int depth)
    {
        ++m_at;
        skip_blanks();
        if (take(']')) return true;
        for (;;) {
            // The element is filled in place. The nested call adds only to the child's own
            // vectors, so the reference from back() stays valid while it runs.
            out.items.emplace_back();
            skip_blanks();
            if (!read_value(out.items.back(), depth + 1)) return false;
            skip_blanks();
            if (take(']')) return true;
            if (!take(',')) return false;
        }
    }

    // Same shape as read_array, with a name and a colon before each value. names and items grow
    // together, which keeps names[i] the name of items[i] for member().
    bool read_object(json_value& out, int depth)
    {
        ++m_at;
        skip_blanks();
        if (take('}')) return true;
        for (;;) {
            skip_blanks();
            std::string name;
            // read_string skips its first byte without looking at it, so the quote has to be
            // checked here.
            if (m_at >= m_s.size() || m_s[m_at] != '"' || !read_string(name)) return false;
            skip_blanks();
            if (!take(':')) return false;
            skip_blanks();
            out.names.push_back(std::move(name));
            out.items.emplace_back();
            if (!read_value(out.items.back(), depth + 1)) return false;
            skip_blanks();
            if (take('}')) return true;
            if (!take(',')) return false;
        }
    }

    // Checks the form and moves past the number without converting it, so no size of number can
    // overflow.
    bool read_number()
    {
        const size_t start = m_at;
        take('-');
        // A leading zero must stand alone: for "01" the number ends after the 0, and the caller
        // then refuses the 1 as neither a separator nor an end.
        if (take('0')) {
        } else if (!digits()) {
            return false;
        }
        if (take('.') && !digits()) return false;
        if (take('e') || take('E')) {
            // At most one sign: the minus is tried only when there was no plus, and then digits
            // must follow.
            if (!take('+')) take('-');
            if (!digits()) return false;
        }
        return m_at > start;
    }
    // Takes a run of digits; false when there is none, which is what refuses "-", "1." and "1e".
    bool digits()
    {
        const size_t start = m_at;
        while (m_at < m_s.size() && m_s[m_at] >= '0' && m_s[m_at] <= '9') ++m_at;
        return m_at > start;
    }

    bool hex4(unsigned& out)
    {
        // m_at never exceeds the size, so the unsigned subtraction cannot wrap.
        if (m_s.size() - m_at < 4) return false;
        out = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = m_s[m_at++];
            out <<= 4;
            if (c >= '0' && c <= '9') out |= unsigned(c - '0');
            else if (c >= 'a' && c <= 'f') out |= unsigned(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') out |= unsigned(c - 'A' + 10);
            else return false;
        }
        return true;
    }

    // Appends the decoded bytes to out, so callers pass an empty string. Bytes from 0x80 up are
    // copied without a check that they form valid UTF-8.
    bool read_string(std::string& out)
    {
        ++m_at;   // the opening quote
        while (m_at < m_s.size()) {
            const unsigned char c = static_cast<unsigned char>(m_s[m_at++]);
            if (c == '"') return true;
            // A raw control character, a line break included, must be escaped inside a JSON
            // string. An escaped one passes and ends up in the result, so is_acceptable_url looks
            // for control characters again.
            if (c < 0x20) return false;
            if (c != '\\') {
                out += char(c);
                continue;
            }
            if (m_at >= m_s.size()) return false;
            const char e = m_s[m_at++];
            switch (e) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                unsigned cp = 0;
                if (!hex4(cp)) return false;
                if (utf16_is_low_half(cp)) return false;   // a lone low half
                if (utf16_is_high_half(cp)) {
                    unsigned low = 0;
                    // Characters above U+FFFF come as two escapes in a row, and a high half
                    // without its low half is refused. For example D83D followed by DE00 joins to
                    // U+1F600, written as four UTF-8 bytes.
                    if (!take('\\') || !take('u') || !hex4(low) || !utf16_is_low_half(low)) return false;
                    cp = utf16_join_halves(cp, low);
                }
                utf8_append_char(cp, out);
                break;
            }
            default: return false;
            }
        }
        return false;   // no closing quote
    }

    std::string_view m_s;
    // Next byte to read; at most m_s.size(), which substr and the subtraction in hex4 rely on.
    size_t m_at = 0;
};

// Appends text as a quoted JSON string. Quote, backslash and control characters are escaped, so a
// path cannot end its string early and change the request around it.
void append_json_string(std::string& out, std::string_view text)
{
    out += '"';
    for (const char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20 || c == 0x7F) {
            char esc[8];
            snprintf(esc, sizeof esc, "\\u%04x", unsigned(c));
            out += esc;
        } else {
            out += ch;   // UTF-8 bytes pass as they are
        }
    }
    out += '"';
}

// A service's words go to the log and to analytics: one short line.
std::string clean_message(std::string_view text)
{
    std::string out(text.substr(0, k_message_limit));
    // A line break or tab becomes a space, so the length stays the same and the text stays on one
    // line.
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    return out;
}

// prefix must be given in lower case: only the letters of text are folded, and only A to Z,
// whatever the locale.
bool starts_with_nocase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

// Only web addresses with a host: an answer must not point the downloader at
// local files or other protocols.
bool is_acceptable_url(std::string_view url)
{
    if (url.size() > k_url_limit) return false;
    size_t host = 0;
    if (starts_with_nocase(url, "http://")) host = 7;
    else if (starts_with_nocase(url, "https://")) host = 8;
    else return false;
    if (host >= url.size() || url[host] == '/' || url[host] == '?' || url[host] == '#')
        return false;
    for (const char ch : url) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F) return false;
    }
    return true;
}

// Every failure of this section is built here, which is what keeps service text cleaned and short
// however it was put together by the caller. urls stays empty.
url_service_answer failure(url_service_err_value v, std::string message)
{
    url_service_answer a;
    a.code = make_url_service_err(v);
    a.message = clean_message(message);
    return a;
}

// The "error" text of a JSON answer, when it has one.
std::string error_text_of(std::string_view body)
{
    // The answer of an error status gets here before url_service_read_answer checks any size, so
    // the limit is applied again before parsing.
    if (body.size() > k_answer_limit) return {};
    json_value doc;
    json_reader reader(body);
    if (!reader.read_document(doc) || doc.kind != json_value::object_v) return {};
    const json_value* e = doc.member("error");
    // An error member of another kind, such as a number or an object, counts as no text; the
    // caller then reports the status alone.
    return e && e->kind == json_value::string_v ? e->text : std::string();
}

} // namespace

// ---------------------------------------------------------------------------
// [SECTION] the wire format

std::string url_service_request_body(const std::vector<std::string>& paths)
{
    // The comma goes before every path but the first, so "a" and "b" give {"files":["a","b"]}.
    std::string body = "{\"files\":[";
    for (size_t i = 0; i < paths.size(); ++i) {
        if (i) body += ',';
        append_json_string(body, paths[i]);
    }
    body += "]}";
    return body;
}

// The transfer's own error is settled first; the body counts as an answer only when there is none.
// Then size, JSON, the urls member, the count and each address are checked in turn, and the first
// fault fails the whole batch: the caller never gets part of a list.
url_service_answer url_service_read_answer(size_t path_count, err_code_t transfer_error,
                                           std::string_view body)
{
    try {
        const uint32_t domain = err_domain_of(transfer_error);
        // The service may explain a refusal in its body, so that text is added when it can be
        // read. Status 503 becomes unreachable, which the installation run asks again for; 404
        // becomes a plain service failure.
        if (transfer_error != err_ok && domain == err_domain_http) {
            const int status = err_value_of(transfer_error);
            std::string said = error_text_of(body);
            std::string message = "the download service answered with status " +
                                  std::to_string(status) + (said.empty() ? "" : ": " + said);
            // a gateway that cannot reach the service: worth asking again later
            const bool away = status == 502 || status == 503 || status == 504;
            return failure(away ? url_service_unreachable : url_service_failed, message);
        }
        if (transfer_error != err_ok && domain == err_domain_curl) {
            const int result = err_value_of(transfer_error);
            std::string message = "the download service could not be reached: " +
                                  std::string(curl_easy_strerror(CURLcode(result)));
            // Asked before the switch, so a result that counts as a network failure is unreachable
            // whatever the cases below say.
            if (UTL_http_is_error_bad_net(transfer_error))
                return failure(url_service_unreachable, message);
            // These four mean the request could not be made on this machine, for instance because
            // the address set for the service is malformed. They are not blamed on the service and
            // so not reported as its failure.
            switch (result) {
            case CURLE_UNSUPPORTED_PROTOCOL:
            case CURLE_FAILED_INIT:
            case CURLE_URL_MALFORMAT:
            case CURLE_OUT_OF_MEMORY:
                return failure(url_service_local_failure,
                               "the download service address cannot be used: " +
                                   std::string(curl_easy_strerror(CURLcode(result))));
            default:
                return failure(url_service_failed,
                               "the download service failed: " +
                                   std::string(curl_easy_strerror(CURLcode(result))));
            }
        }
        if (transfer_error == UTL_err_too_long)   // ended as it passed the cap
            return failure(url_service_bad_answer, "the download service's answer is too long");
        if (transfer_error != err_ok)
            return failure(url_service_local_failure,
                           "the download service request failed: " + error_str(transfer_error));

        // The transfer was started with this same cap, but the function takes a body from any
        // caller and holds to the limit itself.
        if (body.size() > k_answer_limit)
            return failure(url_service_bad_answer, "the download service's answer is too long");
        json_value doc;
        json_reader reader(body);
        if (!reader.read_document(doc) || doc.kind != json_value::object_v)
            return failure(url_service_bad_answer, "the download service's answer is not JSON");
        const json_value* urls = doc.member("urls");
        // A service may also refuse with a successful status and an error text. That text is
        // looked at only when urls is absent; an answer with both is judged by its urls.
        if (!urls) {
            const json_value* e = doc.member("error");
            if (e && e->kind == json_value::string_v)
                return failure(url_service_failed, "the download service failed: " + e->text);
            return failure(url_service_bad_answer, "the download service's answer has no addresses");
        }
        // Addresses are matched to paths by position alone, so one too few or too many leaves no
        // way to tell which file each belongs to. Something other than an array is reported as 0
        // addresses.
        if (urls->kind != json_value::array_v || urls->items.size() != path_count)
            return failure(url_service_bad_answer,
                           "the download service answered " +
                               std::to_string(urls->kind == json_value::array_v ? urls->items.size() : 0) +
                               " addresses for " + std::to_string(path_count) + " files");
        url_service_answer answer;
        answer.urls.reserve(path_count);
        // Addresses gathered before a bad one are dropped with the local answer when the loop
        // returns early.
        for (const json_value& u : urls->items) {
            if (u.kind != json_value::string_v || !is_acceptable_url(u.text))
                return failure(url_service_bad_answer,
                               "the download service answered an address that is not a web address");
            answer.urls.push_back(u.text);
        }
        return answer;
    } catch (const std::bad_alloc&) {
        // Parsing can allocate much more than the body's size, so running out of memory is turned
        // into an ordinary local failure that the caller handles like the others.
        return failure(url_service_local_failure, "out of memory reading the download service's answer");
    }
}

// ---------------------------------------------------------------------------
// [SECTION] one request

cdn_address_request::cdn_address_request(const std::vector<std::string>& paths,
                                         const std::string& address)
    : m_path_count(paths.size())
{
    const std::string where = address.empty() ? UTL_get_url_service_address() : address;
    // Both refusals in this constructor leave m_transfer null and set failed at once. wait() then
    // returns before touching the transfer, and the owner sees the failure on its first poll.
    if (where.empty()) {
        m_answer = failure(url_service_no_address, "no download service address is set");
        m_state = failed;
        return;
    }
    // Checked before anything is sent: 0 or 201 paths end here, 1 and 200 go on.
    if (paths.empty() || paths.size() > url_service_batch_limit) {
        m_answer = failure(url_service_local_failure,
                           "a batch for the download service holds 1 to 200 files, not " +
                               std::to_string(paths.size()));
        m_state = failed;
        return;
    }
    const std::string body = url_service_request_body(paths);
    m_transfer = std::make_unique<UTL_http_get_file>(where, &body, std::string(), nullptr,
                                                     UTL_cap_service_answer);
}

// Defined here because the header only declares UTL_http_get_file, and deleting it through the
// unique_ptr needs the full type.
cdn_address_request::~cdn_address_request() = default;   // the transfer aborts and joins

cdn_address_request::state_t cdn_address_request::poll() { return wait(0); }

cdn_address_request::state_t cdn_address_request::wait(int ms)
{
    // Once settled, the state stays. This check is also what keeps a later call from using
    // m_transfer, which finish() has released.
    if (m_state != pending) return m_state;
    if (!m_transfer->block_until_done(ms)) return pending;
    return finish();
}

// Runs once, when the transfer has ended. The body and the error are taken before the reset, and
// data outlives the parse because the reader only views it; the answer holds its own copies.
cdn_address_request::state_t cdn_address_request::finish()
{
    std::vector<char> data;
    m_transfer->swap_data(data);
    m_answer = url_service_read_answer(m_path_count, m_transfer->get_error(),
                                       std::string_view(data.data(), data.size()));
    m_transfer.reset();
    if (m_answer.code == err_ok) m_state = done;
    else if (url_service_is_service_failure(m_answer.code)) m_state = service_failed;
    else m_state = failed;
    return m_state;
}

// The state is left alone: after this a done request still says done, but urls() is empty and
// error() is 0.
url_service_answer cdn_address_request::take_answer()
{
    url_service_answer out;
    std::swap(out, m_answer);
    return out;
}

url_service_answer url_service_exchange(const std::vector<std::string>& paths,
                                        const std::atomic<int32_t>& cancel)
{
    cdn_address_request request(paths);
    // A batch refused in the constructor is not pending, so the loop is skipped and its failure is
    // returned. cancel is looked at only while pending: an answer that has arrived is returned
    // even if cancel was set meanwhile.
    while (request.wait(100) == cdn_address_request::pending) {
        if (cancel.load() != 0) {
            url_service_answer a;
            // The code is outside domain 8 on purpose of meaning: a cancel is neither a service
            // failure nor a local one, and the download-URL stage recognises it by this exact
            // value.
            a.code = make_err(err_domain_errno, ECANCELED);
            a.message = "cancelled";
            return a;   // the request dies here, which abandons the transfer
        }
    }
    return request.take_answer();
}
