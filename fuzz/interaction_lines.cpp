// Fuzzes the reader of interaction recording lines: any bytes must give a
// parsed event or a refusal, never a crash or a runaway allocation.
#include "UTL_interaction.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    interaction event;
    (void)UTL_parse_interaction_line(std::string_view(reinterpret_cast<const char*>(data), size), event);
    return 0;
}
