// Reads arbitrary bytes as the download-URL service's answer to a batch.
//   make fuzz && build-fuzz/fuzz/fuzz_url_service_answer -max_total_time=60
#include "ins_url_service.h"

#include <cstddef>
#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    // the first byte picks the batch size, the rest is the body
    const size_t count = data[0] % 4;
    const std::string_view body(reinterpret_cast<const char*>(data + 1), size - 1);
    const url_service_answer a = url_service_read_answer(count, err_ok, body);
    // success means exactly one web address per path; failure, none
    if (a.code == err_ok ? a.urls.size() != count : !a.urls.empty()) __builtin_trap();
    for (const auto& url : a.urls) {
        std::string scheme = url.substr(0, 4);
        for (char& c : scheme) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (scheme != "http") __builtin_trap();
    }
    return 0;
}
